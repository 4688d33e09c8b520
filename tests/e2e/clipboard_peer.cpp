// Another client on the clipboard, for the end-to-end tests:
//
//   clipboard_peer silent
//       owns the clipboard and never answers a request;
//   clipboard_peer incr-dies
//       offers UTF8_STRING, starts an INCR transfer, sends one piece and dies;
//   clipboard_peer incr-trickle
//       offers UTF8_STRING and sends it by INCR one byte every half second,
//       without end;
//   clipboard_peer incr-stalls
//       offers UTF8_STRING, starts an INCR transfer announced as 8 MiB,
//       sends 3 MiB of lines "stalled 日本語 text" and says "stalled", then
//       sends nothing more;
//   clipboard_peer manager
//       a minimal clipboard manager: owns CLIPBOARD_MANAGER, and on
//       SAVE_TARGETS copies the clipboard's UTF8_STRING and serves it;
//   clipboard_peer no-targets
//       refuses TARGETS, and serves UTF8_STRING when asked all the same;
//   clipboard_peer unlisted-text
//       lists only a private target, and serves UTF8_STRING all the same;
//   clipboard_peer string-only
//       refuses TARGETS and UTF8_STRING, serves STRING (Latin-1);
//   clipboard_peer utf8-refused
//       lists UTF8_STRING and STRING, refuses UTF8_STRING all the same,
//       serves STRING as string-only does;
//   clipboard_peer refuses-all
//       refuses every request;
//   clipboard_peer flood
//       offers UTF8_STRING and sends 1 GiB by INCR, announced as 4 KiB (a
//       lower bound, as ICCCM allows), in pieces as large as a request
//       takes, each as soon as the last is taken;
//   clipboard_peer flood-announced
//       the same, announced as 1 GiB;
//   clipboard_peer flood-appended
//       offers UTF8_STRING and answers with 80 MiB in one property, appended
//       piece by piece;
//   clipboard_peer grows-while-read
//       offers UTF8_STRING and answers with 1 MiB in one property, to which
//       it goes on appending up to 7 MiB in small pieces after its answer,
//       each once the server has the last, until the requestor deletes it;
//   clipboard_peer offer FILE TARGET
//       a well-behaved owner: serves FILE's bytes as TARGET, by INCR when
//       larger than a megabyte, to any number of requestors at once (xclip
//       serves one INCR transfer at a time: a second requestor, such as the
//       compositor copying each new clipboard text, stalls or garbles the
//       first);
//   clipboard_peer offer-whole FILE TARGET
//       the same, in one property as far as a request carries, as Qt does;
//   clipboard_peer read-paused FILE
//       reads the clipboard's UTF8_STRING, pauses after the first INCR piece
//       until SIGUSR1, then reads on and writes the whole text to FILE; gives
//       up when a piece takes longer than 10 s;
//   clipboard_peer multiple TARGET...
//       asks for the clipboard's TARGETs in one MULTIPLE request (ICCCM
//       2.6.2), and prints a JSON line for each (TARGET, property) pair, in
//       order: {"target": T, "type": TYPE, "data": HEX}, with an ATOM list
//       also by name in "atoms"; type null where the owner replaced the
//       pair's property with None, "(no property)" where it left it unset.
//       Exits with 1 when the owner refuses MULTIPLE or does not answer
//       within 5 s.
//
// An owner prints "ready" once it owns its selection, "request TARGET at
// TIME" for every request, an offering owner "deleted PROPERTY" when the
// requestor deletes an answer in one property, and exits with "lost" when another client takes
// the selection. The reader prints "ready", "paused" and at the end "read
// SIZE" or "stalled after SIZE".
#include <signal.h>
#include <xcb/xcb.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "x11_selection.h"

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection;
xcb_window_t window;
xcb_atom_t owned;  // the selection we own

xcb_atom_t Atom(const char* name) {
  Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string AtomName(xcb_atom_t atom) {
  Owned<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
  if (!reply) return "?";
  return std::string(xcb_get_atom_name_name(reply.get()),
                     xcb_get_atom_name_name_length(reply.get()));
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

uint8_t Type(const xcb_generic_event_t* event) { return event->response_type & 0x7f; }

// The next event `wanted` accepts, or null after `timeout`.
Owned<xcb_generic_event_t> NextWithin(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  xcb_flush(connection);
  for (;;) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
      Owned<xcb_generic_event_t> event(raw);
      if (wanted(raw)) return event;
    }
    if (xcb_connection_has_error(connection)) std::exit(1);
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    if (PollUntil({&fd, 1}, deadline) <= 0) return nullptr;
  }
}

