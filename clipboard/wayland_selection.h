#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;

// The Wayland clipboard as the keeper serves it: through the compositor's
// data-control protocol, which sets the selection without a surface or the
// keyboard focus that the core protocol asks of a program.
class TWaylandSelection {
 public:
  // Connects to WAYLAND_DISPLAY's compositor; null when there is none, or it
  // offers no data-control (GNOME's mutter does not).
  static std::unique_ptr<TWaylandSelection> Connect();
  ~TWaylandSelection();
  TWaylandSelection(const TWaylandSelection&) = delete;
  TWaylandSelection& operator=(const TWaylandSelection&) = delete;

  // Makes `text` the selection; false when the compositor did not take it.
  bool Offer(std::shared_ptr<const std::string> text);

  using Clock = std::chrono::steady_clock;

  // Adds the descriptors to wait on: the connection's, the check's, then
  // each transfer's whose reader has not taken all yet.
  void AddPollFds(std::vector<pollfd>& fds);
  // Handles what `ready`, polled as AddPollFds added them, says; false once
  // the connection broke.
  bool Handle(const pollfd* ready);

  enum class THolding {
    // Our own offer is the selection.
    Ours,
    // Another offer is, and is being read to compare with ours.
    Checking,
    // Another offer is, with our text: KWin makes an X11 text, the keeper's
    // too, the Wayland selection through a source of its own.
    OursThroughX11,
    // Another offer is, with another text, or none is.
    Other,
  };
  THolding Holding() const;
  // When a check that has not ended counts as another text.
  std::optional<Clock::time_point> CheckDeadline() const;
  // Ends a check past its deadline.
  void Expire(Clock::time_point now);
  std::size_t Transfers() const { return Readers.size(); }

 private:
  TWaylandSelection() = default;
  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
  static void OnSend(void* data, zwlr_data_control_source_v1* source, const char* type, int32_t fd);
  static void OnCancelled(void* data, zwlr_data_control_source_v1* source);
  static void OnSelection(void* data, zwlr_data_control_device_v1* device,
                          zwlr_data_control_offer_v1* offer);
  void WriteTo(std::size_t reader);
  void StartCheck();
  void ReadCheck();
  void EndCheck(THolding result);

  struct TReader {
    int Fd;
    std::size_t Offset;
  };

  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_seat* Seat = nullptr;
  zwlr_data_control_manager_v1* Manager = nullptr;
  zwlr_data_control_device_v1* Device = nullptr;
  zwlr_data_control_source_v1* Source = nullptr;
  std::shared_ptr<const std::string> Text;
  bool Superseded = false;
  // The compositor's offer of the current selection, counted: ours is the
  // one current when Offer returned.
  zwlr_data_control_offer_v1* Selection = nullptr;
  std::uint64_t SelectionNumber = 0;
  std::uint64_t OwnNumber = 0;
  // Once ours is replaced: the selection being read, or read, and how far.
  std::uint64_t CheckedNumber = 0;
  int CheckFd = -1;
  std::string CheckRead;
  Clock::time_point CheckEnds;
  std::optional<THolding> CheckResult;
  std::vector<TReader> Readers;
};
