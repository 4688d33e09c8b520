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
#include "text_decoder.h"
#include "x11_selection.h"
#include "xcb_client.h"

namespace {

using Clock = TXcbClient::Clock;

// Asked for without a list when the owner answers no TARGETS or lists none
// of ours: many small owners serve these two all the same.
constexpr TTextTarget DirectTargets[] = {{"UTF8_STRING", false, true}, {"STRING", true, true}};

// A property is read in pieces the size of our own INCR answers' pieces: each
// is handed on as soon as it is read, and no reply holds more.
constexpr std::size_t PropertyPiece = 256 << 10;

enum class TFailure { Refused, TimedOut, OwnerGone, TooLarge, Changed, ConnectionLost };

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

  struct TAnswer {
    xcb_atom_t Type;
    uint8_t Format;
  };
  // A piece of the answer, its type, and the size the owner gave the whole:
  // its property's when it comes in one, what an INCR transfer announced
  // otherwise.
  using TPieceSink =
      std::function<void(std::string_view piece, xcb_atom_t type, std::size_t announced)>;
  // Asks the owner for a target and hands its answer to `take` piece by piece
  // as it comes, in one property or by INCR. The answer's type and format; nullopt
  // when it brought none, and Failure() tells why.
  std::optional<TAnswer> Convert(xcb_atom_t target, const TPieceSink& take) {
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
    std::optional<TXcbClient::Property> value = X.TakeProperty(Property, 0, PropertyPiece);
    if (!value) return Fail(TFailure::Refused);
    if (value->Type == Incr) {
      if (value->Left != 0) return Fail(TFailure::Refused);
      return ReceiveIncrementally(*value, take);
    }
    const TAnswer answer{value->Type, value->Format};
    if (!TakeRest(std::move(*value), std::nullopt, take)) return std::nullopt;
    return answer;
  }

  // The atoms an owner answers for a target; nullopt when it brought none.
  std::optional<std::vector<xcb_atom_t>> ConvertAtoms(xcb_atom_t target) {
    std::string answer;
    const std::optional<TAnswer> kind =
        Convert(target, [&](std::string_view piece, xcb_atom_t, std::size_t) { answer += piece; });
    if (!kind) return std::nullopt;
    std::vector<xcb_atom_t> atoms(kind->Format == 32 ? answer.size() / 4 : 0);
    std::memcpy(atoms.data(), answer.data(), atoms.size() * 4);
    return atoms;
  }

  TFailure Failure() const { return Why; }

