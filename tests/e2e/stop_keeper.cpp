// Preloaded into markquill by the hand-over tests (LD_PRELOAD), and so into
// the keeper it starts: stops the keeper as it starts, before it reads the
// text, as a SIGSTOP at the worst moment would.
#include <signal.h>

#include <cstring>

#include "keeper_protocol.h"

namespace {

// glibc hands a preloaded library's constructors the program's arguments.
__attribute__((constructor)) void StopTheKeeper(int argc, char** argv, char**) {
  if (argc == 1 && std::strcmp(argv[0], KeeperName) == 0) raise(SIGSTOP);
}

}  // namespace
