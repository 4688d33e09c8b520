#pragma once

class QApplication;

// Keeps a composition that the focus leaves in the edit it was typed in, and
// out of the widget that takes the focus. Qt commits the open composition into
// the edit that loses the focus and then resets the input method; Qt 6.4's
// IBus support does not tell IBus that it commits the composition itself, so
// IBus commits it once more on that reset, and Qt hands that second commit to
// the widget that has the focus by then. The guard drops that second commit:
// the same text, with no composition of its own, arriving after the focus
// left the edit that held it and before the next key. Where Qt and IBus agree
// (Qt 6.8 and its IBus, fcitx5) no second commit comes and the guard does
// nothing.
void GuardCompositionsOnFocusChange(QApplication& app);