// Losing our selection ends the program, whatever we were waiting for.
void EndIfLost(const xcb_generic_event_t* event) {
  if (Type(event) == XCB_SELECTION_CLEAR &&
      reinterpret_cast<const xcb_selection_clear_event_t*>(event)->selection == owned) {
    Say("lost");
    std::exit(0);
  }
}

// The next event `wanted` accepts.
Owned<xcb_generic_event_t> Next(const std::function<bool(const xcb_generic_event_t*)>& wanted) {
  xcb_flush(connection);
  while (xcb_generic_event_t* raw = xcb_wait_for_event(connection)) {
    Owned<xcb_generic_event_t> event(raw);
    EndIfLost(raw);
    if (wanted(raw)) return event;
  }
  std::exit(1);  // the X connection broke
}

void Put(xcb_window_t target, xcb_atom_t property, xcb_atom_t type, uint8_t format, uint32_t count,
         const void* data) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, property, type, format, count,
                      data);
  xcb_flush(connection);
}

bool IsDeletion(const xcb_generic_event_t* event, xcb_window_t target, xcb_atom_t property) {
  const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(event);
  return Type(event) == XCB_PROPERTY_NOTIFY && n->window == target && n->atom == property &&
         n->state == XCB_PROPERTY_DELETE;
}

void WaitForDelete(xcb_window_t target, xcb_atom_t property) {
  Next([&](const xcb_generic_event_t* e) { return IsDeletion(e, target, property); });
}

xcb_timestamp_t Now() {
  Put(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
  auto event = Next([](const xcb_generic_event_t* e) { return Type(e) == XCB_PROPERTY_NOTIFY; });
  return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
}

bool Own(xcb_atom_t selection) {
  xcb_set_selection_owner(connection, window, selection, Now());
  Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  if (!reply || reply->owner != window) return false;
  owned = selection;
  return true;
}

// Starts an INCR transfer of `announced` bytes: the requestor's deletions
// then ask for the pieces.
void StartIncr(const xcb_selection_request_event_t& request, uint32_t announced) {
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
  Put(request.requestor, request.property, Atom("INCR"), 32, 1, &announced);
  SendSelectionNotify(connection, request, request.property);
  WaitForDelete(request.requestor, request.property);
}

// As fast as the requestor takes them: pieces as large as one request
// carries, `total` bytes in all, then the empty piece that ends it.
void Flood(const xcb_selection_request_event_t& request, uint32_t announced, uint64_t total) {
  StartIncr(request, announced);
  const std::string piece(MaxPropertyBytes(connection), 'x');
  for (uint64_t sent = 0; sent < total;) {
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(piece.size(), total - sent));
    Put(request.requestor, request.property, Atom("UTF8_STRING"), 8, size, piece.data());
    WaitForDelete(request.requestor, request.property);
    sent += size;
  }
  Put(request.requestor, request.property, Atom("UTF8_STRING"), 8, 0, nullptr);
}

