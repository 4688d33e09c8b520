#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

constexpr char ProgramName[] = "markquill";

// Exit status for a command line we do not take, as getopt-based tools use.
constexpr int UsageError = 2;

// Qt's options and the environment users may need; Qt's own --help-all
// would need a display to list them.
constexpr char QtOptionsAndEnvironment[] = R"(
Qt options:
  -platform <name>  The window system: xcb (X11) or wayland. X11 is chosen
                    where DISPLAY is set, through XWayland on a Wayland
                    desktop.
  -display <name>   The X display to open instead of DISPLAY's; reading the
                    clipboard and keeping its text after the end use it too.
  -style <name>     The widget style, such as Fusion; the desktop's by
                    default.
Qt's options take their value as the next argument, even one that starts
with '-'. Only -style, -stylesheet and -qmljsdebugger also take it joined by
'=', as in -style=Fusion; any other so joined, such as -display=<name>, is
refused. Arguments after '--' are refused: markquill takes none.

Environment:
  DISPLAY           The X display, unless -display names one.
  QT_QPA_PLATFORM   As -platform.
  QT_SCALE_FACTOR   Scales the window and its text, for example 1.5.
  QT_IM_MODULE      The input method for typing Japanese, for example fcitx
                    or ibus.
  QT_LOGGING_RULES  markquill.clipboard.warning=false silences the warnings
                    on why a clipboard read gave up, or why the process
                    keeping the last text ended before its transfers were
                    done.

SIGTERM, SIGINT and SIGHUP end markquill as F10 does: the last text stays on
the clipboard. SIGKILL ends it at once, and the text with it.

Exit status:
  0  The window was closed; the last text, if it was ours, stays on the
     clipboard.
  1  The display was lost: the X server went away, and Qt ended markquill.
  2  The command line was refused.
  3  The last text could not be kept after the end; one line on stderr
     names the step that failed.
)";

// How a Qt option takes its value. Qt leaves an option joined to a value by
// '=' on the command line unless it takes that form: '-display=:1' is not
// read at all, and DISPLAY's display opened.
enum class TQtValue {
  None,
  NextArgument,
  NextArgumentOrJoined,
};

struct TQtOption {
  std::string_view Name;
  TQtValue Value;
};

// Qt's options, written with one dash or two, as qtbase 6.4 to 6.8 take them
// out of the command line: each function below reads it for its own options
// and leaves the rest, and takes the next argument as a value whatever it is.
constexpr std::array<TQtOption, 24> QtOptions{{
    // QCoreApplicationPrivate::processCommandLineArguments
    {"qmljsdebugger", TQtValue::NextArgumentOrJoined},
    // QGuiApplicationPrivate::createPlatformIntegration; -geometry, -title and
    // -icon only where the platform is xcb.
    {"platform", TQtValue::NextArgument},
    {"platformpluginpath", TQtValue::NextArgument},
    {"platformtheme", TQtValue::NextArgument},
    {"qwindowgeometry", TQtValue::NextArgument},
    {"qwindowtitle", TQtValue::NextArgument},
    {"qwindowicon", TQtValue::NextArgument},
    {"geometry", TQtValue::NextArgument},
    {"title", TQtValue::NextArgument},
    {"icon", TQtValue::NextArgument},
    // The xcb plugin's QXcbIntegration constructor.
    {"display", TQtValue::NextArgument},
    {"name", TQtValue::NextArgument},
    {"visual", TQtValue::NextArgument},
    {"nograb", TQtValue::None},
    {"dograb", TQtValue::None},
    // QGuiApplicationPrivate::init
    {"plugin", TQtValue::NextArgument},
    {"reverse", TQtValue::None},
    {"session", TQtValue::NextArgument},
    {"testability", TQtValue::None},
    {"style", TQtValue::NextArgumentOrJoined},
    // QApplicationPrivate::process_cmdline
    {"stylesheet", TQtValue::NextArgumentOrJoined},
    {"widgetcount", TQtValue::None},
    {"qdebug", TQtValue::None},
    {"qdevel", TQtValue::None},
}};

