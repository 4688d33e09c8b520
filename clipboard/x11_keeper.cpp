#include "x11_keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_log.h"
#include "x11_keeper_protocol.h"
#include "x11_selection.h"
#include "xcb_client.h"

namespace {

using Clock = TXcbClient::Clock;

// The text goes out in pieces of at most this size, by INCR, so that the
// server never holds more than one piece per requestor.
constexpr std::size_t MaxPiece = 256 << 10;

// Once another program has taken the clipboard, the transfers begun before
// are finished. A requestor that asks for no piece for this long has stopped
// reading, and would otherwise keep the keeper, and the text, for good.
constexpr std::chrono::milliseconds StalledTransfer{5000};

bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

class TKeeper {
 public:
  TKeeper(TXcbClient& x, std::string text)
      : X(x),
        Utf8(std::move(text)),
        Clipboard(x.Atom("CLIPBOARD")),
        Targets(x.Atom("TARGETS")),
        TimestampTarget(x.Atom("TIMESTAMP")),
        Incr(x.Atom("INCR")),
        TextTargetAtoms(TextTargetsOn(x)),
        Piece(std::min(MaxPiece, x.MaxPropertyBytes())) {}

  // Takes the clipboard from Qt's connection, at once as seen by others:
  // unless a clipboard manager runs, which Qt hands the text to, or another
  // program has taken the clipboard in the meantime. Returns the answer for
  // markquill.
  TKeeperAnswer TakeOver(xcb_window_t qtClient) {
    xcb_connection_t* c = X.Connection();
    const xcb_atom_t manager = X.Atom("CLIPBOARD_MANAGER");
    Since = X.Timestamp();
    xcb_grab_server(c);
    const bool take = X.SelectionOwner(manager) == XCB_WINDOW_NONE &&
                      X.SameClient(X.SelectionOwner(Clipboard), qtClient);
    if (take) xcb_set_selection_owner(c, X.Window(), Clipboard, Since);
    xcb_ungrab_server(c);
    if (!take) return TKeeperAnswer::NotNeeded;
    return X.SelectionOwner(Clipboard) == X.Window() ? TKeeperAnswer::Keeps : TKeeperAnswer::Failed;
  }