// offer: until another client takes the clipboard, which ends the program.
int Offer(const char* path, xcb_atom_t target, bool whole) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 2;
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!Own(Atom("CLIPBOARD"))) return 2;
  Say("ready");
  // xclip's size: a megabyte, as far as a request carries.
  const std::size_t Request = MaxPropertyBytes(connection);
  const std::size_t Piece = whole ? Request : std::min<std::size_t>(1 << 20, Request);
  struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    std::size_t sent;
  };
  std::vector<Transfer> transfers;
  for (;;) {
    auto event = Next([](const xcb_generic_event_t* e) {
      return Type(e) == XCB_SELECTION_REQUEST || Type(e) == XCB_PROPERTY_NOTIFY;
    });
    if (Type(event.get()) == XCB_SELECTION_REQUEST) {
      const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
      Say("request " + AtomName(request.target) + " at " + std::to_string(request.time));
      const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
      if (request.target == Atom("TARGETS")) {
        const xcb_atom_t offered[] = {Atom("TARGETS"), target};
        Put(request.requestor, request.property, XCB_ATOM_ATOM, 32, 2, offered);
      } else if (request.target != target) {
        SendSelectionNotify(connection, request, XCB_ATOM_NONE);
        continue;
      } else if (data.size() <= Piece) {
        Put(request.requestor, request.property, target, 8, data.size(), data.data());
      } else {
        const auto announced = static_cast<uint32_t>(data.size());
        Put(request.requestor, request.property, Atom("INCR"), 32, 1, &announced);
        transfers.push_back({request.requestor, request.property, 0});
      }
      SendSelectionNotify(connection, request, request.property);
      continue;
    }
    const auto& deleted = *reinterpret_cast<xcb_property_notify_event_t*>(event.get());
    auto transfer = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
      return t.requestor == deleted.window && t.property == deleted.atom;
    });
    if (deleted.state != XCB_PROPERTY_DELETE) continue;
    if (transfer == transfers.end()) {
      Say("deleted " + AtomName(deleted.atom));
      continue;
    }
    const std::size_t size = std::min(Piece, data.size() - transfer->sent);
    Put(transfer->requestor, transfer->property, target, 8, size, data.data() + transfer->sent);
    transfer->sent += size;
    if (size == 0) transfers.erase(transfer);  // the empty piece ends it
  }
}

// read-paused: the clipboard's UTF8_STRING, taken piece by piece.
int ReadPaused(const char* path) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);
  Say("ready");
  const xcb_atom_t property = Atom("PEER_READ");
  xcb_convert_selection(connection, window, Atom("CLIPBOARD"), Atom("UTF8_STRING"), property,
                        XCB_CURRENT_TIME);
  constexpr std::chrono::seconds PieceTimeout{10};
  auto notify = NextWithin(
      [](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_NOTIFY; }, PieceTimeout);
  if (!notify ||
      reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE) {
    Say("refused");
    return 1;
  }
  xcb_atom_t type = XCB_ATOM_NONE;
  auto take = [&] {
    Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, window, property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                               nullptr));
    if (!reply) std::exit(1);
    type = reply->type;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
  };
  take();  // the INCR announcement; deleting it asks for the first piece
  if (type != Atom("INCR")) {
    Say("not INCR");
    return 1;
  }
  std::string text;
  for (int pieces = 0;; ++pieces) {
    if (pieces == 1) {
      Say("paused");
      int signal = 0;
      sigwait(&usr1, &signal);
    }
    auto changed = NextWithin(
        [&](const xcb_generic_event_t* e) {
          const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
          return Type(e) == XCB_PROPERTY_NOTIFY && n->atom == property &&
                 n->state == XCB_PROPERTY_NEW_VALUE;
        },
        PieceTimeout);
    if (!changed) {
      Say("stalled after " + std::to_string(text.size()));
      return 1;
    }
    const std::string piece = take();
    if (piece.empty()) break;
    text += piece;
  }
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  Say("read " + std::to_string(text.size()));
  return 0;
}

std::string Hex(const uint8_t* data, int size) {
  std::string hex;
  for (int i = 0; i < size; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", data[i]);
    hex += pair;
  }
  return hex;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

Owned<xcb_get_property_reply_t> TakeProperty(xcb_atom_t property) {
  return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1U << 20),
      nullptr));
}

std::string DescribePair(const std::string& target, xcb_atom_t property) {
  const std::string head = "{\"target\": " + Quoted(target) + ", ";
  if (property == XCB_ATOM_NONE) return head + "\"type\": null}";
  const auto reply = TakeProperty(property);
  if (!reply || reply->type == XCB_ATOM_NONE) return head + "\"type\": \"(no property)\"}";
  const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
  const int size = xcb_get_property_value_length(reply.get());
  std::string line = head + "\"type\": " + Quoted(AtomName(reply->type)) +
                     ", \"data\": " + Quoted(Hex(data, size));
  if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::string names;
    for (int i = 0; i < size / 4; ++i) names += (i ? ", " : "") + Quoted(AtomName(atoms[i]));
    line += ", \"atoms\": [" + names + "]";
  }
  return line + "}";
}

