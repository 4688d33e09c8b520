#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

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
                    Qt's options take their value as the next argument:
                    -display=<name> is refused.
  -style <name>     The widget style, such as Fusion; the desktop's by
                    default.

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
  2  The command line was refused.
  3  The last text could not be kept after the end; one line on stderr
     names the step that failed.
)";

// Qt's own options, as QApplication takes them out of the command line, with
// one dash or two: those that take the next argument as their value, those
// that take none, and those that also take their value after '='.
constexpr std::string_view QtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet",
    // X11 only
    "display", "geometry", "icon", "title", "name", "visual"};
constexpr std::string_view QtFlagOptions[] = {"reverse", "testability", "widgetcount", "qdebug",
                                              "qdevel",  "nograb",      "dograb"};
constexpr std::string_view QtJoinedValueOptions[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N>
bool Among(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Why the arguments after the program's name are refused; empty when they
// are Qt's options, or none.
QString Refusal(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.size() < 2 || argument[0] != '-')
      return QStringLiteral("Unexpected argument '%1'.").arg(QString::fromLocal8Bit(argv[i]));
    const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const std::string_view key = name.substr(0, equals);
    const auto text = [](std::string_view part) {
      return QString::fromLocal8Bit(part.data(), static_cast<qsizetype>(part.size()));
    };
    if (equals != std::string_view::npos && !Among(QtJoinedValueOptions, key)) {
      // Qt leaves '-display=:1' on the command line and opens DISPLAY's.
      if (Among(QtValueOptions, key))
        return QStringLiteral("Qt takes '-%1 %2', not '%3'.")
            .arg(text(key), text(name.substr(equals + 1)), text(argument));
      return QStringLiteral("Unknown option '%1'.").arg(text(key));
    }
    if (equals != std::string_view::npos || Among(QtFlagOptions, name)) continue;
    if (!Among(QtValueOptions, name)) return QStringLiteral("Unknown option '%1'.").arg(text(name));
    if (++i == argc) return QStringLiteral("Missing value after '%1'.").arg(text(argument));
  }
  return QString();
}

void Describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Composes XHTML 1.1 headers, tags and CSS1 declarations and puts them\n"
                     "on the clipboard."));
  // -help and -version read as --help and --version, as Qt's own options are
  // written with one dash.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                    QStringLiteral("Displays this help and exits.")});
  parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                    QStringLiteral("Displays the version and exits.")});
}

void Print(const QString& text) { std::fputs(qPrintable(text), stdout); }

}  // namespace

std::optional<int> JudgeCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  Describe(parser);
  // Qt's options are unknown to this parser; --help and --version are
  // answered whatever else is there.
  parser.parse(arguments);
  if (parser.isSet(QStringLiteral("help"))) {
    // The usage line names the program, not the path it was started by.
    int count = 1;
    char name[sizeof ProgramName];
    std::copy(std::begin(ProgramName), std::end(ProgramName), name);
    char* names[] = {name, nullptr};
    const QCoreApplication application(count, names);
    Print(parser.helpText() + QString::fromUtf8(QtOptionsAndEnvironment));
    return 0;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    Print(QStringLiteral("%1 %2\n").arg(QLatin1String(ProgramName),
                                        QStringLiteral(MARKQUILL_VERSION)));
    return 0;
  }
  const QString refusal = Refusal(argc, argv);
  if (refusal.isEmpty()) return std::nullopt;
  std::fprintf(stderr, "%s: %s Try '%s --help'.\n", ProgramName, qPrintable(refusal), ProgramName);
  return UsageError;
}
