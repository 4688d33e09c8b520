#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

// On X11 the clipboard's text lives in the program that put it there, so it
// would end with this program. A clipboard manager, when one runs, takes a
// copy as Qt hands it over on exit; without one a small keeper process
// (x11_keeper.h) serves the last text until another program takes the
// clipboard. Started by exec, not by a plain fork, so that it does not carry
// the whole program's memory along.

// Hands the clipboard's text to a keeper on `display` when Qt's connection,
// of which `qtClient` is any resource id, owns the X11 clipboard and no
// clipboard manager runs; returns once the keeper owns it, so the text is
// never without an owner. Call after the event loop has ended. Returns the
// step that failed when the text ends with this program.
std::optional<std::string> KeepClipboardText(const std::string& display, xcb_window_t qtClient);