int RequestMultiple(const std::vector<std::string>& targets) {
  std::vector<xcb_atom_t> pairs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(Atom(targets[i].c_str()));
    pairs.push_back(Atom(("MARKQUILL_PAIR_" + std::to_string(i)).c_str()));
  }
  const xcb_atom_t parameters = Atom("MARKQUILL_MULTIPLE");
  Put(window, parameters, Atom("ATOM_PAIR"), 32, pairs.size(), pairs.data());
  xcb_convert_selection(connection, window, Atom("CLIPBOARD"), Atom("MULTIPLE"), parameters, Now());
  const auto notified =
      NextWithin([](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_NOTIFY; },
                 std::chrono::seconds(5));
  if (!notified) {
    Say("no answer");
    return 1;
  }
  if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE) {
    Say("MULTIPLE refused");
    return 1;
  }
  // The owner has replaced the property of each pair it could not convert.
  const auto answered = TakeProperty(parameters);
  if (!answered || answered->format != 32 ||
      xcb_get_property_value_length(answered.get()) != static_cast<int>(pairs.size() * 4)) {
    Say("the pairs came back changed");
    return 1;
  }
  const auto* returned = static_cast<const xcb_atom_t*>(xcb_get_property_value(answered.get()));
  for (std::size_t i = 0; i < targets.size(); ++i)
    Say(DescribePair(targets[i], returned[2 * i + 1]));
  return 0;
}