  // Serves until another program takes the clipboard and the transfers begun
  // by then are done, or the X server goes, or a signal comes on
  // `signalFd` (a signalfd).
  void Serve(int signalFd) {
    bool owner = true;
    Clock::time_point lastPiece;
    for (;;) {
      if (!owner && Transfers.empty()) {
        // The X server drops what a client sent just before it left: here
        // the empty piece that ends the last transfer.
        X.Sync();
        return;
      }
      std::optional<Clock::time_point> deadline;
      if (!owner) deadline = lastPiece + StalledTransfer;
      TXcbClient::Event event =
          X.WaitForEvent([](const xcb_generic_event_t&) { return true; }, deadline);
      if (!event) {
        if (!X.Connected()) {
          qCWarning(ClipboardLog,
                    "clipboard keeper: the X server went away; the kept text too (%zu "
                    "transfers unfinished)",
                    Transfers.size());
        } else if (X.Woken()) {
          signalfd_siginfo received{};
          if (read(signalFd, &received, sizeof received) != sizeof received) received.ssi_signo = 0;
          // Ended while idle is the usual end of a session: nothing lost
          // that anyone had asked for.
          if (!Transfers.empty())
            qCWarning(ClipboardLog,
                      "clipboard keeper: ended by signal %u (%s) with %zu transfers unfinished",
                      received.ssi_signo, strsignal(static_cast<int>(received.ssi_signo)),
                      Transfers.size());
        } else {
          qCWarning(ClipboardLog,
                    "clipboard keeper: %zu transfers left unfinished after another program took "
                    "the clipboard; no piece asked for in %lld ms",
                    Transfers.size(), static_cast<long long>(StalledTransfer.count()));
        }
        return;
      }
      switch (EventType(*event)) {
        case XCB_SELECTION_CLEAR:
          owner = false;
          lastPiece = Clock::now();
          break;
        case XCB_SELECTION_REQUEST:
          AnswerRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()), owner);
          break;
        case XCB_PROPERTY_NOTIFY:
          if (Continue(*reinterpret_cast<xcb_property_notify_event_t*>(event.get())))
            lastPiece = Clock::now();
          break;
        case XCB_DESTROY_NOTIFY:
          Forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window);
          break;
      }
    }
  }

 private:
  struct TTransfer {
    xcb_window_t Requestor;
    xcb_atom_t Property;
    xcb_atom_t Type;
    const std::string* Data;
    std::size_t Offset;
  };

  using TTextTargetAtoms = std::array<xcb_atom_t, TextTargets.size()>;

  static TTextTargetAtoms TextTargetsOn(TXcbClient& x) {
    TTextTargetAtoms atoms{};
    std::transform(TextTargets.begin(), TextTargets.end(), atoms.begin(),
                   [&x](const TTextTarget& target) { return x.Atom(target.Name); });
    return atoms;
  }

  // Refuses every request once the clipboard is no longer ours.
  void AnswerRequest(const xcb_selection_request_event_t& request, bool owner) {
    // An obsolete requestor names no property; ICCCM says to use the target.
    const xcb_atom_t property =
        request.property != XCB_ATOM_NONE ? request.property : request.target;
    const bool written = owner && WriteTarget(request.requestor, property, request.target);
    SendSelectionNotify(X.Connection(), request, written ? property : xcb_atom_t{XCB_ATOM_NONE});
  }

  // Writes what `target` asks for into the requestor's property; false for a
  // target not offered.
  bool WriteTarget(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    if (target == Targets) {
      std::vector<xcb_atom_t> offered{Targets, TimestampTarget};
      offered.insert(offered.end(), TextTargetAtoms.begin(), TextTargetAtoms.end());
      xcb_change_property(X.Connection(), XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                          32, static_cast<uint32_t>(offered.size()), offered.data());
      return true;
    }
    if (target == TimestampTarget) {
      xcb_change_property(X.Connection(), XCB_PROP_MODE_REPLACE, requestor, property,
                          XCB_ATOM_INTEGER, 32, 1, &Since);
      return true;
    }
    const auto text = std::find(TextTargetAtoms.begin(), TextTargetAtoms.end(), target);
    if (text == TextTargetAtoms.end()) return false;
    if (TextTargets[static_cast<std::size_t>(text - TextTargetAtoms.begin())].Latin1) {
      // STRING is Latin-1 (ICCCM): a character outside it becomes '?', as
      // Qt serves it.
      if (!Latin1)
        Latin1 = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()))
                     .toLatin1()
                     .toStdString();
      Send(requestor, property, XCB_ATOM_STRING, *Latin1);
    } else {
      Send(requestor, property, target, Utf8);
    }
    return true;
  }

  void Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const std::string& data) {
    xcb_connection_t* c = X.Connection();
    if (data.size() <= Piece) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<uint32_t>(data.size()), data.data());
      return;
    }
    // INCR: each time the requestor deletes the property, the next piece.
    Forget(requestor, property);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
    const auto size = static_cast<uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, Incr, 32, 1, &size);
    Transfers.push_back({requestor, property, type, &data, 0});
  }

  // Sends the next piece when a requestor has taken the last one; tells
  // whether it did.
  bool Continue(const xcb_property_notify_event_t& event) {
    if (event.state != XCB_PROPERTY_DELETE) return false;
    auto transfer = std::find_if(Transfers.begin(), Transfers.end(), [&](const TTransfer& t) {
      return t.Requestor == event.window && t.Property == event.atom;
    });
    if (transfer == Transfers.end()) return false;
    const std::size_t size = std::min(Piece, transfer->Data->size() - transfer->Offset);
    xcb_change_property(X.Connection(), XCB_PROP_MODE_REPLACE, transfer->Requestor,
                        transfer->Property, transfer->Type, 8, static_cast<uint32_t>(size),
                        transfer->Data->data() + transfer->Offset);
    transfer->Offset += size;
    // The empty piece just written ends the transfer.
    if (size == 0) {
      const xcb_window_t requestor = transfer->Requestor;
      Transfers.erase(transfer);
      StopWatching(requestor);
    }
    xcb_flush(X.Connection());
    return true;
  }

  void Forget(xcb_window_t requestor, std::optional<xcb_atom_t> property = std::nullopt) {
    std::erase_if(Transfers, [&](const TTransfer& t) {
      return t.Requestor == requestor && (!property || t.Property == *property);
    });
  }

  void StopWatching(xcb_window_t requestor) {
    const bool busy = std::any_of(Transfers.begin(), Transfers.end(),
                                  [&](const TTransfer& t) { return t.Requestor == requestor; });
    if (busy) return;
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(X.Connection(), requestor, XCB_CW_EVENT_MASK, &none);
  }

  TXcbClient& X;
  const std::string Utf8;
  std::optional<std::string> Latin1;
  const xcb_atom_t Clipboard;
  const xcb_atom_t Targets;
  const xcb_atom_t TimestampTarget;
  const xcb_atom_t Incr;
  // TextTargets' atoms, in its order.
  const TTextTargetAtoms TextTargetAtoms;
  const std::size_t Piece;
  xcb_timestamp_t Since = XCB_CURRENT_TIME;
  std::vector<TTransfer> Transfers;
};

