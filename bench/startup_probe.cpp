// Start-up of a whole process, from exec to its main window being mapped on
// the X server of DISPLAY, against a yardstick program measured the same way
// in interleaved rounds. Also the peak resident memory once the window shows.
// A second yardstick, when given, is measured alongside for information.
//
//   startup_probe [--rounds N] [--warmups N] [--settle-ms N]
//                 [--time-budget R] [--memory-budget R] PROGRAM YARDSTICK [YARDSTICK2]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "result_line.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct TRun {
  double MapMs = 0;
  double PeakRssMiB = 0;
};

struct TOptions {
  int Rounds = 15;
  int Warmups = 2;
  int SettleMs = 300;
  double TimeBudget = 1.05;
  double MemoryBudget = 1.05;
  // The program, the yardstick its budgets are checked against, and maybe a
  // yardstick for information.
  std::vector<std::string> Programs;
};

template <typename T>
using TReply = std::unique_ptr<T, decltype(&std::free)>;

class TMapWatcher {
 public:
  TMapWatcher() {
    Connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(Connection)) throw std::runtime_error("cannot open DISPLAY");
    Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
    // Every window mapped as a child of the root, that is every top-level
    // window when no window manager reparents them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom) throw std::runtime_error("cannot intern _NET_WM_PID");
    PidAtom = atom->atom;
    xcb_flush(Connection);
  }
  ~TMapWatcher() { xcb_disconnect(Connection); }

  void DropPendingEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) std::free(event);
  }

  // Waits for a top-level window of `pid` to be mapped and returns when that
  // was seen; the owner is checked after the time is taken.
  Clock::time_point WaitForMap(pid_t pid, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
        const auto seen = Clock::now();
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        xcb_window_t window = 0;
        if (mapped) {
          const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
          if (!map->override_redirect) window = map->window;
        }
        std::free(event);
        if (window && WindowPid(window) == pid) return seen;
      }
      if (xcb_connection_has_error(Connection)) throw std::runtime_error("X connection lost");
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid)
        throw std::runtime_error("the program ended before it mapped a window");
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) throw std::runtime_error("no window was mapped in time");
      pollfd fd{xcb_get_file_descriptor(Connection), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 50)));
    }
  }

 private:
  pid_t WindowPid(xcb_window_t window) {
    TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            Connection, xcb_get_property(Connection, 0, window, PidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) return 0;
    return static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply.get())));
  }

  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  xcb_atom_t PidAtom = 0;
};

double PeakRssMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  throw std::runtime_error("no VmHWM for the program");
}

TRun Measure(TMapWatcher& watcher, const std::string& program, int settleMs) {
  watcher.DropPendingEvents();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot start " + program);
  TRun run;
  try {
    const auto mapped = watcher.WaitForMap(pid, 20000);
    run.MapMs = std::chrono::duration<double, std::milli>(mapped - start).count();
    // The first paint follows the map; its memory counts too.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    run.PeakRssMiB = PeakRssMiB(pid);
  } catch (...) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return run;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--rounds")
      o.Rounds = std::stoi(next());
    else if (arg == "--warmups")
      o.Warmups = std::stoi(next());
    else if (arg == "--settle-ms")
      o.SettleMs = std::stoi(next());
    else if (arg == "--time-budget")
      o.TimeBudget = std::stod(next());
    else if (arg == "--memory-budget")
      o.MemoryBudget = std::stod(next());
    else
      o.Programs.push_back(arg);
  }
  if (o.Programs.size() != 2 && o.Programs.size() != 3)
    throw std::runtime_error("usage: startup_probe [options] PROGRAM YARDSTICK [YARDSTICK2]");
  return o;
}

void PrintSeries(const char* name, const std::vector<double>& values, const char* unit) {
  std::printf("  %-24s median %7.1f %s   p25-p75 %6.1f-%-6.1f  min-max %6.1f-%.1f\n", name,
              Median(values), unit, Quantile(values, 0.25), Quantile(values, 0.75),
              Quantile(values, 0), Quantile(values, 1));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const TOptions o = ParseOptions(argc, argv);
    const std::size_t count = o.Programs.size();
    TMapWatcher watcher;
    for (int i = 0; i < o.Warmups; ++i)
      for (const std::string& program : o.Programs) Measure(watcher, program, o.SettleMs);
    std::vector<std::vector<double>> mapMs(count), rssMiB(count);
    for (int round = 0; round < o.Rounds; ++round) {
      // Who goes first rotates, which cancels what a run leaves to the next.
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t which = (k + static_cast<std::size_t>(round)) % count;
        const TRun run = Measure(watcher, o.Programs[which], o.SettleMs);
        mapMs[which].push_back(run.MapMs);
        rssMiB[which].push_back(run.PeakRssMiB);
      }
    }

    std::vector<std::string> names;
    for (const std::string& program : o.Programs)
      names.push_back(program.substr(program.find_last_of('/') + 1));
    std::printf("start-up, exec to main window mapped: %d rounds in turns after %d warm-ups\n",
                o.Rounds, o.Warmups);
    for (std::size_t k = 0; k < count; ++k) PrintSeries(names[k].c_str(), mapMs[k], "ms ");
    std::printf("peak resident memory (VmHWM) %d ms after the map:\n", o.SettleMs);
    for (std::size_t k = 0; k < count; ++k) PrintSeries(names[k].c_str(), rssMiB[k], "MiB");

    bool met = true;
    for (std::size_t k = 1; k < count; ++k) {
      const bool checked = k == 1;
      const std::string against = checked ? "" : ", against " + names[k];
      const double timeRatio = Median(Ratios(mapMs[0], mapMs[k]));
      const double rssRatio = Median(Ratios(rssMiB[0], rssMiB[k]));
      std::printf(
          "  per-round ratios to %s: time median %.3f p25-p75 %.3f-%.3f, "
          "memory median %.3f\n",
          names[k].c_str(), timeRatio, Quantile(Ratios(mapMs[0], mapMs[k]), 0.25),
          Quantile(Ratios(mapMs[0], mapMs[k]), 0.75), rssRatio);
      PrintResult({"start-up: exec to window mapped" + against, Format("%.1f ms", Median(mapMs[0])),
                   Format("%.1f ms", Median(mapMs[k])), Format("x%.2f", timeRatio),
                   checked ? Format("<= x%.2f", o.TimeBudget) : "-",
                   !checked || timeRatio <= o.TimeBudget});
      PrintResult({"start-up: peak RSS" + against, Format("%.1f MiB", Median(rssMiB[0])),
                   Format("%.1f MiB", Median(rssMiB[k])), Format("x%.2f", rssRatio),
                   checked ? Format("<= x%.2f", o.MemoryBudget) : "-",
                   !checked || rssRatio <= o.MemoryBudget});
      if (checked) met = timeRatio <= o.TimeBudget && rssRatio <= o.MemoryBudget;
    }
    return met ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_probe: %s\n", e.what());
    return 2;
  }
}
