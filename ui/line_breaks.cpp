#include "line_breaks.h"

qsizetype CutAfter(QStringView text, qsizetype from) {
  const qsizetype i = NextBreak(text, std::max<qsizetype>(from - 1, 0));
  return i == text.size() ? i : i + BreakAt(text, i);
}

QList<qsizetype> LineStarts(QStringView text) {
  QList<qsizetype> starts{0};
  for (qsizetype i = NextBreak(text, 0); i < text.size(); i = NextBreak(text, i)) {
    i += BreakAt(text, i);
    starts += i;
  }
  starts += text.size();
  return starts;
}

qsizetype BreakStart(QStringView text, qsizetype lineEnd) {
  return lineEnd >= 2 && text[lineEnd - 2] == u'\r' && text[lineEnd - 1] == u'\n' ? lineEnd - 2
                                                                                  : lineEnd - 1;
}

bool BreaksWords(char16_t c) {
  if (c > u' ' && c < 0x2000) return false;  // Latin, Greek, Cyrillic and the like: letters
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200B || c == 0x2028 ||
         c == 0x2029 || c == 0x3000 || (c >= 0x3040 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

// Looks at about one character in a thousand where words are short. No long
// word starts before `start`; if the window of that length from there holds a
// break, none starts up to its last break either.
bool HasLongWord(QStringView text) {
  constexpr qsizetype window = LongestWordWrappedAtBoundaries + 1;
  for (qsizetype start = 0; start + window <= text.size();) {
    qsizetype i = start + window - 1;
    while (i >= start && !BreaksWords(text[i].unicode())) --i;
    if (i < start) return true;
    start = i + 1;
  }
  return false;
}