// What a function writes to stderr: libxcb writes there the reason a server
// gives for refusing a connection.
std::string CaughtStderr(const std::function<void()>& run) {
  int caught[2];
  if (pipe2(caught, O_CLOEXEC | O_NONBLOCK) != 0) {
    run();
    return {};
  }
  const int stderrCopy = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (stderrCopy >= 0) dup2(caught[1], 2);
  run();
  std::string text;
  if (stderrCopy >= 0) {
    dup2(stderrCopy, 2);
    close(stderrCopy);
    char bytes[512];
    const ssize_t got = read(caught[0], bytes, sizeof bytes);
    if (got > 0) text.assign(bytes, static_cast<std::size_t>(got));
  }
  close(caught[0]);
  close(caught[1]);
  return text;
}

// The answer, and after it why, for markquill's one line.
void TellMarkquill(TKeeperAnswer answer, const std::string& why = {}) {
  const std::string message = static_cast<char>(answer) + why;
  // Short enough for the socket's buffer, which markquill empties.
  [[maybe_unused]] const ssize_t sent = send(0, message.data(), message.size(), MSG_NOSIGNAL);
  // markquill goes on ending once it has the answer; nothing else comes.
  const int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  if (null > 0) close(null);
}

}  // namespace

bool IsClipboardKeeper(int argc, char** argv) {
  return argc == 1 && std::strcmp(argv[0], KeeperName) == 0;
}

int RunClipboardKeeper() {
  // A session's end asks us to go by SIGTERM; a transfer cut short by it is
  // logged. A log reader that went away (a pipe or socket on stderr) is no
  // reason to drop the text.
  sigset_t endingSignals;
  sigemptyset(&endingSignals);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endingSignals, number);
  sigprocmask(SIG_BLOCK, &endingSignals, nullptr);
  const int signalFd = signalfd(-1, &endingSignals, SFD_CLOEXEC);
  if (signalFd < 0) sigprocmask(SIG_UNBLOCK, &endingSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  THandOver handOver{};
  if (!ReadAll(0, reinterpret_cast<char*>(&handOver), sizeof handOver)) return 0;
  std::string text(handOver.Size, '\0');
  if (!ReadAll(0, text.data(), text.size())) return 0;
  std::optional<TXcbClient> x;
  // markquill named the display in DISPLAY.
  const std::string refusal = CaughtStderr([&x] { x.emplace(nullptr); });
  // The folder we were started from stays free to be unmounted.
  [[maybe_unused]] const int moved = chdir("/");
  if (!x->Connected()) {
    TellMarkquill(TKeeperAnswer::NoDisplay, refusal);
    return 0;
  }
  TKeeper keeper(*x, std::move(text));
  const TKeeperAnswer answer = keeper.TakeOver(static_cast<xcb_window_t>(handOver.QtClient));
  TellMarkquill(answer);
  if (answer != TKeeperAnswer::Keeps) return 0;
  // Only now: taking the clipboard is a few round trips, and a signal
  // during them then ends the keeper as soon as it serves.
  x->WakeOn(signalFd);
  keeper.Serve(signalFd);
  return 0;
}
