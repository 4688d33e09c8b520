// Another client on the clipboard, for the end-to-end tests:
//
//   clipboard_peer silent
//       owns the clipboard and never answers a request;
//   clipboard_peer incr-dies
//       offers UTF8_STRING, starts an INCR transfer, sends one piece and dies;
//   clipboard_peer incr-trickle
//       offers UTF8_STRING and sends it by INCR one byte every half second,
//       without end;
//   clipboard_peer manager
//       a minimal clipboard manager: owns CLIPBOARD_MANAGER, and on
//       SAVE_TARGETS copies the clipboard's UTF8_STRING and serves it.
//
// Prints "ready" once it owns its selection, "request TARGET" for every
// request, and exits with "lost" when another client takes the selection.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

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

// The next event `wanted` accepts. Losing our selection ends the program,
// whatever we were waiting for.
Owned<xcb_generic_event_t> Next(const std::function<bool(const xcb_generic_event_t*)>& wanted) {
  xcb_flush(connection);
  while (xcb_generic_event_t* raw = xcb_wait_for_event(connection)) {
    Owned<xcb_generic_event_t> event(raw);
    if (Type(raw) == XCB_SELECTION_CLEAR &&
        reinterpret_cast<xcb_selection_clear_event_t*>(raw)->selection == owned) {
      Say("lost");
      std::exit(0);
    }
    if (wanted(raw)) return event;
  }
  std::exit(1);  // the X connection broke
}

void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
  xcb_flush(connection);
}

void Put(xcb_window_t target, xcb_atom_t property, xcb_atom_t type, uint8_t format,
         uint32_t count, const void* data) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, property, type, format, count,
                      data);
  xcb_flush(connection);
}

void WaitForDelete(xcb_window_t target, xcb_atom_t property) {
  Next([&](const xcb_generic_event_t* e) {
    const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
    return Type(e) == XCB_PROPERTY_NOTIFY && n->window == target && n->atom == property &&
           n->state == XCB_PROPERTY_DELETE;
  });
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
  Notify(request, request.property);
  WaitForDelete(request.requestor, request.property);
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
  Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
      nullptr));
  if (!reply) return std::string();
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     xcb_get_property_value_length(reply.get()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "silent" && mode != "incr-dies" && mode != "incr-trickle" && mode != "manager") {
    std::fprintf(stderr, "usage: %s silent | incr-dies | incr-trickle | manager\n", argv[0]);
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
  if (!Own(mode == "manager" ? Atom("CLIPBOARD_MANAGER") : clipboard)) return 2;
  Say("ready");

  std::string saved;  // the manager's copy
  for (;;) {
    auto event = Next([](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_REQUEST; });
    const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
    Say("request " + AtomName(request.target));
    if (mode == "silent") continue;
    if (request.target == targets) {
      const xcb_atom_t offered[] = {targets, utf8};
      Put(request.requestor, request.property, XCB_ATOM_ATOM, 32, 2, offered);
      Notify(request, request.property);
    } else if (mode == "incr-dies" && request.target == utf8) {
      StartIncr(request, 100000);
      const std::string piece(4096, 'x');
      Put(request.requestor, request.property, utf8, 8, piece.size(), piece.data());
      WaitForDelete(request.requestor, request.property);
      Say("dying");
      _exit(3);
    } else if (mode == "incr-trickle" && request.target == utf8) {
      StartIncr(request, 1 << 20);
      for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Put(request.requestor, request.property, utf8, 8, 1, "x");
        WaitForDelete(request.requestor, request.property);
      }
    } else if (mode == "manager" && request.target == Atom("SAVE_TARGETS")) {
      saved = FetchClipboard();
      Own(clipboard);
      Say("saved " + std::to_string(saved.size()));
      Notify(request, request.property);
    } else if (mode == "manager" && request.selection == clipboard && request.target == utf8) {
      Put(request.requestor, request.property, utf8, 8, saved.size(), saved.data());
      Notify(request, request.property);
    } else {
      Notify(request, XCB_ATOM_NONE);
    }
  }
}
