#pragma once

// What the bench's own X clients (the pasting program and the clipboard
// owner) share: a connection with a hidden window, atoms, and waiting for an
// event with a deadline. Apart from the program's own X client on purpose:
// the benchmarks measure it and must not lean on it. The owner answers with
// the selection reply every owner here shares (clipboard/x11_selection.h).
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

struct TFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using TOwned = std::unique_ptr<T, TFree>;

inline uint8_t EventType(const xcb_generic_event_t& e) { return e.response_type & 0x7f; }

class TXClient {
 public:
  TXClient() {
    C = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(C)) throw std::runtime_error("cannot open DISPLAY");
    Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    Window = xcb_generate_id(C);
    // Property changes carry the server time and drive INCR transfers.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(C, XCB_COPY_FROM_PARENT, Window, Screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
  }
  ~TXClient() { xcb_disconnect(C); }
  TXClient(const TXClient&) = delete;
  TXClient& operator=(const TXClient&) = delete;

  xcb_atom_t Atom(const char* name) {
    TOwned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    if (!reply) throw std::runtime_error(std::string("cannot intern ") + name);
    return reply->atom;
  }

  // The next event `wanted` accepts, dropping the others; null at the deadline.
  TOwned<xcb_generic_event_t> Next(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                                   Clock::time_point deadline) {
    xcb_flush(C);
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(C)) {
        TOwned<xcb_generic_event_t> event(raw);
        if (wanted(*raw)) return event;
      }
      if (xcb_connection_has_error(C)) throw std::runtime_error("X connection lost");
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    }
  }

  void DropPendingEvents() {
    while (xcb_generic_event_t* raw = xcb_poll_for_event(C)) std::free(raw);
  }

  xcb_connection_t* C = nullptr;
  xcb_screen_t* Screen = nullptr;
  xcb_window_t Window = 0;
};

// FNV-1a: the pasting program reports what it received by size and digest.
inline uint64_t Digest(const char* bytes, std::size_t size) {
  uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i)
    h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  return h;
}

}  // namespace bench
