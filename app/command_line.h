#pragma once

#include <QStringList>
#include <optional>

// The command line takes no arguments of its own but --help and --version;
// Qt takes its own options (-platform, -display, -style ...) out of it.

// Answers --help and --version, before anything needs a display; the status
// to exit with, or nullopt when neither was asked for.
std::optional<int> AnswerInformationOptions(int argc, char** argv);

// Rejects what is left once QApplication has taken its options: the status
// to exit with after a one-line error, or nullopt when nothing is left.
std::optional<int> RejectUnknownArguments(const QStringList& arguments);
