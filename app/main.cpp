#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <optional>

#include "command_line.h"
#include "form1.h"
#include "input_method.h"
#include "keeper.h"
#include "qt_translations.h"
#include "quit_on_signals.h"

namespace {

// On a Wayland desktop only X11, through XWayland, lets a program place its
// window at the top left and keep it in front, and our own X11 clipboard code
// bounds every read and keeps the last text. Wayland stays the fallback for
// an X server that does not answer, and the user's own choice always wins.
void PreferX11(int argc, char** argv) {
  const bool x11Named =
      !qEnvironmentVariableIsEmpty("DISPLAY") || HasQtOption(argc, argv, "display");
  const bool platformChosen =
      !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || HasQtOption(argc, argv, "platform");
  if (x11Named && !platformChosen) qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (IsClipboardKeeper(argc, argv)) return RunClipboardKeeper();
  if (const std::optional<int> status = JudgeCommandLine(argc, argv)) return *status;
  PreferX11(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("markquill"));
  // Wayland shells match the window to its desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.markquill"));
  // Before any widget exists, so that every Qt text they show is translated.
  InstallQtTranslations();
  QuitOnTerminationSignals();
  GuardCompositionsOnFocusChange(app);
  TForm1 form1;
  // The main window's icon, from its design, is the application's too:
  // reading the picture again would cost start-up a second image load.
  QApplication::setWindowIcon(form1.windowIcon());
  form1.show();
  const int status = QApplication::exec();
  // Not a warning that logging rules may silence: the user's text is gone.
  if (const std::optional<QString> lost = form1.KeepClipboardText()) {
    std::fprintf(stderr, "markquill: the clipboard's last text is lost: %s\n", qPrintable(*lost));
    return TextLostStatus;
  }
  return status;
}
