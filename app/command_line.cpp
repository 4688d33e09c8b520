#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <iterator>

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

Environment:
  DISPLAY           The X display, unless -display names one.
  QT_QPA_PLATFORM   As -platform.
  QT_SCALE_FACTOR   Scales the window and its text, for example 1.5.
  QT_IM_MODULE      The input method for typing Japanese, for example fcitx
                    or ibus.
  QT_LOGGING_RULES  markquill.clipboard.warning=false silences the warnings
                    on why a clipboard read gave up, or why the last text
                    could not stay on the clipboard after the end.

SIGTERM, SIGINT and SIGHUP end markquill as F10 does: the last text stays on
the clipboard.
)";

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

std::optional<int> AnswerInformationOptions(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  Describe(parser);
  // Qt's options are unknown here: only QApplication takes them out, and it
  // needs a display. What is left is judged after it.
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
  return std::nullopt;
}

std::optional<int> RejectUnknownArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  Describe(parser);
  // Only the X11 platform takes -display out; on the others it does nothing.
  QCommandLineOption display(QStringLiteral("display"), QString(), QStringLiteral("name"));
  display.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(display);
  QString error;
  if (!parser.parse(arguments))
    error = parser.errorText();
  else if (!parser.positionalArguments().isEmpty())
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  if (error.isEmpty()) return std::nullopt;
  std::fprintf(stderr, "%s: %s Try '%s --help'.\n", ProgramName, qPrintable(error), ProgramName);
  return UsageError;
}
