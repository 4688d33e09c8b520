#include "output_memo.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "line_breaks.h"

namespace {

// What the view shows at once of a long text: more than a screenful.
constexpr qsizetype FirstSlice = qsizetype{64} * 1024;
// The rest goes in pieces of Piece characters, as many per event loop turn as
// start within TurnNanoseconds: a key pressed meanwhile waits for one turn and
// the piece that overruns it at most, and the view and its scroll bars are
// repainted once a turn, not once a piece.
constexpr qsizetype Piece = qsizetype{32} * 1024;
constexpr qint64 TurnNanoseconds = 30'000'000;

// The document holds every line break as the same block break, so each one
// carries what it stands for in its character format: Qt keeps a character's
// format through every edit, and undo and redo bring a removed break back with
// its own, so Qt's undo stack, typed keys merged into one step included, stays
// exact with no record of ours beside it. (A block's format would not do:
// deleting the break after an empty line drops the block before the break,
// after a line with text the block after it.) CR LF, what Enter types, goes
// unmarked, so that a break Qt inserts on its own reads as typed.
constexpr int BreakProperty = QTextFormat::UserProperty;

QTextCharFormat Marked(QChar lineBreak) {
  QTextCharFormat format;
  format.setProperty(BreakProperty, QString(lineBreak));
  return format;
}

// Made once: Qt looks a format up by its hash, which a format keeps once made.
const QTextCharFormat& FormatFor(QStringView lineBreak) {
  static const QTextCharFormat typed;
  static const QTextCharFormat marked[] = {Marked(u'\n'), Marked(u'\r'),
                                           Marked(QChar::ParagraphSeparator), Marked(QChar(0xFDD0)),
                                           Marked(QChar(0xFDD1))};
  if (lineBreak.size() != 1) return typed;  // CR LF, or no break at all
  switch (lineBreak.front().unicode()) {
    case u'\n':
      return marked[0];
    case u'\r':
      return marked[1];
    case QChar::ParagraphSeparator:
      return marked[2];
    case 0xFDD0:
      return marked[3];
    default:
      return marked[4];
  }
}

// Replaces the cursor's selection with the text, each line break marked as it
// comes. The text in between takes the mark too, so that each run of lines
// ending alike goes in with one insertText. One undo step.
void InsertExactly(QTextCursor& cursor, QStringView text) {
  // Each run is read in place: the document copies what it keeps.
  auto insertRun = [&](qsizetype from, qsizetype to, QStringView lineBreak) {
    cursor.insertText(QString::fromRawData(text.data() + from, to - from), FormatFor(lineBreak));
  };
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  qsizetype runStart = 0, runEnd = 0;
  QStringView runBreak;
  for (qsizetype i = NextBreak(text, 0); i < text.size(); i = NextBreak(text, runEnd)) {
    const QStringView lineBreak = text.sliced(i, BreakAt(text, i));
    if (runEnd > runStart && lineBreak != runBreak) {
      insertRun(runStart, runEnd, runBreak);
      runStart = runEnd;
    }
    runBreak = lineBreak;
    runEnd = i + lineBreak.size();
  }
  if (runStart < text.size()) insertRun(runStart, text.size(), runBreak);
  cursor.endEditBlock();
}

bool HasBreak(QStringView text) { return NextBreak(text, 0) < text.size(); }

}  // namespace

TOutputMemo::TOutputMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, &TOutputMemo::DocumentEdited);
}

// Before any edit the kept copy answers at once; after one, the document,
// whose breaks say what they stand for.
QString TOutputMemo::Text() const {
  if (ExactTextValid) return ExactText;
  return TextBetween(0, document()->characterCount() - 1);
}

// The text of document positions [from, to). The document cannot give it:
// toPlainText turns every break into LF, U+00A0 into a space and U+2028 into LF.
QString TOutputMemo::TextBetween(int from, int to) const {
  const QTextDocument* doc = document();
  QList<QString> breakOfFormat;
  for (const QTextFormat& format : doc->allFormats())
    breakOfFormat += format.hasProperty(BreakProperty) ? format.stringProperty(BreakProperty)
                                                       : QStringLiteral("\r\n");
  QString text;
  // Each break may take two characters where the document has one.
  text.reserve(to - from + doc->findBlock(to).blockNumber() - doc->findBlock(from).blockNumber());
  for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
    const int start = block.position();
    if (start > to) break;
    // A block's character format is that of the break before it.
    if (start > from) text += breakOfFormat[block.charFormatIndex()];
    const int first = std::max(from, start) - start;
    const int last = std::min(to, start + block.length() - 1) - start;
    text += QStringView(block.text()).sliced(first, last - first);
  }
  return text;
}

void TOutputMemo::SetText(const QString& text) {
  FillTimer.stop();
  const bool small = text.size() <= FirstSlice && ExactText.size() <= FirstSlice;
  // Both ways clear the undo history, so no undo can bring back a document
  // that the kept copy does not describe.
  Setting = true;
  if (ExactTextValid && !Filling() && small) {
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    WrapFor(text);
    ReplaceChangedLines(ExactText, text);
    ExactText = text;
    Filled = text.size();
  } else {
    setPlainText(QString());
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ExactText = text;
    Filled = 0;
    document()->setUndoRedoEnabled(false);
    Append(CutAfter(text, FirstSlice));
    document()->setUndoRedoEnabled(true);
  }
  Setting = false;
  ExactTextValid = true;
  // The view stands as setPlainText leaves it: cursor at the start, scrolled
  // to the top.
  if (textCursor().position() != 0 || textCursor().hasSelection())
    setTextCursor(QTextCursor(document()));
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  if (Filling()) FillTimer.start(0, this);
}

