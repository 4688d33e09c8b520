#pragma once

#include <cstdint>

// What markquill and the keeper it starts agree on. The keeper is this same
// program started under KeeperName, the socket as its standard input.
// markquill sends a THandOver, then the text's UTF-8 bytes, and shuts its
// writing side; the keeper reads them all before it connects to the display,
// then sends one TKeeperAnswer, after KeeperAnswer::NoDisplay the server's
// reason, and closes its end.

inline constexpr char KeeperName[] = "markquill-clipboard-keeper";

struct THandOver {
  // Any resource id of Qt's connection: the keeper takes the clipboard only
  // while that connection owns it.
  uint64_t QtClient;
  // Of the text that follows.
  uint64_t Size;
};

enum class TKeeperAnswer : char {
  // It owns the clipboard and serves the text.
  Keeps = 'k',
  // Nothing to keep: a clipboard manager runs, or another program has taken
  // the clipboard.
  NotNeeded = 'n',
  // It could not open the display.
  NoDisplay = 'd',
  // It could not take the clipboard.
  Failed = 'f',
};
