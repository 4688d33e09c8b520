// READ of a clipboard text that another program owns (clipboard_owner), of
// 1, 10 and 64 MiB of UTF-8 (64 MiB is 67108864 bytes, the largest text READ
// takes), from an owner that answers as Qt programs do, one as GTK programs
// do and one as xclip does, through the CLIPBOARD page's READ button, on the
// X server of DISPLAY:
// - text shown: from the click until the view is painted with the text's
//   start, against the owner's publishing: from the click until the server
//   holds the first piece the owner sends, which no reader can shorten. The
//   budget is that and 20 ms, and never more than 150 ms;
// - longest freeze: the longest event loop turn while the rest moves in,
//   checked on its median over the reads. Its yardstick is the longest single
//   append of a 32 KiB piece to a bare plain text document: when the
//   document's buffers double, Qt copies them in one step that no view can
//   split, and on a machine where fresh memory is slow to touch that step
//   alone outlasts a turn. The budget is a turn's 30 ms and 20 ms to spare,
//   or the turn and that step, whichever is longer;
// - whole text: from the click until the whole text is in the view, against
//   bare Qt doing the same, QClipboard::text() and a QTextDocument filled
//   with it, the two taken in turns; checked on the median of the ratios of
//   each pair;
// - peak memory: how far resident memory rose above where it stood before
//   the click, against the text's size.
// N reads of 64 MiB, twice as many of 10 MiB, four times as many of 1 MiB,
// from each owner.
//
//   read_bench [--reads N] [--owner CLIPBOARD_OWNER]
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_qt.h"
#include "form1.h"
#include "output_memo.h"
#include "result_line.h"

namespace {

constexpr double ShownBudgetMs = 150;
constexpr double ShownAfterPublishMs = 20;
constexpr double FreezeBudgetMs = 50;
// The view's turn and the pieces it moves in.
constexpr double TurnMs = 30;
constexpr qsizetype PieceChars = 32 * 1024;
constexpr double WholeBudget = 1.3;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "read_bench: %s\n", why.c_str());
  std::exit(2);
}

// Header-like lines with some Japanese and every kind of line break, made
// exactly `bytes` long in UTF-8 with ASCII at the end.
QByteArray ClipboardText(qsizetype bytes) {
  const QByteArray lines[] = {
      QByteArrayLiteral("<p class=\"note\">手書きの XHTML と CSS のための段落です。</p>\r\n"),
      QByteArrayLiteral("  <link rel=\"stylesheet\" href=\"style.css\" />\n"),
      QByteArrayLiteral("<td class=\"cell\" id=\"index\" colspan=\"2\" rowspan=\"3\"></td>\r\n"),
      QByteArrayLiteral("div.class#id { color: #ffffff; font-size: small }\r"),
  };
  QByteArray text;
  text.reserve(bytes);
  for (int i = 0; text.size() + lines[i % 4].size() <= bytes; ++i) text += lines[i % 4];
  text.append(bytes - text.size(), 'x');
  return text;
}

// From /proc/self/status, in MiB.
double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  Fail(std::string("no ") + field);
}

// Resets the peak of resident memory to where it stands; returns that. The
// heap's free memory goes back to the system first, or a read would reuse
// what the last one freed and rise by less than it uses.
double ResetPeakMiB() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMiB("VmRSS:");
}

struct TRead {
  double PublishedMs = 0, ShownMs = 0, LongestFreezeMs = 0, WholeMs = 0, PeakMiB = 0;
};

struct TBareRead {
  double TransferMs = 0, WholeMs = 0, PeakMiB = 0, LongestAppendMs = 0;
  int Blocks = 0;
};

// The text's owner, in a process of its own, answering as `kind` does.
class TOwner {
 public:
  TOwner(const QString& path, const char* kind, const QByteArray& text) {
    if (!File.open() || File.write(text) != text.size() || !File.flush())
      Fail("cannot write the text for its owner");
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(path, {QString::fromLatin1(kind), File.fileName()});
    if (!RunUntil([this] { return Process.canReadLine(); }, 30000) ||
        Process.readLine() != "ready\n")
      Fail("clipboard_owner did not start");
  }
  ~TOwner() {
    Process.kill();
    Process.waitForFinished(5000);
  }