// Replaces only the lines of `before` that differ from those of `after`, or
// whose break differs, leaving the others and their layout as they are: a
// text set again mostly repeats the one before.
void TOutputMemo::ReplaceChangedLines(const QString& before, const QString& after) {
  const QList<qsizetype> old = LineStarts(before), now = LineStarts(after);
  const qsizetype oldLines = old.size() - 1, nowLines = now.size() - 1;
  auto oldLine = [&](qsizetype i) {
    return QStringView(before).sliced(old[i], old[i + 1] - old[i]);
  };
  auto nowLine = [&](qsizetype i) {
    return QStringView(after).sliced(now[i], now[i + 1] - now[i]);
  };
  qsizetype head = 0;
  while (head < oldLines && head < nowLines && oldLine(head) == nowLine(head)) ++head;
  qsizetype tail = 0;
  while (tail < oldLines - head && tail < nowLines - head &&
         oldLine(oldLines - 1 - tail) == nowLine(nowLines - 1 - tail))
    ++tail;
  const qsizetype oldEnd = oldLines - tail, nowEnd = nowLines - tail;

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
    qsizetype from = now[first];
    if (oldStop < oldLines) {
      cursor.setPosition(doc->findBlockByNumber(static_cast<int>(first)).position());
      cursor.setPosition(doc->findBlockByNumber(static_cast<int>(oldStop)).position(),
                         QTextCursor::KeepAnchor);
    } else if (first > 0) {
      const QTextBlock kept = doc->findBlockByNumber(static_cast<int>(first - 1));
      cursor.setPosition(kept.position() + kept.length() - 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      from = BreakStart(after, now[first]);
    } else {
      cursor.select(QTextCursor::Document);
    }
    InsertExactly(cursor, QStringView(after).sliced(from, now[nowStop] - from));
  };
  if (head < oldEnd && oldEnd == nowEnd) {  // as many lines: each changed one alone
    for (qsizetype i = head; i < oldEnd; ++i)
      if (oldLine(i) != nowLine(i)) replaceLines(i, i + 1, i + 1);
  } else if (head < oldEnd || head < nowEnd) {
    replaceLines(head, oldEnd, nowEnd);
  }
  cursor.endEditBlock();
  doc->setUndoRedoEnabled(true);
}

void TOutputMemo::FinishFilling() { FillFor(-1); }

// Appends at the end, behind the user's cursor and view, without an undo step.
void TOutputMemo::FillFor(qint64 nanoseconds) {
  QElapsedTimer turn;
  turn.start();
  // One edit block a turn: the view lays out what came once, not a piece at a time.
  QTextCursor turnEdit(document());
  Setting = true;
  document()->setUndoRedoEnabled(false);
  turnEdit.beginEditBlock();
  while (Filling() && (nanoseconds < 0 || turn.nsecsElapsed() < nanoseconds))
    Append(CutAfter(ExactText, Filled + Piece));
  turnEdit.endEditBlock();
  document()->setUndoRedoEnabled(true);
  Setting = false;
  if (!Filling()) FillTimer.stop();
}

// Moves the kept text up to `cut` into the view, at its end.
void TOutputMemo::Append(qsizetype cut) {
  const QStringView slice = QStringView(ExactText).sliced(Filled, cut - Filled);
  // A slice ends at a break, so no word spans two.
  WrapFor(slice);
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  InsertExactly(end, slice);
  Filled = cut;
}

void TOutputMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() != FillTimer.timerId()) return QPlainTextEdit::timerEvent(event);
  FillFor(TurnNanoseconds);
}

// Looks for a word too long to wrap at its boundaries only in what goes into
// the view: a long text's first slice is shown before the rest is looked at.
void TOutputMemo::WrapFor(QStringView inserted) {
  if (wordWrapMode() != QTextOption::WrapAnywhere && HasLongWord(inserted))
    setWordWrapMode(QTextOption::WrapAnywhere);
}

// Copy, cut and drag give the selection as it reads back, not as toPlainText
// has it.
QMimeData* TOutputMemo::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData;
  data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
  return data;
}

// Paste and drop: the breaks as they come.
void TOutputMemo::insertFromMimeData(const QMimeData* source) {
  const QString text = source->text();
  if (text.isEmpty()) return;
  WrapFor(text);
  QTextCursor cursor = textCursor();
  InsertExactly(cursor, text);
  setTextCursor(cursor);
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

// Enter starts a new line that reads back as CR LF; so does Shift+Enter,
// which would insert U+2028, a line break inside the paragraph. Qt's own
// would take the mark of the text before the cursor.
void TOutputMemo::keyPressEvent(QKeyEvent* event) {
  if ((textInteractionFlags() & Qt::TextEditable) &&
      (event->matches(QKeySequence::InsertParagraphSeparator) ||
       event->matches(QKeySequence::InsertLineSeparator))) {
    QTextCursor cursor = textCursor();
    InsertExactly(cursor, u"\r\n");
    setTextCursor(cursor);
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// A commit with line breaks goes in as a paste does; Qt would mark its
// breaks as the text before the cursor. The preedit then follows as Qt shows
// it, and all is one undo step, as Qt makes it.
void TOutputMemo::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!(textInteractionFlags() & Qt::TextEditable) || !HasBreak(commit))
    return QPlainTextEdit::inputMethodEvent(event);
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  cursor.setPosition(cursor.position() + event->replacementStart());
  cursor.setPosition(cursor.position() + event->replacementLength(), QTextCursor::KeepAnchor);
  InsertExactly(cursor, commit);
  setTextCursor(cursor);
  QInputMethodEvent preedit(event->preeditString(), event->attributes());
  QPlainTextEdit::inputMethodEvent(&preedit);
  cursor.endEditBlock();
  event->accept();
}
