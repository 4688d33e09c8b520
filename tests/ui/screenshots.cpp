// Saves a picture of each page of the main window and of the help window,
// for review. Run on a real X server with a window manager
// (scripts/screenshots), so that frames and fonts are those a user sees.
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "form1.h"

namespace {

void Save(QWidget* window, const QString& path) {
  QTest::qWait(300);  // let the window manager frame and paint it
  const QRect frame = window->frameGeometry();
  window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
  QDir().mkpath(folder);

  TForm1 form1;
  form1.show();
  if (!QTest::qWaitForWindowExposed(&form1)) return 1;
  const char* pages[] = {"Menu0", "Menu1", "Menu2", "Menu3"};
  const char* names[] = {"title", "header", "tag-css", "clipboard"};
  for (int i = 0; i < 4; ++i) {
    form1.findChild<QAction*>(pages[i])->trigger();
    Save(&form1, folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(names[i])));
  }
  form1.findChild<QAction*>("MenuHelp2")->trigger();
  QWidget* help = form1.findChild<QWidget*>("Form2");
  if (!QTest::qWaitForWindowExposed(help)) return 1;
  Save(help, folder + QStringLiteral("/help.png"));
  return 0;
}
