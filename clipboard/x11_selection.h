#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// What every X11 selection owner and reader here shares, free of Qt: the
// keeper runs after Qt has gone, and the tests' and benchmarks' clipboard
// programs link only xcb.

struct TTextTarget {
  std::string_view Name;
  // Latin-1, as ICCCM's STRING is: served as STRING, and read as Latin-1
  // unless the owner's answer says UTF8_STRING. UTF-8 otherwise.
  bool Latin1;
  // Whether our own text is offered under it. GTK 3 asks for
  // text/plain;charset=utf-8 first and turns every CR LF and lone CR of the
  // answer into LF; refused, it asks for UTF8_STRING, which it takes as is.
  bool Offered;
};

// The clipboard's text targets, best first: the reader asks for the first
// of these an owner lists; we offer those marked, in this order.
inline constexpr std::array<TTextTarget, 5> TextTargets{{
    {"UTF8_STRING", false, true},
    {"text/plain;charset=utf-8", false, false},
    {"text/plain", false, true},
    {"STRING", true, true},
    {"TEXT", true, true},
}};

// The largest property one ChangeProperty request can write, in bytes.
std::size_t MaxPropertyBytes(xcb_connection_t* connection);

// Tells a requestor that its request is answered in `property`, or refused
// with XCB_ATOM_NONE, and flushes.
void SendSelectionNotify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                         xcb_atom_t property);

// poll(2) until one of `fds` is ready or the deadline has passed; without a
// deadline, until one is ready. A signal does not end the wait: it resumes
// with what is left of the deadline. Returns poll's count of ready
// descriptors, 0 at the deadline, -1 on an error other than EINTR.
int PollUntil(std::span<pollfd> fds, std::optional<std::chrono::steady_clock::time_point> deadline);
