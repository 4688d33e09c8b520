#pragma once

#include <cstdint>

// What markquill and the keeper it starts agree on. The keeper is this same
// program started under KeeperName, the socket as its standard input.
// markquill sends a THandOver, then the text's UTF-8 bytes, and shuts its
// writing side; the keeper reads them all before it connects to anything,
// then sends one TKeeperAnswer, after KeeperAnswer::NoDisplay the server's
// reason, and closes its end.

inline constexpr char KeeperName[] = "markquill-clipboard-keeper";

struct THandOver {
  // Any resource id of the X11 connection that serves the text: the keeper
  // takes the X11 clipboard only while that connection owns it. Zero when
  // markquill ran natively on Wayland: the keeper then takes the X11
  // clipboard outright, where the compositor offers it no other way.
  uint64_t X11Owner;
  // Of the text that follows.
  uint64_t Size;
};

enum class TKeeperAnswer : char {
  // It serves the text.
  Keeps = 'k',
  // Nothing to keep: another program has taken the clipboard.
  NotNeeded = 'n',
  // It could not open the X display.
  NoDisplay = 'd',
  // It could not take the X11 clipboard.
  Failed = 'f',
  // Natively on Wayland: neither an X display nor the compositor's
  // data-control protocol to keep the text on.
  Nowhere = 'w',
};
