#include "clipboard_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "xcb_client.h"

namespace {

using Clock = TXcbClient::Clock;

struct TTextTarget {
  std::string_view Name;
  bool Latin1;
};

// The text targets we ask for, best first, read as Qt reads them.
constexpr TTextTarget TextTargets[] = {
    {"UTF8_STRING", false}, {"text/plain;charset=utf-8", false}, {"text/plain", false},
    {"STRING", true},       {"TEXT", true},
};

// What an INCR announcement may make us reserve at once; the rest grows with
// the pieces that really arrive.
constexpr std::size_t MaxReserve = 64 << 20;

class TSelectionRequest {
 public:
  TSelectionRequest(TXcbClient& x, xcb_window_t owner, Clock::time_point deadline)
      : X(x),
        Owner(owner),
        Deadline(deadline),
        Clipboard(x.Atom("CLIPBOARD")),
        Property(x.Atom("MARKQUILL_CLIPBOARD")),
        Incr(x.Atom("INCR")) {
    // An owner that ends mid-transfer destroys its window; that ends the
    // wait at once instead of at the deadline.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.Connection(), owner, XCB_CW_EVENT_MASK, &events);
  }

  // The owner's answer for a target, whole; nullopt when it refuses or does
  // not finish by the deadline.
  std::optional<TXcbClient::Property> Convert(xcb_atom_t target) {
    xcb_convert_selection(X.Connection(), X.Window(), Clipboard, target, Property,
                          XCB_CURRENT_TIME);
    TXcbClient::Event notify = Wait([this](const xcb_generic_event_t& e) {
      if (EventType(e) != XCB_SELECTION_NOTIFY) return false;
      const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
      return n.requestor == X.Window() && n.selection == Clipboard;
    });
    if (!notify ||
        reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE)
      return std::nullopt;
    std::optional<TXcbClient::Property> value = X.TakeProperty(Property);
    if (!value || value->Type != Incr) return value;
    return ReceiveIncrementally(*value);
  }

 private:
  // Taking the INCR announcement deleted it, which asks for the first piece;
  // an empty piece ends the transfer.
  std::optional<TXcbClient::Property> ReceiveIncrementally(const TXcbClient::Property& announce) {
    std::string bytes;
    if (announce.Bytes.size() >= 4) {
      uint32_t size = 0;
      std::memcpy(&size, announce.Bytes.data(), 4);
      bytes.reserve(std::min<std::size_t>(size, MaxReserve));
    }
    for (;;) {
      TXcbClient::Event changed = Wait([this](const xcb_generic_event_t& e) {
        if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
        const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return n.window == X.Window() && n.atom == Property && n.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!changed) return std::nullopt;
      std::optional<TXcbClient::Property> piece = X.TakeProperty(Property);
      if (!piece) continue;
      if (piece->Bytes.empty()) {
        piece->Bytes = std::move(bytes);
        return piece;
      }
      bytes += piece->Bytes;
    }
  }

  // The wanted event; null at the deadline or when the owner has gone.
  TXcbClient::Event Wait(const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    TXcbClient::Event event = X.WaitForEvent(
        [&](const xcb_generic_event_t& e) {
          return wanted(e) ||
                 (EventType(e) == XCB_DESTROY_NOTIFY &&
                  reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window == Owner);
        },
        Deadline);
    if (event && EventType(*event) == XCB_DESTROY_NOTIFY) event.reset();
    return event;
  }

  TXcbClient& X;
  xcb_window_t Owner;
  Clock::time_point Deadline;
  xcb_atom_t Clipboard;
  xcb_atom_t Property;
  xcb_atom_t Incr;
};

std::vector<xcb_atom_t> Atoms(const TXcbClient::Property& value) {
  std::vector<xcb_atom_t> atoms(value.Format == 32 ? value.Bytes.size() / 4 : 0);
  std::memcpy(atoms.data(), value.Bytes.data(), atoms.size() * 4);
  return atoms;
}

QString Decode(TXcbClient& x, const TTextTarget& target, const TXcbClient::Property& value) {
  std::string_view bytes = value.Bytes;
  // Some owners send the C string's terminator along; Qt drops it too.
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  const qsizetype size = static_cast<qsizetype>(bytes.size());
  bool latin1 = target.Latin1;
  if (value.Type == XCB_ATOM_STRING) latin1 = true;
  if (value.Type == x.Atom("UTF8_STRING")) latin1 = false;
  if (latin1) return QString::fromLatin1(bytes.data(), size);
  // QString::fromUtf8 drops a leading U+FEFF, which is part of the text.
  QStringDecoder utf8(QStringConverter::Utf8,
                      QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return utf8.decode(QByteArrayView(bytes.data(), size));
}

QString ReadOtherProgramsText(TXcbClient& x, xcb_window_t owner) {
  TSelectionRequest request(x, owner, Clock::now() + ClipboardReadDeadline);
  const std::optional<TXcbClient::Property> targets = request.Convert(x.Atom("TARGETS"));
  if (!targets) return QString();
  const std::vector<xcb_atom_t> offered = Atoms(*targets);
  for (const TTextTarget& target : TextTargets) {
    const xcb_atom_t atom = x.Atom(target.Name);
    if (std::find(offered.begin(), offered.end(), atom) == offered.end()) continue;
    const std::optional<TXcbClient::Property> value = request.Convert(atom);
    return value ? Decode(x, target, *value) : QString();
  }
  return QString();
}

}  // namespace

QString ReadClipboardText(const QWidget& window) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return clipboard->text();
  TXcbClient x;
  if (!x.Connected()) return clipboard->text();
  const xcb_window_t owner = x.SelectionOwner(x.Atom("CLIPBOARD"));
  if (owner == XCB_WINDOW_NONE) return QString();
  // Our own text is at hand, and asking for it through the server would wait
  // for our own event loop, which waits for us.
  if (x.SameClient(owner, static_cast<xcb_window_t>(window.winId()))) return clipboard->text();
  return ReadOtherProgramsText(x, owner);
}
