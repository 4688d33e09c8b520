#include "keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_log.h"
#include "keeper_protocol.h"
#include "wayland_selection.h"
#include "x11_selection.h"
#include "x11_selection_owner.h"
#include "xcb_client.h"

namespace {

using Clock = TXcbClient::Clock;

// Once other programs have taken the clipboards, the transfers begun before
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

// The text, served on X11 and on Wayland's data-control, wherever it is still
// ours at the hand-over, until another program has taken the clipboard that
// counts (Wayland's where the text is there, else X11's) and the transfers
// begun by then are done.
class TKeeper {
 public:
  explicit TKeeper(std::string text) : Text(std::make_shared<const std::string>(std::move(text))) {}

  // Takes the clipboards: on X11 from `x11Owner`'s connection while it owns
  // it, or, without one (markquill ran natively on Wayland, and the text was
  // ours there), outright; on Wayland through data-control where the
  // compositor offers it and the text is ours there. `why` gets the X
  // server's reason for refusing us.
  TKeeperAnswer TakeOver(xcb_window_t x11Owner, std::string& why) {
    const bool native = x11Owner == XCB_WINDOW_NONE;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) Wayland = TWaylandSelection::Connect();
    std::optional<TX11SelectionOwner::TTaken> x11;
    if (!native || !qEnvironmentVariableIsEmpty("DISPLAY")) {
      // markquill named the display in DISPLAY.
      why = CaughtStderr([this] { X.emplace(std::getenv("DISPLAY")); });
      if (!X->Connected()) {
        X.reset();
        if (!native || !Wayland) return TKeeperAnswer::NoDisplay;
      } else {
        X11 = std::make_unique<TX11SelectionOwner>(*X);
        x11 = X11->Take(Text, native ? std::nullopt : std::optional(x11Owner));
      }
    }
    const bool x11Kept = x11 == TX11SelectionOwner::TTaken::Taken;
    // On Wayland too only where the text is still ours: a text taken on X11
    // since is on Wayland too, the compositor passing it on.
    if (Wayland && !((native || x11Kept) && Wayland->Offer(Text))) Wayland.reset();
    if (x11Kept || Wayland) return TKeeperAnswer::Keeps;
    if (x11 == TX11SelectionOwner::TTaken::NotOurs) return TKeeperAnswer::NotNeeded;
    if (x11 == TX11SelectionOwner::TTaken::Failed) return TKeeperAnswer::Failed;
    return TKeeperAnswer::Nowhere;
  }

  // Serves until the clipboard that counts is no longer ours and the
  // transfers begun by then are done, or a signal comes on `signalFd` (a
  // signalfd). A server that goes ends its side only.
  void Serve(int signalFd) {
    Clock::time_point lastProgress = Clock::now();
    for (;;) {
      // Events read during a round trip wait in xcb's queue, not the socket.
      if (X)
        while (TXcbClient::Event event = X->NextEvent()) X11->Handle(*event);
      if (Wayland) Wayland->Expire(Clock::now());
      const bool serving = Serving();
      if (!serving && Transfers() == 0) {
        // The X server drops what a client sent just before it left: here
        // the empty piece that ends the last transfer.
        if (X) X->Sync();
        return;
      }
      std::optional<Clock::time_point> deadline;
      if (!serving) deadline = lastProgress + StalledTransfer;
      if (Wayland && serving) deadline = Wayland->CheckDeadline();
      std::vector<pollfd> fds{{signalFd, POLLIN, 0}};
      if (X) {
        xcb_flush(X->Connection());
        fds.push_back({xcb_get_file_descriptor(X->Connection()), POLLIN, 0});
      }
      const std::size_t waylandFds = fds.size();
      if (Wayland) Wayland->AddPollFds(fds);
      const int ready = PollUntil(fds, deadline);
      if (Wayland && !Wayland->Handle(&fds[waylandFds])) Lost(Wayland, "the compositor");
      if (ready == 0 && serving) continue;
      if (ready == 0) {
        qCWarning(ClipboardLog,
                  "clipboard keeper: %zu transfers left unfinished after other programs took the "
                  "clipboard; no piece asked for in %lld ms",
                  Transfers(), static_cast<long long>(StalledTransfer.count()));
        return;
      }
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo received{};
        if (read(signalFd, &received, sizeof received) != sizeof received) received.ssi_signo = 0;
        // Ended while idle is the usual end of a session: nothing lost
        // that anyone had asked for.
        if (Transfers() > 0)
          qCWarning(ClipboardLog,
                    "clipboard keeper: ended by signal %u (%s) with %zu transfers unfinished",
                    received.ssi_signo, strsignal(static_cast<int>(received.ssi_signo)),
                    Transfers());
        return;
      }
      if (X && !X->Connected()) {
        X11.reset();
        Lost(X, "the X server");
      }
      lastProgress = Clock::now();
    }
  }

 private:
  // Whether the text is still the clipboard's. Where it is on Wayland too,
  // Wayland's clipboard is the one that counts: KWin passes a newer text on
  // to X11 programs only once an X11 window is active, and until then the
  // X11 clipboard stays ours.
  bool Serving() const {
    const bool x11 = X11 && X11->Owns();
    if (!Wayland) return x11;
    switch (Wayland->Holding()) {
      case TWaylandSelection::THolding::Ours:
      case TWaylandSelection::THolding::Checking:
        return true;
      case TWaylandSelection::THolding::OursThroughX11:
        return x11;
      case TWaylandSelection::THolding::Other:
        break;
    }
    return false;
  }

  std::size_t Transfers() const {
    return (X11 ? X11->Transfers() : 0) + (Wayland ? Wayland->Transfers() : 0);
  }

  // A server gone is the usual end of a session; only the transfers it cut
  // short are worth a word.
  template <typename T>
  void Lost(T& side, const char* server) {
    const std::size_t before = Transfers();
    side.reset();
    if (const std::size_t cut = before - Transfers(); cut > 0)
      qCWarning(ClipboardLog, "clipboard keeper: %s went away with %zu transfers unfinished",
                server, cut);
  }

  const std::shared_ptr<const std::string> Text;
  std::optional<TXcbClient> X;
  std::unique_ptr<TX11SelectionOwner> X11;
  std::unique_ptr<TWaylandSelection> Wayland;
};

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
  TKeeper keeper(std::move(text));
  std::string why;
  const TKeeperAnswer answer = keeper.TakeOver(static_cast<xcb_window_t>(handOver.X11Owner), why);
  // The folder we were started from stays free to be unmounted.
  [[maybe_unused]] const int moved = chdir("/");
  TellMarkquill(answer, answer == TKeeperAnswer::NoDisplay ? why : std::string());
  if (answer == TKeeperAnswer::Keeps) keeper.Serve(signalFd);
  return 0;
}
