#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <string_view>

// The clipboard's text lives in the program that put it there, on X11 and on
// Wayland alike, so it would end with this program. A small keeper process
// (keeper.h) serves the last text after the end instead, until other
// programs have taken the clipboard, as xclip and wl-copy do; clipboard
// managers read it from the keeper as from any owner. Started by exec, not by
// a plain fork, so that it does not carry the whole program's memory along.

// Hands `text`, our clipboard's, to a keeper: on the X display `display`
// (none when empty) while `x11Owner`'s connection, of which it is any
// resource id, owns the X11 clipboard, or, with XCB_WINDOW_NONE for a
// program that ran natively on Wayland, outright; and on Wayland through the
// compositor's data-control protocol where it offers one. Returns once the
// keeper serves it, so the text is never without an owner, within a
// deadline that sending the text counts against. Call after the event loop
// has ended. Returns the step that failed when the text ends with this
// program.
std::optional<std::string> KeepClipboardText(std::string_view text, const std::string& display,
                                             xcb_window_t x11Owner);
