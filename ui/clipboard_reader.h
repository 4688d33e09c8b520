#pragma once

#include <QString>
#include <chrono>

class QWidget;

// The longest a read of another program's clipboard text may take, whole
// transfer included. Qt's own read waits up to 5 s for each step, so a silent
// owner costs it three times that, and an owner that trickles its text keeps
// it waiting for good.
inline constexpr std::chrono::milliseconds ClipboardReadDeadline{5000};

// The clipboard's plain text; empty when it holds no text or its owner does
// not deliver one by the deadline. `window` is any window of this program,
// which tells our own clipboard apart from other programs'.
QString ReadClipboardText(const QWidget& window);
