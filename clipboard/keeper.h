#pragma once

// The keeper process: this same program, started by KeepClipboardText
// (hand_over.h) to serve the last text after the program has ended. It
// takes the clipboard from the ended program's connection, serves the text
// until another program takes the clipboard, as xclip does, then finishes
// the transfers it has begun.

// Whether this process was started as the keeper; main then runs only
// RunClipboardKeeper, before anything of Qt.
bool IsClipboardKeeper(int argc, char** argv);
int RunClipboardKeeper();
