#include "quit_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

// The write end of the pipe the handler wakes the event loop by; a signal
// handler may do little more than write(2).
int WakeFd = -1;

void WakeEventLoop(int) {
  const int saved = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(WakeFd, &byte, 1);
  errno = saved;
}

}  // namespace

void QuitOnTerminationSignals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    qWarning("signals end markquill without keeping its text: no pipe (%s)", std::strerror(errno));
    return;
  }
  WakeFd = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [readEnd = ends[0]] {
    char bytes[16];
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = WakeEventLoop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction previous {};
    sigaction(number, nullptr, &previous);
    // nohup and the like ignore SIGHUP on purpose.
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  }
}
