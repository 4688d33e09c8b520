#include <QApplication>
#include <QIcon>

#include "form1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("markquill"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/markquill.xpm")));
  TForm1 form1;
  form1.show();
  return QApplication::exec();
}
