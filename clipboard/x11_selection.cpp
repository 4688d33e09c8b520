/*
 * Low-level X11 helpers shared by the clipboard owner and reader: the size limit for one property
 * write, the SelectionNotify reply that ends every selection request, and a poll loop that keeps
 * an absolute deadline across signals.
 */
#include "x11_selection.h"

#include <algorithm>
#include <cerrno>
#include <climits>

std::size_t MaxPropertyBytes(xcb_connection_t* connection) {
  // The request length counts 4-byte units; ChangeProperty's header takes 24
  // bytes of it, 28 when the length needs BIG-REQUESTS.
  return std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 28;
}

void SendSelectionNotify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                         xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  // With propagation off and an empty event mask, the server delivers the event to the client that
  // created the requestor window.
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notify));
  xcb_flush(connection);
}

int PollUntil(std::span<pollfd> fds,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      // Rounding up matters: 0.3 ms left becomes a 1 ms timeout rather than 0, which would return
      // at once without waiting.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return 0;
      timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}
