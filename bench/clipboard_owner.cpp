// Another program owning the clipboard, for the READ benchmark: offers the
// bytes of FILE as UTF8_STRING to any number of requests, until it loses the
// clipboard or is killed, answering as one kind of program does:
//   qt     in one property as far as a request carries, by INCR in 1 MiB
//          pieces beyond;
//   gtk    by INCR in 256 KiB pieces beyond 256 KiB, announced with the size;
//   xclip  by INCR in 1 MiB pieces beyond 1 MiB, announced as 0 bytes, the
//          lower bound ICCCM allows.
// Prints "ready" once it owns the clipboard, and for each request for the
// text "published NS" once the server holds the text's first piece: NS is
// the steady clock's nanoseconds, the same clock in every process here.
//
//   clipboard_owner qt|gtk|xclip FILE
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "x11_selection.h"
#include "x_client.h"

namespace {

using bench::Clock;
using bench::EventType;
using bench::TOwned;

// A requestor that stops taking pieces is given up on.
constexpr auto PieceDeadline = std::chrono::seconds(5);

struct TKind {
  std::size_t WholeUpTo;
  std::size_t IncrPiece;
  bool Announced;
};

class TOwner {
 public:
  TOwner(const std::string& kind, std::string text)
      : Text(std::move(text)),
        Clipboard(X.Atom("CLIPBOARD")),
        Targets(X.Atom("TARGETS")),
        Utf8(X.Atom("UTF8_STRING")),
        Incr(X.Atom("INCR")),
        MaxProperty(MaxPropertyBytes(X.C)),
        Kind(kind == "qt"    ? TKind{MaxProperty, 1 << 20, true}
             : kind == "gtk" ? TKind{256 << 10, 256 << 10, true}
                             : TKind{1 << 20, 1 << 20, false}) {}

  bool Own() {
    xcb_set_selection_owner(X.C, X.Window, Clipboard, Now());
    TOwned<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(X.C, xcb_get_selection_owner(X.C, Clipboard), nullptr));
    return reply && reply->owner == X.Window;
  }

  // Returns when the clipboard has gone to another owner.
  void Serve() {
    for (;;) {
      auto event = X.Next(
          [](const xcb_generic_event_t& e) {
            return EventType(e) == XCB_SELECTION_REQUEST || EventType(e) == XCB_SELECTION_CLEAR;
          },
          Clock::time_point::max());
      if (EventType(*event) == XCB_SELECTION_CLEAR) return;
      Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
    }
  }

 private:
  void Answer(const xcb_selection_request_event_t& request) {
    if (request.target == Targets) {
      const xcb_atom_t offered[] = {Targets, Utf8};
      Put(request, XCB_ATOM_ATOM, 32, offered, sizeof offered);
      SendSelectionNotify(X.C, request, request.property);
    } else if (request.target == Utf8 && Text.size() <= Kind.WholeUpTo) {
      Put(request, Utf8, 8, Text.data(), Text.size());
      SendSelectionNotify(X.C, request, request.property);
      SayPublished();
    } else if (request.target == Utf8) {
      SendIncrementally(request);
    } else {
      SendSelectionNotify(X.C, request, XCB_ATOM_NONE);
    }
  }

  void SendIncrementally(const xcb_selection_request_event_t& request) {
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(X.C, request.requestor, XCB_CW_EVENT_MASK, &events);
    const uint32_t size =
        Kind.Announced ? static_cast<uint32_t>(std::min<std::size_t>(Text.size(), UINT32_MAX)) : 0;
    Put(request, Incr, 32, &size, sizeof size);
    SendSelectionNotify(X.C, request, request.property);
    for (std::size_t sent = 0;;) {
      if (!WaitForDelete(request)) break;
      const std::size_t piece = std::min(Kind.IncrPiece, Text.size() - sent);
      Put(request, Utf8, 8, Text.data() + sent, piece);
      if (sent == 0) SayPublished();
      if (piece == 0) break;
      sent += piece;
    }
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(X.C, request.requestor, XCB_CW_EVENT_MASK, &none);
  }

  // The server has handled a request once it answers the next one.
  void SayPublished() {
    TOwned<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(X.C, xcb_get_input_focus(X.C), nullptr));
    std::printf("published %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           Clock::now().time_since_epoch())
                                           .count()));
    std::fflush(stdout);
  }

  bool WaitForDelete(const xcb_selection_request_event_t& request) {
    return X.Next(
               [&](const xcb_generic_event_t& e) {
                 const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                 return EventType(e) == XCB_PROPERTY_NOTIFY && n.window == request.requestor &&
                        n.atom == request.property && n.state == XCB_PROPERTY_DELETE;
               },
               Clock::now() + PieceDeadline) != nullptr;
  }

  void Put(const xcb_selection_request_event_t& request, xcb_atom_t type, uint8_t format,
           const void* data, std::size_t bytes) {
    xcb_change_property(X.C, XCB_PROP_MODE_REPLACE, request.requestor, request.property, type,
                        format, static_cast<uint32_t>(bytes / (format / 8)), data);
  }

  // A server time for SetSelectionOwner: that of an empty change to our window.
  xcb_timestamp_t Now() {
    xcb_change_property(X.C, XCB_PROP_MODE_APPEND, X.Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        0, nullptr);
    auto event = X.Next(
        [this](const xcb_generic_event_t& e) {
          return EventType(e) == XCB_PROPERTY_NOTIFY &&
                 reinterpret_cast<const xcb_property_notify_event_t&>(e).window == X.Window;
        },
        Clock::now() + PieceDeadline);
    if (!event) throw std::runtime_error("no server time");
    return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
  }

  bench::TXClient X;
  std::string Text;
  xcb_atom_t Clipboard, Targets, Utf8, Incr;
  std::size_t MaxProperty;
  TKind Kind;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string kinds[] = {"qt", "gtk", "xclip"};
  if (argc != 3 || std::find(std::begin(kinds), std::end(kinds), argv[1]) == std::end(kinds)) {
    std::fprintf(stderr, "usage: clipboard_owner qt|gtk|xclip FILE\n");
    return 2;
  }
  try {
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) throw std::runtime_error(std::string("cannot read ") + argv[2]);
    TOwner owner(argv[1], std::string(std::istreambuf_iterator<char>(file), {}));
    if (!owner.Own()) throw std::runtime_error("cannot own the clipboard");
    std::printf("ready\n");
    std::fflush(stdout);
    owner.Serve();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clipboard_owner: %s\n", e.what());
    return 2;
  }
}