  // Forgets what the owner said of the reads so far.
  void Forget() {
    while (Process.canReadLine()) Process.readLine();
  }
  // When the owner last published its text's first piece, in the steady
  // clock's nanoseconds; waits for it to say so.
  qint64 LastPublished() {
    if (!RunUntil([this] { return Process.canReadLine(); }))
      Fail("clipboard_owner did not say when it published");
    qint64 published = 0;
    while (Process.canReadLine()) {
      const QByteArray line = Process.readLine().trimmed();
      if (!line.startsWith("published ")) Fail("clipboard_owner said " + line.toStdString());
      published = line.mid(10).toLongLong();
    }
    return published;
  }

 private:
  QTemporaryFile File;
  QProcess Process;
};

// Notes when the view is first painted with text.
class TFirstPaint : public QObject {
 public:
  explicit TFirstPaint(TOutputMemo* view) : View(view) {
    view->viewport()->installEventFilter(this);
  }
  ~TFirstPaint() override { View->viewport()->removeEventFilter(this); }
  TFirstPaint(const TFirstPaint&) = delete;
  TFirstPaint& operator=(const TFirstPaint&) = delete;
  std::optional<std::chrono::steady_clock::time_point> At;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The paint itself follows: its end is later by a repaint's time.
    if (event->type() == QEvent::Paint && !At && !View->document()->isEmpty())
      At = std::chrono::steady_clock::now();
    return false;
  }

 private:
  TOutputMemo* View;
};

