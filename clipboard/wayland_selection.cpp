#include "wayland_selection.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wayland-data-control-client-protocol.h"

namespace {

// The names programs ask a UTF-8 text by, Wayland's and, as compositors pass
// them on to X11 programs, X11's.
constexpr const char* TextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"};

// A selection that has not passed its whole text on within this time is
// taken to hold another.
constexpr std::chrono::milliseconds CheckTime{5000};

}  // namespace

void TWaylandSelection::OnGlobal(void* data, wl_registry* registry, uint32_t name,
                                 const char* interface, uint32_t) {
  auto* self = static_cast<TWaylandSelection*>(data);
  // The first seat: a keeper has no window to tell its seat by.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->Seat)
    self->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
    self->Manager = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void TWaylandSelection::OnSend(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
  auto* self = static_cast<TWaylandSelection*>(data);
  // Never blocked by one reader: each takes what it can as it can.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  self->Readers.push_back({fd, 0});
  self->WriteTo(self->Readers.size() - 1);
}

void TWaylandSelection::OnCancelled(void* data, zwlr_data_control_source_v1*) {
  auto* self = static_cast<TWaylandSelection*>(data);
  self->Superseded = true;
  // Until the next selection is announced.
  self->CheckEnds = Clock::now() + CheckTime;
}

void TWaylandSelection::OnSelection(void* data, zwlr_data_control_device_v1*,
                                    zwlr_data_control_offer_v1* offer) {
  auto* self = static_cast<TWaylandSelection*>(data);
  if (self->Selection) zwlr_data_control_offer_v1_destroy(self->Selection);
  self->Selection = offer;
  ++self->SelectionNumber;
}

std::unique_ptr<TWaylandSelection> TWaylandSelection::Connect() {
  std::unique_ptr<TWaylandSelection> self(new TWaylandSelection);
  self->Display = wl_display_connect(nullptr);
  if (!self->Display) return nullptr;
  static const wl_registry_listener registryListener{&OnGlobal,
                                                     [](void*, wl_registry*, uint32_t) {}};
  self->Registry = wl_display_get_registry(self->Display);
  wl_registry_add_listener(self->Registry, &registryListener, self.get());
  if (wl_display_roundtrip(self->Display) < 0 || !self->Seat || !self->Manager) return nullptr;
  self->Device = zwlr_data_control_manager_v1_get_data_device(self->Manager, self->Seat);
  // Each selection comes as a new offer, announced first; only the current
  // one is kept, to be let go of when the next comes.
  static const zwlr_data_control_device_v1_listener deviceListener{
      [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}, &OnSelection,
      [](void*, zwlr_data_control_device_v1*) {}};
  zwlr_data_control_device_v1_add_listener(self->Device, &deviceListener, self.get());
  return self;
}

TWaylandSelection::~TWaylandSelection() {
  for (const TReader& reader : Readers) close(reader.Fd);
  if (CheckFd >= 0) close(CheckFd);
  if (Selection) zwlr_data_control_offer_v1_destroy(Selection);
  if (Source) zwlr_data_control_source_v1_destroy(Source);
  if (Device) zwlr_data_control_device_v1_destroy(Device);
  if (Manager) zwlr_data_control_manager_v1_destroy(Manager);
  if (Seat) wl_seat_destroy(Seat);
  if (Registry) wl_registry_destroy(Registry);
  if (Display) wl_display_disconnect(Display);
}

bool TWaylandSelection::Offer(std::shared_ptr<const std::string> text) {
  Text = std::move(text);
  Source = zwlr_data_control_manager_v1_create_data_source(Manager);
  static const zwlr_data_control_source_v1_listener sourceListener{&OnSend, &OnCancelled};
  zwlr_data_control_source_v1_add_listener(Source, &sourceListener, this);
  for (const char* type : TextTypes) zwlr_data_control_source_v1_offer(Source, type);
  zwlr_data_control_device_v1_set_selection(Device, Source);
  if (wl_display_roundtrip(Display) < 0 || Superseded) return false;
  OwnNumber = SelectionNumber;
  return true;
}

TWaylandSelection::THolding TWaylandSelection::Holding() const {
  if (!Superseded) return THolding::Ours;
  if (CheckedNumber == SelectionNumber && CheckResult) return *CheckResult;
  return THolding::Checking;
}

std::optional<TWaylandSelection::Clock::time_point> TWaylandSelection::CheckDeadline() const {
  if (Holding() != THolding::Checking) return std::nullopt;
  return CheckEnds;
}

void TWaylandSelection::Expire(Clock::time_point now) {
  if (Holding() == THolding::Checking && now >= CheckEnds) {
    CheckedNumber = SelectionNumber;
    EndCheck(THolding::Other);
  }
}

// Reads the selection that replaced ours, as a paste would.
void TWaylandSelection::StartCheck() {
  if (CheckFd >= 0) close(CheckFd);
  CheckFd = -1;
  CheckRead.clear();
  CheckResult.reset();
  CheckedNumber = SelectionNumber;
  CheckEnds = Clock::now() + CheckTime;
  int pipeFds[2];
  if (!Selection || pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    EndCheck(THolding::Other);
    return;
  }
  zwlr_data_control_offer_v1_receive(Selection, TextTypes[0], pipeFds[1]);
  close(pipeFds[1]);
  CheckFd = pipeFds[0];
}

void TWaylandSelection::ReadCheck() {
  for (;;) {
    char bytes[65536];
    const ssize_t got = read(CheckFd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got <= 0) {
      EndCheck(got == 0 && CheckRead == *Text ? THolding::OursThroughX11 : THolding::Other);
      return;
    }
    CheckRead.append(bytes, static_cast<std::size_t>(got));
    if (CheckRead.size() > Text->size()) {
      EndCheck(THolding::Other);
      return;
    }
  }
}

void TWaylandSelection::EndCheck(THolding result) {
  if (CheckFd >= 0) close(CheckFd);
  CheckFd = -1;
  CheckRead.clear();
  CheckRead.shrink_to_fit();
  CheckResult = result;
}

void TWaylandSelection::AddPollFds(std::vector<pollfd>& fds) {
  // libwayland's protocol for a loop of the caller's: events already read
  // are handled before the wait, and the read itself follows it.
  while (wl_display_prepare_read(Display) != 0) wl_display_dispatch_pending(Display);
  wl_display_flush(Display);
  fds.push_back({wl_display_get_fd(Display), POLLIN, 0});
  if (CheckFd >= 0) fds.push_back({CheckFd, POLLIN, 0});
  for (const TReader& reader : Readers) fds.push_back({reader.Fd, POLLOUT, 0});
}

bool TWaylandSelection::Handle(const pollfd* ready) {
  // Nothing has opened or closed a descriptor since AddPollFds.
  const bool checkPolled = CheckFd >= 0;
  const pollfd* readers = ready + 1 + (checkPolled ? 1 : 0);
  for (std::size_t i = Readers.size(); i-- > 0;)
    if (readers[i].revents) WriteTo(i);
  if (checkPolled && ready[1].revents) ReadCheck();
  if (ready[0].revents & POLLIN) {
    if (wl_display_read_events(Display) < 0) return false;
  } else {
    wl_display_cancel_read(Display);
  }
  if (wl_display_dispatch_pending(Display) < 0) return false;
  if (Superseded && SelectionNumber != OwnNumber && CheckedNumber != SelectionNumber) StartCheck();
  return true;
}

// Writes what the reader takes now; closes its end once all is written, or
// once it has gone.
void TWaylandSelection::WriteTo(std::size_t index) {
  TReader& reader = Readers[index];
  while (reader.Offset < Text->size()) {
    const ssize_t written =
        write(reader.Fd, Text->data() + reader.Offset, Text->size() - reader.Offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) return;
    if (written <= 0) break;
    reader.Offset += static_cast<std::size_t>(written);
  }
  close(reader.Fd);
  Readers.erase(Readers.begin() + static_cast<std::ptrdiff_t>(index));
}