// The command line as we read it; Qt reads its own options again in argv.
struct TCommandLine {
  bool Help = false;
  bool Version = false;
  // The Qt options present, by their names in QtOptions.
  std::vector<std::string_view> QtOptionNames;
  // Why the command line is refused, for its first fault; empty when it is
  // taken.
  QString Refusal;
};

QString Text(std::string_view part) {
  return QString::fromLocal8Bit(part.data(), static_cast<qsizetype>(part.size()));
}

// Why an option with its value joined by '=' is refused; empty when Qt takes
// it so.
QString JoinedValueRefusal(const TQtOption& option, std::string_view argument,
                           std::string_view value) {
  switch (option.Value) {
    case TQtValue::None:
      return QStringLiteral("Qt takes '-%1' without a value, not '%2'.")
          .arg(Text(option.Name), Text(argument));
    case TQtValue::NextArgument:
      return QStringLiteral("Qt takes '-%1 %2', not '%3'.")
          .arg(Text(option.Name), Text(value), Text(argument));
    case TQtValue::NextArgumentOrJoined:
      break;
  }
  return QString();
}

// --help and --version count only where they stand as options; all is read
// to the end, as either is answered whatever else is there.
TCommandLine ReadCommandLine(int argc, char** argv) {
  TCommandLine line;
  const auto refuse = [&line](const QString& reason) {
    if (line.Refusal.isEmpty()) line.Refusal = reason;
  };
  const auto unexpected = [](std::string_view argument) {
    return QStringLiteral("Unexpected argument '%1'.").arg(Text(argument));
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      // Qt leaves '--' on the command line and still takes its options after
      // it; we take no arguments, so whatever follows it is refused.
      if (i + 1 < argc) refuse(unexpected(argv[i + 1]));
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') {
      refuse(unexpected(argument));
      continue;
    }
    const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const std::string_view key = name.substr(0, equals);
    if (key == "h" || key == "help") {
      line.Help = true;
      continue;
    }
    if (key == "v" || key == "version") {
      line.Version = true;
      continue;
    }
    const auto* option = std::ranges::find(QtOptions, key, &TQtOption::Name);
    if (option == QtOptions.end()) {
      refuse(QStringLiteral("Unknown option '%1'.").arg(Text(key)));
      continue;
    }
    line.QtOptionNames.push_back(option->Name);
    if (equals != std::string_view::npos)
      refuse(JoinedValueRefusal(*option, argument, name.substr(equals + 1)));
    else if (option->Value != TQtValue::None && ++i == argc)
      refuse(QStringLiteral("Missing value after '%1'.").arg(Text(argument)));
  }
  return line;
}

void Describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Composes XHTML 1.1 headers, tags and CSS1 declarations and puts them\n"
                     "on the clipboard."));
  parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                    QStringLiteral("Displays this help and exits.")});
  parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                    QStringLiteral("Displays the version and exits.")});
}

void Print(const QString& text) { std::fputs(qPrintable(text), stdout); }

}  // namespace

std::optional<int> JudgeCommandLine(int argc, char** argv) {
  const TCommandLine line = ReadCommandLine(argc, argv);
  if (line.Help) {
    // The usage line names the program, not the path it was started by.
    int count = 1;
    char name[sizeof ProgramName];
    std::copy(std::begin(ProgramName), std::end(ProgramName), name);
    char* names[] = {name, nullptr};
    const QCoreApplication application(count, names);
    QCommandLineParser parser;
    Describe(parser);
    Print(parser.helpText() + QString::fromUtf8(QtOptionsAndEnvironment));
    return 0;
  }
  if (line.Version) {
    Print(QStringLiteral("%1 %2\n").arg(QLatin1String(ProgramName),
                                        QStringLiteral(MARKQUILL_VERSION)));
    return 0;
  }
  if (line.Refusal.isEmpty()) return std::nullopt;
  std::fprintf(stderr, "%s: %s Try '%s --help'.\n", ProgramName, qPrintable(line.Refusal),
               ProgramName);
  return UsageError;
}

bool HasQtOption(int argc, char** argv, std::string_view name) {
  const std::vector<std::string_view> names = ReadCommandLine(argc, argv).QtOptionNames;
  return std::ranges::find(names, name) != names.end();
}