double MsBetween(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

TRead ReadOurs(TForm1& form, TOwner& owner, const QString& expected, int blocks) {
  QPushButton* read = Child<QPushButton>(&form, "Button7");
  TOutputMemo* view = Child<TOutputMemo>(&form, "Memo1");
  view->SetText(QString());
  Settle();
  owner.Forget();
  TRead r;
  const double base = ResetPeakMiB();
  TFirstPaint painted(view);
  const auto click = std::chrono::steady_clock::now();
  read->click();
  if (!painted.At) view->viewport()->repaint();
  if (!painted.At) Fail("READ painted no text");
  r.ShownMs = MsBetween(click, *painted.At);
  while (view->Filling()) r.LongestFreezeMs = std::max(r.LongestFreezeMs, TimeMs(Settle));
  r.WholeMs = MsBetween(click, std::chrono::steady_clock::now());
  r.PublishedMs = MsBetween(click, std::chrono::steady_clock::time_point(
                                       std::chrono::nanoseconds(owner.LastPublished())));
  r.PeakMiB = StatusMiB("VmHWM:") - base;
  if (view->Text() != expected || view->document()->blockCount() != blocks)
    Fail("READ did not show the clipboard text exactly");
  return r;
}

// The longest of the steps in which Qt's plain text document, as a view holds
// it, takes the text a 32 KiB piece at a time, starting from the same heap as
// a read.
double LongestAppendMs(const QString& text) {
  ResetPeakMiB();
  QTextDocument document;
  document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
  document.setUndoRedoEnabled(false);
  QTextCursor end(&document);
  double longest = 0;
  for (qsizetype from = 0; from < text.size(); from += PieceChars) {
    const QString piece = text.mid(from, PieceChars);
    longest = std::max(longest, TimeMs([&] { end.insertText(piece); }));
  }
  return longest;
}

TBareRead ReadBare(const QString& expected) {
  Settle();
  TBareRead r;
  const double base = ResetPeakMiB();
  QElapsedTimer sinceStart;
  sinceStart.start();
  {
    const QString text = QGuiApplication::clipboard()->text();
    r.TransferMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
    QTextDocument document;
    document.setPlainText(text);
    r.WholeMs = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
    r.Blocks = document.blockCount();
    if (text != expected) Fail("QClipboard::text() did not return the clipboard text");
  }
  r.PeakMiB = StatusMiB("VmHWM:") - base;
  r.LongestAppendMs = LongestAppendMs(expected);
  return r;
}

bool MeasureRead(TForm1& form, const QString& ownerPath, const char* kind, int mib, int reads) {
  const qsizetype bytes = qsizetype(mib) << 20;
  QString expected;
  int blocks = 0;
  std::vector<TRead> ours;
  std::vector<TBareRead> bare;
  {
    const QByteArray utf8 = ClipboardText(bytes);
    expected = QString::fromUtf8(utf8);
    TOwner owner(ownerPath, kind, utf8);
    blocks = ReadBare(expected).Blocks;  // warms up Qt's side and counts the lines
    ReadOurs(form, owner, expected, blocks);
    for (int i = 0; i < reads; ++i) {
      // Who goes first alternates, so neither always follows the other.
      if (i % 2 == 0) ours.push_back(ReadOurs(form, owner, expected, blocks));
      bare.push_back(ReadBare(expected));
      if (i % 2 != 0) ours.push_back(ReadOurs(form, owner, expected, blocks));
    }
  }
  Child<TOutputMemo>(&form, "Memo1")->SetText(QString());

  auto series = [](const auto& runs, auto field) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.*field);
    return values;
  };
  const std::vector<double> published = series(ours, &TRead::PublishedMs);
  const std::vector<double> shown = series(ours, &TRead::ShownMs);
  const double shownBudget = std::min(ShownBudgetMs, Median(published) + ShownAfterPublishMs);
  const std::vector<double> freeze = series(ours, &TRead::LongestFreezeMs);
  const std::vector<double> whole = series(ours, &TRead::WholeMs);
  const std::vector<double> peak = series(ours, &TRead::PeakMiB);
  const std::vector<double> bareTransfer = series(bare, &TBareRead::TransferMs);
  const std::vector<double> bareWhole = series(bare, &TBareRead::WholeMs);
  const std::vector<double> barePeak = series(bare, &TBareRead::PeakMiB);
  const std::vector<double> bareAppend = series(bare, &TBareRead::LongestAppendMs);
  const double freezeBudget = std::max(FreezeBudgetMs, TurnMs + Median(bareAppend));
  const double textMiB = static_cast<double>(mib);
  const double wholeRatio = Median(Ratios(whole, bareWhole));

  std::printf(
      "READ, %d MiB (%lld bytes of UTF-8, %d lines) owned by another process (%s), %d reads:\n",
      mib, static_cast<long long>(bytes), blocks, kind, reads);
  auto line = [](const char* what, const std::vector<double>& v, const char* unit) {
    std::printf("  %-38s median %8.1f %s   min-max %.1f-%.1f\n", what, Median(v), unit,
                Quantile(v, 0), Quantile(v, 1));
  };
  line("click to first piece published", published, "ms ");
  line("click to text shown", shown, "ms ");
  line("longest freeze while the rest moves in", freeze, "ms ");
  line("click to whole text", whole, "ms ");
  line("bare: QClipboard::text()", bareTransfer, "ms ");
  line("bare: text() and QTextDocument filled", bareWhole, "ms ");
  line("bare: longest append of 32 KiB", bareAppend, "ms ");
  std::printf("  %-38s median %8.2f       min-max %.2f-%.2f\n", "whole text, ratio of each pair",
              wholeRatio, Quantile(Ratios(whole, bareWhole), 0),
              Quantile(Ratios(whole, bareWhole), 1));
  line("peak memory above the start", peak, "MiB");
  line("bare: peak memory above the start", barePeak, "MiB");

  const std::string size = Format("READ %d MiB from %s", mib, kind);
  PrintResult({size + ", click to text shown", Format("%.1f ms", Median(shown)),
               Format("%.1f ms", Median(published)), Format("%.1f ms", Median(shown)),
               Format("<= %.1f ms", shownBudget), Median(shown) <= shownBudget});
  PrintResult({size + ", longest freeze while filling", Format("%.1f ms", Median(freeze)),
               Format("%.1f ms", Median(bareAppend)), Format("%.1f ms", Median(freeze)),
               Format("<= %.0f ms", freezeBudget), Median(freeze) <= freezeBudget});
  PrintResult({size + ", click to whole text", Format("%.0f ms", Median(whole)),
               Format("%.0f ms", Median(bareWhole)), Format("x%.2f", wholeRatio),
               Format("<= x%.2f", WholeBudget), wholeRatio <= WholeBudget});
  PrintResult({size + ", peak memory / text size", Format("%.0f MiB", Median(peak)),
               Format("%.0f MiB", Median(barePeak)), Format("x%.1f", Median(peak) / textMiB), "-",
               true});
  return Median(shown) <= shownBudget && Median(freeze) <= freezeBudget &&
         wholeRatio <= WholeBudget;
}

}  // namespace

int main(int argc, char* argv[]) {
  int reads = 5;
  QString owner;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--reads") reads = std::stoi(argv[i + 1]);
    if (arg == "--owner") owner = QString::fromLocal8Bit(argv[i + 1]);
  }
  QApplication app(argc, argv);
  if (owner.isEmpty())
    owner = QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard_owner");
  TForm1 form;
  ShowAndWait(form);
  Child<QAction>(&form, "Menu3")->trigger();
  Settle();

  bool met = true;
  for (const char* kind : {"qt", "gtk", "xclip"})
    for (const auto& [mib, times] : {std::pair{1, 4}, {10, 2}, {64, 1}})
      met = MeasureRead(form, owner, kind, mib, reads * times) && met;
  return met ? 0 : 1;
}
