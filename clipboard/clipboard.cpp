#include "clipboard.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "clipboard_log.h"
#include "hand_over.h"
#include "x11_reader.h"
#include "x11_selection_owner.h"
#include "xcb_client.h"

// Last: its macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(ClipboardLog, "markquill.clipboard")

namespace {

// The keeper's SelectionClear reaches Qt within a round trip or two.
constexpr std::chrono::milliseconds QtForgetsOwnership{200};

// Qt's own clipboard, for native Wayland and the offscreen platform. Qt reads
// the whole text with time-outs of its own, and takes no deadline or size
// bound from us.
class TQtClipboard final : public TClipboard {
 public:
  QString ReadText(std::chrono::milliseconds, const TShowTextStart&) override {
    return QGuiApplication::clipboard()->text();
  }
  void WriteText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
  std::optional<QString> KeepText() override {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (QGuiApplication::platformName() != QLatin1String("wayland") || !clipboard->ownsClipboard())
      return std::nullopt;
    // DISPLAY's X server, where there is one, is the compositor's own.
    const QByteArray text = clipboard->text().toUtf8();
    if (std::optional<std::string> lost =
            KeepClipboardText({text.constData(), static_cast<std::size_t>(text.size())},
                              qEnvironmentVariable("DISPLAY").toStdString(), XCB_WINDOW_NONE))
      return QString::fromStdString(*lost);
    return std::nullopt;
  }
};

// X11: Qt owns our text, and we answer the requests for it on Qt's connection,
// as the keeper does after the end (Qt's own answers come in pieces too large
// for many readers); reading other programs' text and keeping ours after the
// end are done on connections of our own, to the display Qt connected to:
// -display may have named another than DISPLAY.
class TX11Clipboard final : public TClipboard, public QAbstractNativeEventFilter {
 public:
  TX11Clipboard(xcb_connection_t* qt, std::string display)
      : Display(std::move(display)), QtClient(xcb_get_setup(qt)->resource_id_base), Qt(qt) {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                     [this] { Answered.reset(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TX11Clipboard() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  TX11Clipboard(const TX11Clipboard&) = delete;
  TX11Clipboard& operator=(const TX11Clipboard&) = delete;

  QString ReadText(std::chrono::milliseconds timeout, const TShowTextStart& showStart) override {
    return ReadX11ClipboardText(Display, QtClient, timeout, showStart);
  }
  void WriteText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
  std::optional<QString> KeepText() override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Qt owns the primary selection where the user selected text in an edit;
    // that text ends with the program, as it does everywhere.
    if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
    if (!clipboard->ownsClipboard()) return std::nullopt;
    const QByteArray text = clipboard->text().toUtf8();
    const std::optional<std::string> lost = KeepClipboardText(
        {text.constData(), static_cast<std::size_t>(text.size())}, Display, QtClient);
    if (lost) return QString::fromStdString(*lost);
    ForgetOwnership(*clipboard);
    return std::nullopt;
  }

  // Takes the requests for the clipboard while Qt owns it, but for TIMESTAMP,
  // which only Qt knows; and follows their transfers.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    switch (EventType(event)) {
      case XCB_SELECTION_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        TX11SelectionOwner& owner = Owner();
        if (request.selection != Clipboard || request.target == TimestampTarget ||
            !QGuiApplication::clipboard()->ownsClipboard())
          return false;
        if (!Answered) {
          const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
          Answered = std::make_shared<const std::string>(text.constData(), text.size());
          owner.Serve(Answered);
        }
        owner.Handle(event);
        return true;
      }
      case XCB_PROPERTY_NOTIFY:
      case XCB_DESTROY_NOTIFY:
        if (Connection) Owner().Handle(event);
        return false;
    }
    return false;
  }

 private:
  // Made at the first request, not at start: its atoms cost round trips.
  TX11SelectionOwner& Owner() {
    if (!Connection) {
      Connection.emplace(Qt);
      Clipboard = Connection->Atom("CLIPBOARD");
      TimestampTarget = Connection->Atom("TIMESTAMP");
      SelectionOwner.emplace(*Connection);
    }
    return *SelectionOwner;
  }

  // Until Qt has seen that the keeper took the clipboard, it would, at its
  // end, hand the text to a clipboard manager too and wait up to 5 s for one
  // that never answers.
  static void ForgetOwnership(const QClipboard& clipboard) {
    QDeadlineTimer deadline(QtForgetsOwnership);
    while (clipboard.ownsClipboard() && !deadline.hasExpired()) {
      QCoreApplication::processEvents();
      QThread::msleep(1);
    }
  }

  const std::string Display;
  // Every window of Qt's connection, its clipboard owner's included, carries
  // this resource id base.
  const xcb_window_t QtClient;
  xcb_connection_t* const Qt;
  std::optional<TXcbClient> Connection;
  xcb_atom_t Clipboard = XCB_ATOM_NONE;
  xcb_atom_t TimestampTarget = XCB_ATOM_NONE;
  std::optional<TX11SelectionOwner> SelectionOwner;
  // What the requests are answered with: Qt's text, as UTF-8, since it last
  // changed.
  std::shared_ptr<const std::string> Answered;
};

}  // namespace

std::unique_ptr<TClipboard> CreateClipboard() {
  // Qt opens its X connection through Xlib, which keeps the name it used.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    if (xcb_connection_t* connection = x11->connection(); connection && x11->display())
      return std::make_unique<TX11Clipboard>(connection, XDisplayString(x11->display()));
  return std::make_unique<TQtClipboard>();
}
