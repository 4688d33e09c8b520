#include <QApplication>
#include <QIcon>

#include "clipboard.h"
#include "form1.h"

int main(int argc, char* argv[]) {
  if (IsClipboardKeeper(argc, argv)) return RunClipboardKeeper();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("markquill"));
  // Wayland shells match the window to its desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.markquill"));
  TForm1 form1;
  // The main window's icon, from its design, is the application's too:
  // reading the picture again would cost start-up a second image load.
  QApplication::setWindowIcon(form1.windowIcon());
  form1.show();
  const int status = QApplication::exec();
  form1.KeepClipboardText();
  return status;
}
