#pragma once

#include <optional>

// The command line takes no arguments of its own but --help and --version,
// besides Qt's options (-platform, -display, -style ...), which QApplication
// takes out of it.

// Judges the command line before anything needs a display: answers --help
// and --version, and refuses in one line what neither we nor Qt take. The
// status to exit with, or nullopt to go on.
std::optional<int> JudgeCommandLine(int argc, char** argv);

// The exit status when the clipboard's last text could not be kept.
inline constexpr int TextLostStatus = 3;
