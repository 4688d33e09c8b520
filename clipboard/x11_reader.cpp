#include "x11_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard.h"
#include "clipboard_log.h"
#include "xcb_client.h"

namespace {

using Clock = TXcbClient::Clock;

struct TTextTarget {
  std::string_view Name;
  bool Latin1;
};

// The text targets we take from those the owner lists, best first, read as
// Qt reads them.
constexpr TTextTarget TextTargets[] = {
    {"UTF8_STRING", false}, {"text/plain;charset=utf-8", false}, {"text/plain", false},
    {"STRING", true},       {"TEXT", true},
};

// Asked for without a list when the owner answers no TARGETS or lists none
// of ours: many small owners serve these two all the same.
constexpr TTextTarget DirectTargets[] = {{"UTF8_STRING", false}, {"STRING", true}};

enum class TFailure { Refused, TimedOut, OwnerGone, TooLarge, ConnectionLost };

class TSelectionRequest {
 public:
  TSelectionRequest(TXcbClient& x, xcb_window_t owner, Clock::time_point start,
                    Clock::time_point deadline)
      : X(x),
        Owner(owner),
        Start(start),
        Deadline(deadline),
        Clipboard(x.Atom("CLIPBOARD")),
        Property(x.Atom("MARKQUILL_CLIPBOARD")),
        Incr(x.Atom("INCR")) {
    // An owner that ends mid-transfer destroys its window; that ends the
    // wait at once instead of at the deadline.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.Connection(), owner, XCB_CW_EVENT_MASK, &events);
    // Owners compare it with the time they took the clipboard at (ICCCM).
    Time = x.Timestamp(deadline);
  }

  // The owner's answer for a target, whole; nullopt when it brought none,
  // and Failure() tells why.
  std::optional<TXcbClient::Property> Convert(xcb_atom_t target) {
    Received = 0;
    xcb_convert_selection(X.Connection(), X.Window(), Clipboard, target, Property, Time);
    TXcbClient::Event notify = Wait([this](const xcb_generic_event_t& e) {
      if (EventType(e) != XCB_SELECTION_NOTIFY) return false;
      const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
      return n.requestor == X.Window() && n.selection == Clipboard;
    });
    if (!notify) return std::nullopt;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE)
      return Fail(TFailure::Refused);
    std::optional<TXcbClient::Property> value = X.TakeProperty(Property, MaxClipboardTextBytes);
    if (!value) return Fail(TFailure::Refused);
    Received = value->Bytes.size();
    if (!value->Whole) return Fail(TFailure::TooLarge);
    if (value->Type != Incr) return value;
    Received = 0;
    return ReceiveIncrementally(*value);
  }

  TFailure Failure() const { return Why; }

  // Logs why the read gave up while asking for `asked`; returns the empty
  // text that stands for that.
  QString GiveUp(std::string_view asked) const {
    const QString target = QString::fromLatin1(asked.data(), static_cast<qsizetype>(asked.size()));
    QString why;
    switch (Why) {
      case TFailure::Refused: why = QStringLiteral("the owner refused %1"); break;
      case TFailure::TimedOut: why = QStringLiteral("no whole %1 by the deadline"); break;
      case TFailure::OwnerGone: why = QStringLiteral("the owner went away during %1"); break;
      case TFailure::TooLarge:
        why = QStringLiteral("%1 is larger than ") + QString::number(MaxClipboardTextBytes >> 20) +
              QStringLiteral(" MiB");
        break;
      case TFailure::ConnectionLost: why = QStringLiteral("the X server went away during %1"); break;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start);
    qCWarning(ClipboardLog,
              "clipboard read gave up after %lld ms: %s (owner window 0x%x, %zu bytes received)",
              static_cast<long long>(elapsed.count()), qUtf8Printable(why.arg(target)), Owner,
              Received);
    return QString();
  }

 private:
  std::nullopt_t Fail(TFailure why) {
    Why = why;
    return std::nullopt;
  }