// The manager's copy: fetched from the clipboard's owner, which is waiting
// for us inside its exit.
std::string FetchClipboard() {
  const xcb_atom_t property = Atom("MANAGER_COPY");
  xcb_convert_selection(connection, window, Atom("CLIPBOARD"), Atom("UTF8_STRING"), property,
                        XCB_CURRENT_TIME);
  auto event = Next([](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_NOTIFY; });
  if (reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE)
    return std::string();
  Owned<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 1, window, property,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                             nullptr));
  if (!reply) return std::string();
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     xcb_get_property_value_length(reply.get()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string modes[] = {
      "silent",          "incr-dies",      "incr-trickle",     "manager",     "no-targets",
      "unlisted-text",   "string-only",    "utf8-refused",     "refuses-all", "flood",
      "flood-announced", "flood-appended", "grows-while-read", "incr-stalls"};
  const bool reader = mode == "read-paused" && argc == 3;
  const bool offer = (mode == "offer" || mode == "offer-whole") && argc == 4;
  const bool multiple = mode == "multiple" && argc > 2;
  if (!reader && !offer && !multiple &&
      std::find(std::begin(modes), std::end(modes), mode) == std::end(modes)) {
    std::fprintf(
        stderr,
        "usage: %s MODE | read-paused FILE | offer[-whole] FILE TARGET | multiple TARGET... "
        "(see the source)\n",
        argv[0]);
    return 2;
  }
  connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t clipboard = Atom("CLIPBOARD");
  const xcb_atom_t targets = Atom("TARGETS");
  const xcb_atom_t utf8 = Atom("UTF8_STRING");
  if (reader) return ReadPaused(argv[2]);
  if (offer) return Offer(argv[2], Atom(argv[3]), mode == "offer-whole");
  if (multiple) return RequestMultiple({argv + 2, argv + argc});
  if (!Own(mode == "manager" ? Atom("CLIPBOARD_MANAGER") : clipboard)) return 2;
  Say("ready");

  std::string saved;  // the manager's copy
  for (;;) {
    auto event =
        Next([](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_REQUEST; });
    const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
    Say("request " + AtomName(request.target) + " at " + std::to_string(request.time));
    if (mode == "silent") continue;
    const bool unlisted = mode == "no-targets" || mode == "unlisted-text";
    const bool stringOnly = mode == "string-only" || mode == "utf8-refused";
    if (mode == "utf8-refused" && request.target == targets) {
      const xcb_atom_t offered[] = {targets, utf8, XCB_ATOM_STRING};
      Put(request.requestor, request.property, XCB_ATOM_ATOM, 32, 3, offered);
      SendSelectionNotify(connection, request, request.property);
    } else if (mode == "refuses-all" || (stringOnly && request.target != XCB_ATOM_STRING)) {
      SendSelectionNotify(connection, request, XCB_ATOM_NONE);
    } else if (stringOnly) {
      Put(request.requestor, request.property, XCB_ATOM_STRING, 8, 7, "caf\xe9 \xff!");
      SendSelectionNotify(connection, request, request.property);
    } else if (mode == "no-targets" && request.target == targets) {
      SendSelectionNotify(connection, request, XCB_ATOM_NONE);
    } else if (mode == "unlisted-text" && request.target == targets) {
      const xcb_atom_t offered[] = {targets, Atom("application/x-peer")};
      Put(request.requestor, request.property, XCB_ATOM_ATOM, 32, 2, offered);
      SendSelectionNotify(connection, request, request.property);
    } else if (unlisted && request.target == utf8) {
      const std::string text = "unlisted 日本語 " + mode;
      Put(request.requestor, request.property, utf8, 8, text.size(), text.data());
      SendSelectionNotify(connection, request, request.property);
    } else if (request.target == targets) {
      const xcb_atom_t offered[] = {targets, utf8};
      Put(request.requestor, request.property, XCB_ATOM_ATOM, 32, 2, offered);
      SendSelectionNotify(connection, request, request.property);
    } else if (mode == "incr-dies" && request.target == utf8) {
      StartIncr(request, 100000);
      const std::string piece(4096, 'x');
      Put(request.requestor, request.property, utf8, 8, piece.size(), piece.data());
      WaitForDelete(request.requestor, request.property);
      Say("dying");
      _exit(3);
    } else if (mode == "incr-stalls" && request.target == utf8) {
      StartIncr(request, 8 << 20);
      std::string piece;
      while (piece.size() < (1 << 20)) piece += "stalled 日本語 text\r\n";
      for (int n = 0; n < 3; ++n) {
        Put(request.requestor, request.property, utf8, 8, piece.size(), piece.data());
        WaitForDelete(request.requestor, request.property);
      }
      Say("stalled");
      pause();
    } else if (mode == "incr-trickle" && request.target == utf8) {
      StartIncr(request, 1 << 20);
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Put(request.requestor, request.property, utf8, 8, 1, "x");
        WaitForDelete(request.requestor, request.property);
      }
    } else if (mode == "flood" && request.target == utf8) {
      Flood(request, 4096, uint64_t{1} << 30);
    } else if (mode == "flood-announced" && request.target == utf8) {
      Flood(request, uint32_t{1} << 30, uint64_t{1} << 30);
    } else if (mode == "flood-appended" && request.target == utf8) {
      const std::string piece(8 << 20, 'x');
      Put(request.requestor, request.property, utf8, 8, 0, nullptr);
      for (int i = 0; i < 10; ++i)
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, request.requestor, request.property,
                            utf8, 8, piece.size(), piece.data());
      SendSelectionNotify(connection, request, request.property);
    } else if (mode == "grows-while-read" && request.target == utf8) {
      // Appends sent in one burst could all land before the requestor's
      // first read or after its last, as the scheduling of this process and
      // the server's falls: one at a time, the property grows throughout.
      const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
      const std::string text(1 << 20, 'x');
      Put(request.requestor, request.property, utf8, 8, text.size(), text.data());
      SendSelectionNotify(connection, request, request.property);
      bool deleted = false;
      for (int i = 0; i < 7 * 256 && !deleted; ++i) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, request.requestor, request.property,
                            utf8, 8, 4096, text.data());
        Owned<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
          Owned<xcb_generic_event_t> event(raw);
          EndIfLost(raw);
          deleted = deleted || IsDeletion(raw, request.requestor, request.property);
        }
      }
      const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &none);
    } else if (mode == "manager" && request.target == Atom("SAVE_TARGETS")) {
      saved = FetchClipboard();
      Own(clipboard);
      Say("saved " + std::to_string(saved.size()));
      SendSelectionNotify(connection, request, request.property);
    } else if (mode == "manager" && request.selection == clipboard && request.target == utf8) {
      Put(request.requestor, request.property, utf8, 8, saved.size(), saved.data());
      SendSelectionNotify(connection, request, request.property);
    } else {
      SendSelectionNotify(connection, request, XCB_ATOM_NONE);
    }
  }
}