  // Logs why the read gave up while asking for `asked`; returns the empty
  // text that stands for that.
  QString GiveUp(std::string_view asked) const {
    const QString target = QString::fromLatin1(asked.data(), static_cast<qsizetype>(asked.size()));
    QString why;
    switch (Why) {
      case TFailure::Refused:
        why = QStringLiteral("the owner refused %1");
        break;
      case TFailure::TimedOut:
        why = QStringLiteral("no whole %1 by the deadline");
        break;
      case TFailure::OwnerGone:
        why = QStringLiteral("the owner went away during %1");
        break;
      case TFailure::Changed:
        why = QStringLiteral("the owner changed or deleted %1 while it was read");
        break;
      case TFailure::TooLarge:
        why = QStringLiteral("%1 is larger than ") + QString::number(MaxClipboardTextBytes >> 20) +
              QStringLiteral(" MiB");
        break;
      case TFailure::ConnectionLost:
        why = QStringLiteral("the X server went away during %1");
        break;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start);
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
  std::optional<TAnswer> ReceiveIncrementally(const TXcbClient::Property& announce,
                                              const TPieceSink& take) {
    Received = 0;
    // The text is at least as long as announced, ICCCM says; some owners
    // announce less.
    uint32_t announced = 0;
    if (announce.Bytes.size() >= 4) std::memcpy(&announced, announce.Bytes.data(), 4);
    if (announced > MaxClipboardTextBytes) return Fail(TFailure::TooLarge);
    for (;;) {
      TXcbClient::Event changed = Wait([this](const xcb_generic_event_t& e) {
        if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
        const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return n.window == X.Window() && n.atom == Property && n.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!changed) return std::nullopt;
      std::optional<TXcbClient::Property> piece = X.TakeProperty(Property, 0, PropertyPiece);
      if (!piece) continue;
      if (piece->Bytes.empty() && piece->Left == 0) return TAnswer{piece->Type, piece->Format};
      if (!TakeRest(std::move(*piece), announced, take)) return std::nullopt;
    }
  }

  // Hands on a property's value from its first piece, already read, taking
  // the rest a piece at a time; the server deletes the property with the last.
  // `announced` is as for TPieceSink, nullopt for the value's own size. False,
  // with the failure noted, when the value would take the text beyond the
  // size bound, or changes or goes before its last piece.
  bool TakeRest(TXcbClient::Property piece, std::optional<std::size_t> announced,
                const TPieceSink& take) {
    const xcb_atom_t type = piece.Type;
    const uint8_t format = piece.Format;
    const std::size_t size = piece.Bytes.size() + piece.Left;
    if (size > MaxClipboardTextBytes - Received) {
      Fail(TFailure::TooLarge);
      return false;
    }
    for (std::size_t offset = 0;;) {
      take(piece.Bytes, type, announced.value_or(size));
      Received += piece.Bytes.size();
      offset += piece.Bytes.size();
      if (piece.Left == 0) return true;
      std::optional<TXcbClient::Property> next = X.TakeProperty(Property, offset, PropertyPiece);
      if (!next || next->Type != type || next->Format != format || next->Bytes.empty() ||
          offset + next->Bytes.size() + next->Left != size) {
        Fail(TFailure::Changed);
        return false;
      }
      piece = std::move(*next);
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

// A text's bytes as its pieces come, in room for the largest text we take,
// made at once: pages are only memory once written, and the text is never
// copied as it grows.
class TTextBytes {
 public:
  void Add(std::string_view piece) {
    if (!Memory) {
      Memory.reset(static_cast<char*>(std::malloc(MaxClipboardTextBytes)));
      if (!Memory) throw std::bad_alloc();
      AdviseHugePages(Memory.get(), MaxClipboardTextBytes);
    }
    std::memcpy(Memory.get() + Size, piece.data(), piece.size());
    Size += piece.size();
  }
  std::string_view Bytes() const { return {Memory.get(), Size}; }

 private:
  std::unique_ptr<char, decltype(&std::free)> Memory{nullptr, &std::free};
  std::size_t Size = 0;
};

// A target's text; nullopt when the owner brought none.
struct TText {
  QString Text;
  xcb_atom_t Type;
};
// A text still coming once this much has come shows its first piece
// meanwhile, decoded on its own (the text's decoder may keep its bytes for
// the end); a shorter text is whole sooner than a start could be painted
// and painted again.
constexpr std::size_t ShowStartAfter = 2 << 20;

// The text is decoded while the owner writes its next piece, as long as it
// keeps within the size the owner announced; beyond that it may still turn
// out too large to take, and its bytes, half the size of its characters,
// wait for the end.
std::optional<TText> ConvertText(TXcbClient& x, TSelectionRequest& request,
                                 const TTextTarget& target, const TShowTextStart& showStart) {
  std::optional<TTextDecoder> decoder;
  TTextBytes beyond;
  std::size_t received = 0;
  bool latin1 = false;
  // The first piece, until it is shown; empty where no one shows it.
  std::string start;
  const std::optional<TSelectionRequest::TAnswer> answer = request.Convert(
      x.Atom(target.Name), [&](std::string_view piece, xcb_atom_t type, std::size_t announced) {
        if (!decoder) {
          latin1 = type == XCB_ATOM_STRING || (type != x.Atom("UTF8_STRING") && target.Latin1);
          decoder.emplace(latin1, announced);
          if (showStart) start = piece;
        }
        received += piece.size();
        if (!start.empty() && received >= ShowStartAfter && received != announced) {
          TTextDecoder startDecoder(latin1, start.size());
          startDecoder.Add(start);
          start.clear();
          showStart(startDecoder.Decoded());
        }
        if (received <= announced && beyond.Bytes().empty())
          decoder->Add(piece);
        else
          beyond.Add(piece);
      });
  if (!answer) return std::nullopt;
  if (!decoder) return TText{QString(), answer->Type};
  decoder->Add(beyond.Bytes());
  return TText{decoder->Finish(), answer->Type};
}

QString ReadOtherProgramsText(TXcbClient& x, xcb_window_t owner, Clock::time_point start,
                              Clock::time_point deadline, const TShowTextStart& showStart) {
  TSelectionRequest request(x, owner, start, deadline);
  const std::optional<std::vector<xcb_atom_t>> targets = request.ConvertAtoms(x.Atom("TARGETS"));
  if (targets) {
    std::string refused;
    for (const TTextTarget& target : TextTargets) {
      if (std::find(targets->begin(), targets->end(), x.Atom(target.Name)) == targets->end())
        continue;
      std::optional<TText> value = ConvertText(x, request, target, showStart);
      if (value) return std::move(value->Text);
      // Some owners list more than they serve: a refusal leaves the rest of
      // the deadline to the next text target listed.
      if (request.Failure() != TFailure::Refused) return request.GiveUp(target.Name);
      if (!refused.empty()) refused += ", ";
      refused += target.Name;
    }
    if (!refused.empty()) return request.GiveUp(refused);
  } else if (request.Failure() != TFailure::Refused) {
    return request.GiveUp("TARGETS");
  }
  for (const TTextTarget& target : DirectTargets) {
    // Its start is not shown: what comes may turn out not to be text.
    std::optional<TText> value = ConvertText(x, request, target, {});
    // Unasked for, anything but text is a refusal.
    if (value && (value->Type == XCB_ATOM_STRING || value->Type == x.Atom("UTF8_STRING")))
      return std::move(value->Text);
    if (!value && request.Failure() != TFailure::Refused) return request.GiveUp(target.Name);
  }
  // A clipboard without text, a picture say, still lists its targets; an
  // owner that answers none of these is broken.
  if (!targets) return request.GiveUp("TARGETS, UTF8_STRING and STRING");
  return QString();
}

}  // namespace

QString ReadX11ClipboardText(const std::string& display, xcb_window_t qtClient,
                             std::chrono::milliseconds timeout, const TShowTextStart& showStart) {
  const Clock::time_point start = Clock::now();
  TXcbClient x(display.c_str());
  if (!x.Connected()) {
    qCWarning(ClipboardLog, "clipboard read through Qt: no connection of our own to the X server");
    return QGuiApplication::clipboard()->text();
  }
  const xcb_window_t owner = x.SelectionOwner(x.Atom("CLIPBOARD"));
  if (owner == XCB_WINDOW_NONE) return QString();
  // Our own text is at hand, and asking for it through the server would wait
  // for Qt's event loop, which waits for us.
  if (x.SameClient(owner, qtClient)) return QGuiApplication::clipboard()->text();
  return ReadOtherProgramsText(x, owner, start, start + timeout, showStart);
}
