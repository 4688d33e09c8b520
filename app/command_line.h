#pragma once

#include <optional>
#include <string_view>

// The command line takes no arguments of its own but --help and --version,
// besides Qt's options (-platform, -display, -style ...), which QApplication
// takes out of it.

// Judges the command line before anything needs a display: answers --help
// and --version, and refuses in one line what neither we nor Qt take. The
// status to exit with, or nullopt to go on.
std::optional<int> JudgeCommandLine(int argc, char** argv);

// Whether Qt's option `name` ("display", without dashes) is on a command line
// that JudgeCommandLine went on with, found as it reads it: an option's value
// is never taken for an option.
bool HasQtOption(int argc, char** argv, std::string_view name);

// The exit status when the clipboard's last text could not be kept.
inline constexpr int TextLostStatus = 3;
