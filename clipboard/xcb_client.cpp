/*
 * Wraps an xcb connection with the calls the clipboard reader and keeper need. The connection is
 * either opened here, with a hidden window, or borrowed from Qt. The calls cover cached atom
 * lookups, server timestamps, selection owner queries, client identity by resource id, and event
 * waits bounded by a deadline. Timestamp and TakeProperty act on the hidden window, so they rely
 * on a connection opened here.
 */
#include "xcb_client.h"

#include <algorithm>

#include "x11_selection.h"

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

TXcbClient::TXcbClient(const char* display) {
  Conn = xcb_connect(display, nullptr);
  // A failed connection stays in Conn, so Connected() reports it and the destructor still
  // disconnects it; no window is made.
  if (xcb_connection_has_error(Conn)) return;
  const xcb_setup_t* setup = xcb_get_setup(Conn);
  ResourceMask = setup->resource_id_mask;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  Win = xcb_generate_id(Conn);
  // Property changes carry the server time and drive INCR transfers.
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // A 1x1 input-only window under the first screen's root, not mapped here, which owns selections,
  // receives converted properties and yields timestamps.
  xcb_create_window(Conn, XCB_COPY_FROM_PARENT, Win, screen->root, -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
}

TXcbClient::TXcbClient(xcb_connection_t* borrowed)
    : Conn(borrowed), Borrowed(true), ResourceMask(xcb_get_setup(borrowed)->resource_id_mask) {}

TXcbClient::~TXcbClient() {
  if (!Borrowed) xcb_disconnect(Conn);
}

bool TXcbClient::Connected() const { return xcb_connection_has_error(Conn) == 0; }

// Each name is a server round trip only once: a read asks for the target
// names both to find them among the owner's and to convert them.
xcb_atom_t TXcbClient::Atom(std::string_view name) {
  if (const auto known = Atoms.find(name); known != Atoms.end()) return known->second;
  auto reply = Owned(xcb_intern_atom_reply(
      Conn, xcb_intern_atom(Conn, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  if (!reply) return XCB_ATOM_NONE;
  Atoms.emplace(name, reply->atom);
  return reply->atom;
}

xcb_timestamp_t TXcbClient::Timestamp(std::optional<Clock::time_point> deadline) {
  // Appending nothing changes nothing but still reports the time.
  xcb_change_property(Conn, XCB_PROP_MODE_APPEND, Win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                      nullptr);
  xcb_flush(Conn);
  Event event = WaitForEvent(
      [this](const xcb_generic_event_t& e) {
        if (EventType(e) != XCB_PROPERTY_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == Win && notify.atom == XCB_ATOM_WM_NAME;
      },
      deadline);
  return event ? reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time
               : xcb_timestamp_t{XCB_CURRENT_TIME};
}

xcb_window_t TXcbClient::SelectionOwner(xcb_atom_t selection) {
  auto reply =
      Owned(xcb_get_selection_owner_reply(Conn, xcb_get_selection_owner(Conn, selection), nullptr));
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

bool TXcbClient::SameClient(xcb_window_t a, xcb_window_t b) const {
  // Windows of one connection differ only in the masked bits. With mask 0x1fffff, 0x2600005 and
  // 0x2600a31 both reduce to 0x2600000 and count as one client.
  return a != XCB_WINDOW_NONE && b != XCB_WINDOW_NONE && (a & ~ResourceMask) == (b & ~ResourceMask);
}

void TXcbClient::Sync() {
  // Any request with a reply would do: its reply comes only after every earlier request has been
  // processed.
  Owned(xcb_get_input_focus_reply(Conn, xcb_get_input_focus(Conn), nullptr));
}

TXcbClient::Event TXcbClient::WaitForEvent(
    const std::function<bool(const xcb_generic_event_t&)>& wanted,
    std::optional<Clock::time_point> deadline) {
  xcb_flush(Conn);
  for (;;) {
    // Queued events are checked before polling, because poll cannot see events that xcb has
    // already read off the socket.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(Conn)) {
      Event event(raw, &std::free);
      if (wanted(*event)) return event;
    }
    if (!Connected()) return Event(nullptr, &std::free);
    pollfd fd{xcb_get_file_descriptor(Conn), POLLIN, 0};
    // A ready socket loops back so xcb_poll_for_event reads the new data; an error or the deadline
    // ends the wait with null.
    if (PollUntil({&fd, 1}, deadline) <= 0) return Event(nullptr, &std::free);
  }
}

std::optional<TXcbClient::Property> TXcbClient::TakeProperty(xcb_atom_t property,
                                                             std::size_t offset,
                                                             std::size_t maxBytes) {
  // The server counts in 4-byte units, so maxBytes rounds down: 10 bytes asks for 2 units.
  const auto units = static_cast<uint32_t>(std::min<std::size_t>(maxBytes / 4, UINT32_MAX));
  // With delete set, the server removes the property once this read leaves no bytes after it.
  auto reply = Owned(
      xcb_get_property_reply(Conn,
                             xcb_get_property(Conn, 1, Win, property, XCB_GET_PROPERTY_TYPE_ANY,
                                              static_cast<uint32_t>(offset / 4), units),
                             nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  Property result;
  result.Type = reply->type;
  result.Format = reply->format;
  result.Bytes =
      std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  result.Left = reply->bytes_after;
  // The reply moves into the result, so Bytes, which points into it, stays valid for as long as
  // the Property lives.
  result.Reply.reset(reply.release());
  return result;
}

TXcbClient::Event TXcbClient::NextEvent() { return Event(xcb_poll_for_event(Conn), &std::free); }
