#include "output_memo.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// About a screenful and more: what the view shows at once of a long text.
constexpr qsizetype FirstSlice = 64 * 1024;
// The rest goes in pieces of this size, as many per turn as fit in one frame.
constexpr qsizetype Piece = 32 * 1024;
constexpr qint64 TurnNanoseconds = 16'000'000;

// Qt lays out a word that is wider than the view in time that grows with the
// square of its length when it looks for word boundaries first: a megabyte
// without a space freezes the window for half a minute. Beyond this length
// the view wraps anywhere, which costs about as much as wrapping at words.
constexpr qsizetype LongestWordWrappedAtBoundaries = 1000;

// Chars after which a line may break: spaces, line breaks and the CJK scripts,
// which break between any two characters. Missing some only costs wrapping
// anywhere where words would have done.
bool BreaksWords(char16_t c) {
  if (c > u' ' && c < 0x2000) return false;  // Latin, Greek, Cyrillic and the like: letters
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200B || c == 0x2028 ||
         c == 0x2029 || c == 0x3000 || (c >= 0x3040 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

bool HasLongWord(QStringView text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    run = BreaksWords(c.unicode()) ? 0 : run + 1;
    if (run > LongestWordWrappedAtBoundaries) return true;
  }
  return false;
}

// How QTextCursor::insertText reads the text: the length of the block break
// starting at `i` (2 for CR LF; 1 for CR, LF, U+2029 and Qt's frame marks),
// 0 where there is none.
qsizetype BreakAt(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c == u'\r') return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
  return c == u'\n' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1 ? 1 : 0;
}

// The first place at or after `from` where the text can be cut without
// changing the document's blocks: just after a break, never inside CR LF.
// The end of the text when there is none.
qsizetype CutAfter(QStringView text, qsizetype from) {
  for (qsizetype i = std::max<qsizetype>(from - 1, 0); i < text.size(); ++i)
    if (const qsizetype length = BreakAt(text, i)) return i + length;
  return text.size();
}

// The lines a text makes in the document, one a block.
QList<QStringView> LinesOf(QStringView text) {
  QList<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = BreakAt(text, i);
    if (length == 0) continue;
    lines += text.sliced(start, i - start);
    i += length - 1;
    start = i + 1;
  }
  lines += text.sliced(start);
  return lines;
}

QString Joined(const QList<QStringView>& lines, qsizetype from, qsizetype to) {
  QString text;
  for (qsizetype i = from; i < to; ++i) {
    if (i > from) text += u'\n';
    text += lines[i];
  }
  return text;
}

}  // namespace

TOutputMemo::TOutputMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &TOutputMemo::DocumentEdited);
}

// The document cannot hold the text exactly: setPlainText turns CR, LF, CR LF
// and U+2029 alike into block breaks, and toPlainText turns U+00A0 into a space
// and U+2028 into LF. So the text as set is kept beside it, and once the user
// has edited, the blocks' raw characters are joined with CR LF.
QString TOutputMemo::Text() const {
  if (ExactTextValid) return ExactText;
  const QTextDocument* doc = document();
  QString text;
  text.reserve(doc->characterCount() + doc->blockCount());
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) text += QStringLiteral("\r\n");
    text += block.text();
  }
  return text;
}

void TOutputMemo::SetText(const QString& text) {
  FillTimer.stop();
  WrapFor(text);
  const bool small = text.size() <= FirstSlice && ExactText.size() <= FirstSlice;
  // setPlainText also clears the undo history, so no undo can bring back a
  // document that the kept copy does not describe.
  Setting = true;
  if (ExactTextValid && !Filling() && small) {
    ReplaceChangedLines(ExactText, text);
    Filled = text.size();
  } else {
    Filled = text.size() > FirstSlice ? CutAfter(text, FirstSlice) : text.size();
    setPlainText(Filled == text.size() ? text : text.left(Filled));
  }
  Setting = false;
  ExactText = text;
  ExactTextValid = true;
  if (Filling()) FillTimer.start(0, this);
}