  // Taking the INCR announcement deleted it, which asks for the first piece;
  // an empty piece ends the transfer.
  std::optional<TXcbClient::Property> ReceiveIncrementally(const TXcbClient::Property& announce) {
    if (announce.Bytes.size() >= 4) {
      // The text is at least as long as announced.
      uint32_t size = 0;
      std::memcpy(&size, announce.Bytes.data(), 4);
      if (size > MaxClipboardTextBytes) return Fail(TFailure::TooLarge);
    }
    // Room for the largest text we take, at once: pages are only memory
    // once written, and the text is never copied as it grows.
    auto* text = static_cast<char*>(std::malloc(MaxClipboardTextBytes));
    if (!text) throw std::bad_alloc();
    TXcbClient::Property whole;
    whole.Reply.reset(text);
    for (;;) {
      TXcbClient::Event changed = Wait([this](const xcb_generic_event_t& e) {
        if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
        const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return n.window == X.Window() && n.atom == Property && n.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!changed) return std::nullopt;
      std::optional<TXcbClient::Property> piece =
          X.TakeProperty(Property, MaxClipboardTextBytes - Received);
      if (!piece) continue;
      if (!piece->Whole) {
        Received += piece->Bytes.size();
        return Fail(TFailure::TooLarge);
      }
      if (piece->Bytes.empty()) {
        whole.Type = piece->Type;
        whole.Format = piece->Format;
        whole.Bytes = std::string_view(text, Received);
        return whole;
      }
      std::memcpy(text + Received, piece->Bytes.data(), piece->Bytes.size());
      Received += piece->Bytes.size();
    }
  }

  // The wanted event; null, with the failure noted, at the deadline or when
  // the owner or the X server has gone.
  TXcbClient::Event Wait(const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    TXcbClient::Event event = X.WaitForEvent(
        [&](const xcb_generic_event_t& e) {
          return wanted(e) ||
                 (EventType(e) == XCB_DESTROY_NOTIFY &&
                  reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window == Owner);
        },
        Deadline);
    if (!event) {
      Why = X.Connected() ? TFailure::TimedOut : TFailure::ConnectionLost;
    } else if (EventType(*event) == XCB_DESTROY_NOTIFY) {
      Why = TFailure::OwnerGone;
      event.reset();
    }
    return event;
  }

  TXcbClient& X;
  xcb_window_t Owner;
  Clock::time_point Start;
  Clock::time_point Deadline;
  xcb_atom_t Clipboard;
  xcb_atom_t Property;
  xcb_atom_t Incr;
  xcb_timestamp_t Time = XCB_CURRENT_TIME;
  TFailure Why = TFailure::Refused;
  std::size_t Received = 0;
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

QString ReadOtherProgramsText(TXcbClient& x, xcb_window_t owner, Clock::time_point start,
                              Clock::time_point deadline) {
  TSelectionRequest request(x, owner, start, deadline);
  const std::optional<TXcbClient::Property> targets = request.Convert(x.Atom("TARGETS"));
  if (targets) {
    const std::vector<xcb_atom_t> offered = Atoms(*targets);
    for (const TTextTarget& target : TextTargets) {
      const xcb_atom_t atom = x.Atom(target.Name);
      if (std::find(offered.begin(), offered.end(), atom) == offered.end()) continue;
      const std::optional<TXcbClient::Property> value = request.Convert(atom);
      return value ? Decode(x, target, *value) : request.GiveUp(target.Name);
    }
  } else if (request.Failure() != TFailure::Refused) {
    return request.GiveUp("TARGETS");
  }
  for (const TTextTarget& target : DirectTargets) {
    const std::optional<TXcbClient::Property> value = request.Convert(x.Atom(target.Name));
    // Unasked for, anything but text is a refusal.
    if (value && (value->Type == XCB_ATOM_STRING || value->Type == x.Atom("UTF8_STRING")))
      return Decode(x, target, *value);
    if (!value && request.Failure() != TFailure::Refused) return request.GiveUp(target.Name);
  }
  // A clipboard without text, a picture say, still lists its targets; an
  // owner that answers none of these is broken.
  if (!targets) return request.GiveUp("TARGETS, UTF8_STRING and STRING");
  return QString();
}

}  // namespace

QString ReadX11ClipboardText(xcb_window_t qtClient, std::chrono::milliseconds timeout) {
  const Clock::time_point start = Clock::now();
  TXcbClient x;
  if (!x.Connected()) {
    qCWarning(ClipboardLog, "clipboard read through Qt: no connection of our own to the X server");
    return QGuiApplication::clipboard()->text();
  }
  const xcb_window_t owner = x.SelectionOwner(x.Atom("CLIPBOARD"));
  if (owner == XCB_WINDOW_NONE) return QString();
  // Our own text is at hand, and asking for it through the server would wait
  // for Qt's event loop, which waits for us.
  if (x.SameClient(owner, qtClient)) return QGuiApplication::clipboard()->text();
  return ReadOtherProgramsText(x, owner, start, start + timeout);
}
