#pragma once

#include <xcb/xcb.h>

#include <QString>
#include <chrono>
#include <string>

#include "clipboard.h"

// The X11 clipboard's plain text, read on a connection of its own so that a
// read has a deadline and a size bound, which Qt's own read has not. Empty
// when the clipboard holds no text, or when its owner refuses, fails, sends
// more than MaxClipboardTextBytes or has not finished within `timeout`; each
// of these but a clipboard without text is logged. `display` is the one Qt
// connected to; `qtClient` is any resource id of Qt's connection: the text is
// Qt's own when Qt's connection owns the clipboard. `showStart` is as for
// TClipboard::ReadText.
QString ReadX11ClipboardText(const std::string& display, xcb_window_t qtClient,
                             std::chrono::milliseconds timeout, const TShowTextStart& showStart);
