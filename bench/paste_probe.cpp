// The other program of CLIP to paste: presses Space with XTest and takes the
// clipboard's text the moment XFixes tells it the clipboard changed hands, as
// an editor that pastes at once would.
//
// Prints "ready" once it listens, then reads commands from stdin, one a line:
//   press   presses and releases Space, waits for the clipboard's next
//           owner, asks it for UTF8_STRING (INCR included) and prints
//           "<microseconds from the press to the whole text> <bytes> <digest>",
//           or "timeout" when the whole text did not come within 5 s.
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "x_client.h"

namespace {

using bench::Clock;
using bench::EventType;
using bench::TOwned;

constexpr auto PasteDeadline = std::chrono::seconds(5);

xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  TOwned<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
  if (!map) throw std::runtime_error("no keyboard mapping");
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  for (int i = 0; i < count; ++i)
    if (syms[i * map->keysyms_per_keycode] == keysym)
      return static_cast<xcb_keycode_t>(setup->min_keycode + i);
  throw std::runtime_error("no key for the keysym");
}

class TPaster {
 public:
  TPaster()
      : Clipboard(X.Atom("CLIPBOARD")),
        Utf8(X.Atom("UTF8_STRING")),
        Incr(X.Atom("INCR")),
        Property(X.Atom("PASTE_PROBE")),
        Space(KeycodeOf(X.C, 0x20)) {
    TOwned<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(X.C, xcb_xfixes_query_version(X.C, 1, 0), nullptr));
    if (!version) throw std::runtime_error("no XFixes");
    TOwned<xcb_test_get_version_reply_t> test(
        xcb_test_get_version_reply(X.C, xcb_test_get_version(X.C, 2, 1), nullptr));
    if (!test) throw std::runtime_error("no XTest");
    SelectionNotify =
        xcb_get_extension_data(X.C, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    xcb_xfixes_select_selection_input(X.C, X.Window, Clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(X.C);
  }

  void Press() {
    X.DropPendingEvents();
    const auto pressed = Clock::now();
    const auto deadline = pressed + PasteDeadline;
    xcb_test_fake_input(X.C, XCB_KEY_PRESS, Space, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(X.C, XCB_KEY_RELEASE, Space, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::string text;
    if (!Paste(deadline, text)) {
      std::printf("timeout\n");
    } else {
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - pressed).count();
      std::printf("%.1f %zu %016llx\n", us, text.size(),
                  static_cast<unsigned long long>(bench::Digest(text.data(), text.size())));
    }
    std::fflush(stdout);
  }

 private:
  bool Paste(Clock::time_point deadline, std::string& text) {
    auto changed = X.Next(
        [this](const xcb_generic_event_t& e) {
          if (EventType(e) != SelectionNotify) return false;
          const auto& n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(e);
          return n.selection == Clipboard && n.owner != XCB_WINDOW_NONE;
        },
        deadline);
    if (!changed) return false;
    const auto time =
        reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(changed.get())->selection_timestamp;
    xcb_convert_selection(X.C, X.Window, Clipboard, Utf8, Property, time);
    auto answered = X.Next(
        [this](const xcb_generic_event_t& e) {
          return EventType(e) == XCB_SELECTION_NOTIFY &&
                 reinterpret_cast<const xcb_selection_notify_event_t&>(e).requestor == X.Window;
        },
        deadline);
    if (!answered ||
        reinterpret_cast<xcb_selection_notify_event_t*>(answered.get())->property == XCB_ATOM_NONE)
      return false;
    xcb_atom_t type = Take(text);
    if (type != Incr) return true;
    // Taking the announcement asked for the first piece; an empty one ends it.
    text.clear();
    for (;;) {
      auto piece = X.Next(
          [this](const xcb_generic_event_t& e) {
            if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
            const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            return n.window == X.Window && n.atom == Property && n.state == XCB_PROPERTY_NEW_VALUE;
          },
          deadline);
      if (!piece) return false;
      std::string bytes;
      Take(bytes);
      if (bytes.empty()) return true;
      text += bytes;
    }
  }

  // Reads the property whole and deletes it; returns its type.
  xcb_atom_t Take(std::string& bytes) {
    TOwned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        X.C,
        xcb_get_property(X.C, 1, X.Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply) return XCB_ATOM_NONE;
    bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    return reply->type;
  }

  bench::TXClient X;
  xcb_atom_t Clipboard, Utf8, Incr, Property;
  xcb_keycode_t Space;
  uint8_t SelectionNotify = 0;
};

}  // namespace

int main() {
  try {
    TPaster paster;
    std::printf("ready\n");
    std::fflush(stdout);
    std::string command;
    while (std::getline(std::cin, command))
      if (command == "press") paster.Press();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paste_probe: %s\n", e.what());
    return 2;
  }
}
