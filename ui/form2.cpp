#include "form2.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include "design.h"

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  {
    const TDesignFonts fonts;
    setupUi(this);
  }
  ApplyDesignValues(this);

  // Set on the document, not the view: the view would lay out a line of
  // Japanese at once, which loads the fixed-pitch font at start-up for a
  // window that is hidden. The view's cursor is left at the end.
  QFile help(QStringLiteral(":/help.txt"));
  help.open(QIODevice::ReadOnly);
  Memo1->document()->setPlainText(QString::fromUtf8(help.readAll()));
}

void TForm2::setVisible(bool visible) {
  // Before the first show, so that the text is shown from its start.
  if (visible && !HelpCursorPlaced) {
    HelpCursorPlaced = true;
    Memo1->moveCursor(QTextCursor::Start);
  }
  QWidget::setVisible(visible);
}
