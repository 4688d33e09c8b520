#include <QApplication>
#include <QIcon>
#include <string_view>

#include "clipboard.h"
#include "form1.h"

namespace {

bool PlatformChosen(int argc, char** argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-platform" || argument == "--platform") return true;
  }
  return false;
}

// On a Wayland desktop only X11, through XWayland, lets a program place its
// window at the top left and keep it in front, and our own X11 clipboard code
// bounds every read and keeps the last text. Wayland stays the fallback for
// an X server that does not answer, and the user's own choice always wins.
void PreferX11(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || PlatformChosen(argc, argv)) return;
  qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (IsClipboardKeeper(argc, argv)) return RunClipboardKeeper();
  PreferX11(argc, argv);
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
