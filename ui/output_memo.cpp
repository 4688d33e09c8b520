#include "output_memo.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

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
  // setPlainText also clears the undo history, so no undo can bring back a
  // document that the kept copy does not describe.
  Setting = true;
  setPlainText(text);
  Setting = false;
  ExactText = text;
  ExactTextValid = true;
}

void TOutputMemo::DocumentEdited() {
  if (Setting || !ExactTextValid) return;
  ExactTextValid = false;
  ExactText.clear();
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
