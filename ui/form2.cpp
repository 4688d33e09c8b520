#include "form2.h"

#include <QFile>

#include "design.h"

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  InstallFontSubstitutes();
  setupUi(this);
  ApplyDesignValues(this);
  move(92, 168);

  QFile help(QStringLiteral(":/help.txt"));
  help.open(QIODevice::ReadOnly);
  Memo1->setPlainText(QString::fromUtf8(help.readAll()));
}
