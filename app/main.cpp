#include <QApplication>
#include <QIcon>

#include "clipboard_keeper.h"
#include "form1.h"

int main(int argc, char* argv[]) {
  if (IsClipboardKeeper(argc, argv)) return RunClipboardKeeper();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("markquill"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/markquill.xpm")));
  TForm1 form1;
  form1.show();
  const int status = QApplication::exec();
  KeepClipboardText(form1);
  return status;
}
