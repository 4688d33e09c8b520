// Another program asking for several of the clipboard's targets in one
// request, MULTIPLE (ICCCM 2.6.2), for the end-to-end tests:
//
//   clipboard_multiple TARGET...
//
// It lists (TARGET, property) pairs in a property of its window, converts
// MULTIPLE with it, and prints one JSON line per pair, in order:
// {"target": T, "type": TYPE or null, "data": HEX} where a pair the owner
// could not convert has type null (its property replaced by None), one whose
// property the owner left unset "(no property)", and an ATOM list is given by
// name in "atoms". Exits with 1 when the owner refuses
// MULTIPLE itself or answers nothing within 5 s.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection;
xcb_window_t window;

xcb_atom_t Atom(const std::string& name) {
  Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string AtomName(xcb_atom_t atom) {
  Owned<xcb_get_atom_name_reply_t> reply(
      xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
  if (!reply) return "?";
  return std::string(xcb_get_atom_name_name(reply.get()),
                     xcb_get_atom_name_name_length(reply.get()));
}

uint8_t Type(const xcb_generic_event_t* event) { return event->response_type & 0x7f; }

Owned<xcb_generic_event_t> NextWithin(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  xcb_flush(connection);
  for (;;) {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
      Owned<xcb_generic_event_t> event(raw);
      if (wanted(raw)) return event;
    }
    if (xcb_connection_has_error(connection)) return nullptr;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

// A server time for the request, from a property change of our own, as
// ICCCM asks of requestors in place of CurrentTime.
xcb_timestamp_t Now() {
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, 0, nullptr);
  auto event =
      NextWithin([](const xcb_generic_event_t* e) { return Type(e) == XCB_PROPERTY_NOTIFY; },
                 std::chrono::seconds(5));
  if (!event) std::exit(1);
  return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
}

Owned<xcb_get_property_reply_t> Take(xcb_atom_t property) {
  return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1U << 20),
      nullptr));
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

std::string Describe(const std::string& target, xcb_atom_t property) {
  const std::string head = "{\"target\": " + Quoted(target) + ", ";
  if (property == XCB_ATOM_NONE) return head + "\"type\": null}";
  const auto reply = Take(property);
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

}  // namespace

int main(int argc, char* argv[]) {
  connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);

  const std::vector<std::string> targets(argv + 1, argv + argc);
  std::vector<xcb_atom_t> pairs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(Atom(targets[i]));
    pairs.push_back(Atom("MARKQUILL_PAIR_" + std::to_string(i)));
  }
  const xcb_atom_t parameters = Atom("MARKQUILL_MULTIPLE");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, parameters, Atom("ATOM_PAIR"), 32,
                      pairs.size(), pairs.data());
  xcb_convert_selection(connection, window, Atom("CLIPBOARD"), Atom("MULTIPLE"), parameters, Now());
  const auto notified =
      NextWithin([](const xcb_generic_event_t* e) { return Type(e) == XCB_SELECTION_NOTIFY; },
                 std::chrono::seconds(5));
  if (!notified) {
    std::printf("no answer\n");
    return 1;
  }
  if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE) {
    std::printf("MULTIPLE refused\n");
    return 1;
  }
  // The owner has replaced the property of each pair it could not convert.
  const auto answered = Take(parameters);
  if (!answered || answered->format != 32 ||
      xcb_get_property_value_length(answered.get()) != static_cast<int>(pairs.size() * 4)) {
    std::printf("the pairs came back changed\n");
    return 1;
  }
  const auto* returned = static_cast<const xcb_atom_t*>(xcb_get_property_value(answered.get()));
  for (std::size_t i = 0; i < targets.size(); ++i)
    std::printf("%s\n", Describe(targets[i], returned[2 * i + 1]).c_str());
  xcb_disconnect(connection);
  return 0;
}