// A text set again mostly repeats the one before (a header with one field
// changed), and a document rebuilt in full costs more than the clipboard
// write: only the lines that differ are replaced. The view then stands as
// setPlainText leaves it: cursor at the start, scrolled to the top, no undo.
void TOutputMemo::ReplaceChangedLines(const QString& before, const QString& after) {
  const QList<QStringView> old = LinesOf(before);
  const QList<QStringView> now = LinesOf(after);
  qsizetype head = 0;
  while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
  qsizetype tail = 0;
  while (tail < old.size() - head && tail < now.size() - head &&
         old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  const qsizetype oldEnd = old.size() - tail, nowEnd = now.size() - tail;

  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  QTextCursor cursor(doc);
  // In one edit block the cursor does not lay out the lines it passes to
  // remember its column.
  cursor.beginEditBlock();
  // Lines [first, oldStop) of the document become lines [first, nowStop) of
  // the new text. They go with the break that ends them, or, when none is
  // kept after them, with the break that ends the last kept: an edit across
  // a break is laid out when next painted, while Qt lays out at once one that
  // stays inside a block, and the line that changed is seldom on the screen.
  auto replaceLines = [&](qsizetype first, qsizetype oldStop, qsizetype nowStop) {
    QString lines = Joined(now, first, nowStop);
    const bool added = first < nowStop;
    if (oldStop < old.size()) {
      cursor.setPosition(doc->findBlockByNumber(first).position());
      cursor.setPosition(doc->findBlockByNumber(oldStop).position(), QTextCursor::KeepAnchor);
      if (added) lines += u'\n';
    } else if (first > 0) {
      const QTextBlock kept = doc->findBlockByNumber(first - 1);
      cursor.setPosition(kept.position() + kept.length() - 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      if (added) lines.prepend(u'\n');
    } else {
      cursor.select(QTextCursor::Document);
    }
    cursor.insertText(lines);
  };
  if (head < oldEnd && oldEnd == nowEnd) {  // as many lines: each changed one alone
    for (qsizetype i = head; i < oldEnd; ++i)
      if (old[i] != now[i]) replaceLines(i, i + 1, i + 1);
  } else if (head < oldEnd || head < nowEnd) {
    replaceLines(head, oldEnd, nowEnd);
  }
  cursor.endEditBlock();
  doc->setUndoRedoEnabled(true);
  if (textCursor().position() != 0 || textCursor().hasSelection())
    setTextCursor(QTextCursor(doc));
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void TOutputMemo::FinishFilling() { FillFor(-1); }

// Appends at the end, behind the user's cursor and view, without an undo step.
void TOutputMemo::FillFor(qint64 nanoseconds) {
  QElapsedTimer turn;
  turn.start();
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  Setting = true;
  document()->setUndoRedoEnabled(false);
  end.beginEditBlock();
  while (Filling() && (nanoseconds < 0 || turn.nsecsElapsed() < nanoseconds)) {
    const qsizetype cut = CutAfter(ExactText, Filled + Piece);
    end.insertText(QStringView(ExactText).sliced(Filled, cut - Filled).toString());
    Filled = cut;
  }
  end.endEditBlock();
  document()->setUndoRedoEnabled(true);
  Setting = false;
  if (!Filling()) FillTimer.stop();
}

void TOutputMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() != FillTimer.timerId()) return QPlainTextEdit::timerEvent(event);
  FillFor(TurnNanoseconds);
}

void TOutputMemo::WrapFor(const QString& text) {
  setWordWrapMode(HasLongWord(text) ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TOutputMemo::insertFromMimeData(const QMimeData* source) {
  if (source->hasText() && HasLongWord(source->text())) setWordWrapMode(QTextOption::WrapAnywhere);
  QPlainTextEdit::insertFromMimeData(source);
}

void TOutputMemo::DocumentEdited() {
  if (Setting || !ExactTextValid) return;
  ExactTextValid = false;
  ExactText.clear();
}

namespace {

// What may edit the document, select in it or act on a selection.
bool ActsOnText(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TOutputMemo::event(QEvent* event) {
  if (Filling() && ActsOnText(event->type())) FinishFilling();
  return QPlainTextEdit::event(event);
}

bool TOutputMemo::viewportEvent(QEvent* event) {
  if (Filling() && ActsOnText(event->type())) FinishFilling();
  return QPlainTextEdit::viewportEvent(event);
}

// Shift+Enter would insert U+2028, a line break inside the paragraph; here
// every Enter starts a new line that reads back as CR LF.
void TOutputMemo::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::InsertLineSeparator)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                    event->text(), event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}
