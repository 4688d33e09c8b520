#pragma once

#include <QList>
#include <QStringView>
#include <algorithm>

// How the output view reads line breaks in a text, as QTextCursor::insertText
// makes blocks of them: CR LF, CR, LF, U+2029 and Qt's frame marks U+FDD0 and
// U+FDD1 each end a block; U+2028 and the other controls do not.

// The length of the block break starting at `i` (2 for CR LF; 1 for CR, LF,
// U+2029 and the frame marks), 0 where there is none.
inline qsizetype BreakAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c > u'\r' && c < QChar::ParagraphSeparator) return 0;  // most characters, first
  if (c == u'\r') return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
  return c == u'\n' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1 ? 1 : 0;
}

// Whether any of sixteen characters may start a break, checked side by side
// in vector registers.
inline bool AnyMayBreak(const char16_t* c) {
  // Unrolled or summed in a bool, GCC checks them one by one.
  unsigned any = 0;
#pragma GCC unroll 1
  for (int k = 0; k < 16; ++k) any |= (c[k] <= u'\r') | (c[k] == 0x2029) | ((c[k] | 1) == 0xFDD1);
  return any != 0;
}

// Where the next break starts at or after `i`; the end of the text when none.
// Every text set is read through here, sixteen characters at a time where
// none of them can break.
inline qsizetype NextBreak(QStringView text, qsizetype i) {
  const char16_t* chars = text.utf16();
  for (;;) {
    while (text.size() - i >= 16 && !AnyMayBreak(chars + i)) i += 16;
    for (const qsizetype stop = std::min(text.size(), i + 16); i < stop; ++i)
      if (BreakAt(text, i)) return i;
    if (i >= text.size()) return text.size();
  }
}

// The first place at or after `from` where the text can be cut without
// changing the blocks it makes: just after a break, never inside CR LF. The
// end of the text when there is none.
qsizetype CutAfter(QStringView text, qsizetype from);

// Where each line of a text starts, and where the text ends: line i is
// [starts[i], starts[i + 1]), the break that ends it included.
QList<qsizetype> LineStarts(QStringView text);

// Where the break that ends at `lineEnd` starts; `lineEnd` follows a break.
qsizetype BreakStart(QStringView text, qsizetype lineEnd);

// The length beyond which a word is wrapped anywhere rather than at its
// boundaries: Qt looks for boundaries in a word wider than the view in time
// that grows with the square of its length.
constexpr qsizetype LongestWordWrappedAtBoundaries = 1000;

// Whether a line may break after `c`: spaces, line breaks and the CJK scripts,
// which break between any two characters. Missing some only costs wrapping
// anywhere where words would have done.
bool BreaksWords(char16_t c);

// Whether the text has a run of more than LongestWordWrappedAtBoundaries
// characters with no BreaksWords character in it.
bool HasLongWord(QStringView text);
