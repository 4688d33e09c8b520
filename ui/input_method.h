#pragma once

class QApplication;

// Keeps a composition that the focus leaves in the edit it was typed in, and
// out of the widget that takes the focus. Qt commits the open composition into
// the edit that loses the focus and resets the input method; an input method
// that commits it again on that reset has its commit delivered to the widget
// that has the focus by then. An event filter on `app`:
//
// - It arms when the widget that received the last preedit receives that
//   text as a commit, with no preedit and no replacement, and then, before
//   any key, loses the focus for another reason than a popup or the menu
//   bar, which take the focus without a commit.
// - Armed, it drops one input method event: a commit of that same text, with
//   no preedit and no replacement, to any object but the widget that lost the
//   focus. It lets every other event through.
// - It disarms when it drops that event, on the next key press, and when any
//   object receives a preedit.
//
// Where no second commit comes, it drops nothing.
void GuardCompositionsOnFocusChange(QApplication& app);
