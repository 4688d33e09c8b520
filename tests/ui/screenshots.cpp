// Saves a picture of each page of the main window and of the help window,
// for review. Run on a real X server with a window manager
// (scripts/screenshots), so that frames and fonts are those a user sees.
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "form1.h"

namespace {

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window manager's frame around a window: its top-level ancestor.
xcb_window_t FrameOf(xcb_window_t window) {
  for (;;) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
    if (!tree) return window;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}

// What a window shows, read from the window itself: Qt reads from the root
// window, which XWayland cannot show. Both servers here keep 24-bit colour
// in 32-bit pixels.
QImage Grab(xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr);
  if (!geometry) return {};
  const int width = geometry->width, height = geometry->height;
  std::free(geometry);
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      Connection(),
      xcb_get_image(Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
      nullptr);
  if (!image) return {};
  const QImage picture =
      QImage(xcb_get_image_data(image), width, height, QImage::Format_RGB32).copy();
  std::free(image);
  return picture;
}

void Save(QWidget* window, const QString& path) {
  QTest::qWait(300);  // let the window manager frame and paint it
  Grab(FrameOf(static_cast<xcb_window_t>(window->winId()))).save(path);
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
    // With a pick on each panel, so that their coloured descriptions show.
    if (i == 2) {
      QTest::keyClicks(form1.findChild<QComboBox*>("ComboBox3"), QStringLiteral("table"));
      QTest::keyClicks(form1.findChild<QComboBox*>("ComboBox4"), QStringLiteral("font-size"));
    }
    Save(&form1, folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(names[i])));
  }
  form1.findChild<QAction*>("MenuHelp2")->trigger();
  QWidget* help = form1.findChild<QWidget*>("Form2");
  if (!QTest::qWaitForWindowExposed(help)) return 1;
  Save(help, folder + QStringLiteral("/help.png"));
  return 0;
}
