#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// An X11 client of our own, apart from Qt's connection: a hidden window and
// the selection calls the clipboard reader and the clipboard keeper share.
// Free of Qt, since the keeper runs after Qt has gone.
class TXcbClient {
 public:
  using Clock = std::chrono::steady_clock;
  using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

  // Connects to the named display, DISPLAY's when null; Connected() tells
  // whether that worked.
  explicit TXcbClient(const char* display);
  // Works on another's connection (Qt's), which stays open after this: with
  // no window of its own, and never waiting for an event, which would take
  // it from its owner.
  explicit TXcbClient(xcb_connection_t* borrowed);
  ~TXcbClient();
  TXcbClient(const TXcbClient&) = delete;
  TXcbClient& operator=(const TXcbClient&) = delete;

  bool Connected() const;
  xcb_connection_t* Connection() const { return Conn; }
  xcb_window_t Window() const { return Win; }
  xcb_atom_t Atom(std::string_view name);
  // A server time for selection calls, which ICCCM wants instead of
  // CurrentTime; zero (CurrentTime) when the connection broke or the
  // deadline passed first.
  xcb_timestamp_t Timestamp(std::optional<Clock::time_point> deadline = std::nullopt);
  xcb_window_t SelectionOwner(xcb_atom_t selection);
  // Whether a window belongs to the same client as another window, by the
  // resource id base that the server gives each connection.
  bool SameClient(xcb_window_t a, xcb_window_t b) const;
  // Returns once the server has handled every request sent so far.
  void Sync();

  // The next event that `wanted` accepts, dropping the others. Waits until the deadline (forever
  // without one), which a signal does not cut short; null on timeout or when the connection broke.
  Event WaitForEvent(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                     std::optional<Clock::time_point> deadline = std::nullopt);

  // The next event already received; null when none is.
  Event NextEvent();

  struct Property {
    xcb_atom_t Type = XCB_ATOM_NONE;
    uint8_t Format = 0;
    // The piece read, inside the server's reply.
    std::string_view Bytes;
    // The bytes of the value after the piece.
    std::size_t Left = 0;
    std::unique_ptr<void, decltype(&std::free)> Reply{nullptr, &std::free};
  };
  // Reads at most `maxBytes` of a property of our window from byte `offset`, a
  // multiple of 4; the server deletes the property once a read reaches its
  // end. nullopt when the property does not exist or ends before `offset`.
  std::optional<Property> TakeProperty(xcb_atom_t property, std::size_t offset,
                                       std::size_t maxBytes);

 private:
  xcb_connection_t* Conn = nullptr;
  bool Borrowed = false;
  xcb_window_t Win = XCB_WINDOW_NONE;
  uint32_t ResourceMask = 0;
  std::map<std::string, xcb_atom_t, std::less<>> Atoms;
};

inline uint8_t EventType(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }
