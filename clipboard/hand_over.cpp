#include "hand_over.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "keeper_protocol.h"
#include "x11_selection.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The whole hand-over, sending the text included: taking the clipboard is a
// few server round trips, so this only guards against a keeper that got
// stuck or stopped, which would otherwise keep markquill from ending.
constexpr std::chrono::milliseconds HandOverTimeout{5000};

// Sends all of `bytes`, waiting for room in the socket's buffer no later
// than the deadline: a keeper that does not read must not keep markquill
// from ending. False when the keeper has gone or the deadline passed first.
bool SendWithin(int socket, std::string_view bytes, Clock::time_point deadline) {
  pollfd fd{socket, POLLOUT, 0};
  while (!bytes.empty()) {
    const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN || PollUntil({&fd, 1}, deadline) <= 0) return false;
  }
  return true;
}

// This program's file. /proc/self/exe itself would name the interpreter
// when one runs us, as valgrind does; it stays the fallback for a file
// replaced since we started.
std::string OwnExecutable() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "/proc/self/exe";
  return std::string(path, static_cast<std::size_t>(length));
}

bool IsPipe(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Our environment with DISPLAY naming the display to keep the text on,
// which a -display argument may have chosen over DISPLAY's; none when empty.
std::vector<std::string> KeeperEnvironment(const std::string& display) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "DISPLAY=", 8) != 0) environment.emplace_back(*variable);
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  return environment;
}

// The keeper starts in our folder, so that what the X connection resolves
// against it (a relative XAUTHORITY) reaches the display as it did for us;
// once connected it leaves for the root.
std::optional<pid_t> SpawnKeeper(int socket, const std::string& display, std::string& failure) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, socket, 0);
  // Inherited output pipes would keep whoever started us waiting for the
  // keeper's end as well. A terminal, a file or the journal's socket does
  // not, and takes the keeper's warnings.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (IsPipe(2)) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own, so that closing the terminal we ran in leaves it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char name[sizeof KeeperName];
  std::memcpy(name, KeeperName, sizeof KeeperName);
  char* argv[] = {name, nullptr};
  std::vector<std::string> environment = KeeperEnvironment(display);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawn(&pid, OwnExecutable().c_str(), &actions, &attributes, argv, envp.data());
  if (error != 0)
    error = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    failure = std::string("no keeper started (") + std::strerror(error) + ")";
    return std::nullopt;
  }
  return pid;
}

// The keeper's answer: what it sends until it closes its end of the socket,
// as it does at once after answering. Empty when it ended without one;
// nullopt when the deadline passed first. The signals that end markquill may
// come again meanwhile: each wait resumes with what is left of the deadline.
std::optional<std::string> ReadKeeperAnswer(int socket, Clock::time_point deadline) {
  std::string answer;
  pollfd fd{socket, POLLIN, 0};
  for (;;) {
    const int ready = PollUntil({&fd, 1}, deadline);
    if (ready == 0) return std::nullopt;
    if (ready < 0) return answer;
    char bytes[256];
    const ssize_t got = read(socket, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return answer;
    answer.append(bytes, static_cast<std::size_t>(got));
  }
}

// A text of the server's, on one line, after the step it explains.
std::string Because(std::string reason) {
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason.empty() ? reason : " (" + reason + ")";
}

// Waits for the keeper's answer until the deadline; a keeper that does not
// keep the text ends at once, or is killed, and is reaped here. Returns the
// step that failed.
std::optional<std::string> AwaitKeeper(pid_t pid, int socket, const std::string& display,
                                       Clock::time_point deadline) {
  const std::optional<std::string> answer = ReadKeeperAnswer(socket, deadline);
  const auto code =
      answer && !answer->empty() ? std::optional(TKeeperAnswer{answer->front()}) : std::nullopt;
  std::optional<std::string> failure;
  if (!code) {
    kill(pid, SIGKILL);
    failure = answer ? "the keeper ended before taking it"
                     : "the keeper did not answer within " +
                           std::to_string(HandOverTimeout.count() / 1000) + " s";
  } else if (code == TKeeperAnswer::NoDisplay) {
    failure = "the keeper could not open the display " + display + Because(answer->substr(1));
  } else if (code == TKeeperAnswer::Failed) {
    failure = "the keeper could not take the clipboard";
  } else if (code == TKeeperAnswer::Nowhere) {
    failure =
        "the keeper found no clipboard to keep it on (no X display, and the compositor "
        "offers no data-control)";
  }
  if (code != TKeeperAnswer::Keeps)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  return failure;
}

}  // namespace

std::optional<std::string> KeepClipboardText(std::string_view text, const std::string& display,
                                             xcb_window_t x11Owner) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
    return std::string("no keeper started (") + std::strerror(errno) + ")";
  std::string failure;
  const std::optional<pid_t> pid = SpawnKeeper(sockets[1], display, failure);
  close(sockets[1]);
  if (pid) {
    const Clock::time_point deadline = Clock::now() + HandOverTimeout;
    const THandOver handOver{x11Owner, static_cast<uint64_t>(text.size())};
    if (SendWithin(sockets[0], {reinterpret_cast<const char*>(&handOver), sizeof handOver},
                   deadline) &&
        SendWithin(sockets[0], text, deadline))
      shutdown(sockets[0], SHUT_WR);
    if (std::optional<std::string> lost = AwaitKeeper(*pid, sockets[0], display, deadline))
      failure = std::move(*lost);
  }
  close(sockets[0]);
  if (failure.empty()) return std::nullopt;
  return failure;
}
