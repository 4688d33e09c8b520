#include "clipboard.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QClipboard>
#include <QGuiApplication>
#include <string>
#include <utility>

#include "clipboard_log.h"
#include "x11_hand_over.h"
#include "x11_reader.h"

// Last: its macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(ClipboardLog, "markquill.clipboard")

namespace {

// Qt's own clipboard, for native Wayland and the offscreen platform. Qt reads
// the whole text with time-outs of its own, and takes no deadline or size
// bound from us; the compositor, not a program, decides what outlives us.
class TQtClipboard final : public TClipboard {
 public:
  QString ReadText(std::chrono::milliseconds) override {
    return QGuiApplication::clipboard()->text();
  }
  void WriteText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
  std::optional<QString> KeepText() override { return std::nullopt; }
};

// X11: Qt serves our text; reading other programs' text and keeping ours
// after the end are done on connections of our own, to the display Qt
// connected to: -display may have named another than DISPLAY.
class TX11Clipboard final : public TClipboard {
 public:
  TX11Clipboard(xcb_connection_t* qt, std::string display)
      : Display(std::move(display)), QtClient(xcb_get_setup(qt)->resource_id_base) {}

  QString ReadText(std::chrono::milliseconds timeout) override {
    return ReadX11ClipboardText(Display, QtClient, timeout);
  }
  void WriteText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
  std::optional<QString> KeepText() override {
    if (std::optional<std::string> lost = KeepClipboardText(Display, QtClient))
      return QString::fromStdString(*lost);
    return std::nullopt;
  }

 private:
  const std::string Display;
  // Every window of Qt's connection, its clipboard owner's included, carries
  // this resource id base.
  const xcb_window_t QtClient;
};

}  // namespace

std::unique_ptr<TClipboard> CreateClipboard() {
  // Qt opens its X connection through Xlib, which keeps the name it used.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    if (xcb_connection_t* connection = x11->connection(); connection && x11->display())
      return std::make_unique<TX11Clipboard>(connection, XDisplayString(x11->display()));
  return std::make_unique<TQtClipboard>();
}
