// CLIP against a yardstick window that does the same visible work
// (clip_yardstick.h), both in this process and on the X server of DISPLAY,
// taken in turns so that both see the same machine:
//
// CLIP: from the click to PublishOutput done, for the HEADER page's CLIP with
// every field set and a new title each time, and for the TAG panel's CLIP
// with a new class each time; each click starts from the last click's text,
// as a user's does.
// CLIP to paste: from Space pressed on the focused HEADER CLIP (XTest) until
// another program, paste_probe, has the whole text: a user pressing CLIP and
// pasting at once.
//
//   clip_bench [--clicks N] [--pastes N] [--probe PASTE_PROBE]
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "bench_qt.h"
#include "clip_yardstick.h"
#include "form1.h"
#include "output_memo.h"
#include "result_line.h"
#include "x_client.h"

namespace {

constexpr double ClipMedianBudget = 1.3;
constexpr double ClipP99Budget = 1.5;
constexpr double PasteBudget = 1.3;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "clip_bench: %s\n", why);
  std::exit(2);
}

// One kind of CLIP, ours and the yardstick's.
struct TClipCase {
  QAction* Page;  // our page's menu item
  QPushButton* Clip;
  std::function<void(int)> Edit;  // what the user changes before click i
  std::function<bool(const QString&)> Valid;
  int YardstickPage;
  QPushButton* YardstickClip;
};

struct TSeries {
  std::vector<double> Ours, Yardstick;
};

void FillHeaderPage(TForm1& form) {
  Child<QComboBox>(&form, "ComboBox1")->setCurrentIndex(3);  // UTF-8
  Child<QComboBox>(&form, "ComboBox2")->setCurrentIndex(0);  // with the script line
  const char* values[] = {"Hanako Yamada",
                          "A page about hand-written XHTML",
                          "XHTML, CSS",
                          "hanako@example.jp",
                          "style.css",
                          "はじめてのページ",
                          "http://www.example.jp/",
                          "contents.html",
                          "index.html",
                          "../index.html",
                          "start.html",
                          "next.html",
                          "prev.html",
                          "#0000ff",
                          "#800080",
                          "#ff0000"};
  for (int i = 0; i < 16; ++i) {
    const std::string name = "Edit" + std::to_string(i + 1);
    Child<QLineEdit>(&form, name.c_str())->setText(QString::fromUtf8(values[i]));
  }
}

// The help window's example: td with class, id, colspan and rowspan.
void FillTagPanel(TForm1& form) {
  auto* elements = Child<QComboBox>(&form, "ComboBox3");
  const int td = elements->findText(QStringLiteral("td"));
  elements->setCurrentIndex(td);
  emit elements->activated(td);  // as the user's pick: the row's edits show
  Child<QLineEdit>(&form, "Edit18")->setText(QStringLiteral("index"));
  Child<QLineEdit>(&form, "Edit20")->setText(QStringLiteral("2"));
  Child<QLineEdit>(&form, "Edit21")->setText(QStringLiteral("3"));
}

TClipCase HeaderClip(TForm1& form, TClipYardstick& yardstick) {
  QLineEdit* title = Child<QLineEdit>(&form, "Edit6");
  return {Child<QAction>(&form, "Menu1"),
          Child<QPushButton>(&form, "Button1"),
          [title](int i) { title->setText(QStringLiteral("はじめてのページ %1").arg(i)); },
          [](const QString& text) { return text.count(QStringLiteral("\r\n")) == 35; },
          TClipYardstick::HeaderPage,
          yardstick.HeaderClip};
}

TClipCase TagClip(TForm1& form, TClipYardstick& yardstick) {
  QLineEdit* classValue = Child<QLineEdit>(&form, "Edit17");
  return {Child<QAction>(&form, "Menu2"),
          Child<QPushButton>(&form, "Button3"),
          [classValue](int i) { classValue->setText(QStringLiteral("cell%1").arg(i)); },
          [](const QString& text) {
            return text.startsWith(QStringLiteral("<td class=\"cell")) &&
                   text.contains(QStringLiteral("rowspan=\"3\""));
          },
          TClipYardstick::TagPage,
          yardstick.TagClip};
}

// Our CLIP and the yardstick's, `rounds` times each after a tenth more as
// warm-up; who goes first alternates. `measure` does one CLIP from a settled
// window and returns its time; `last` is the text our last CLIP published,
// which the yardstick publishes in turn.
TSeries Interleave(TForm1& form, TClipYardstick& yardstick, const TClipCase& c, int rounds,
                   const std::function<double(QWidget&, QPushButton*)>& measure) {
  TOutputMemo* view = Child<TOutputMemo>(&form, "Memo1");
  QWidget* ourOutputPage = Child<QWidget>(&form, "TabSheet4");
  QTabWidget* ourPages = Child<QTabWidget>(&form, "PageControl1");
  QClipboard* clipboard = QGuiApplication::clipboard();
  QString last;
  TSeries series;
  const int warmups = rounds / 10 + 1;
  for (int i = 0; i < warmups + rounds; ++i) {
    double ours = 0, theirs = 0;
    auto clipOurs = [&] {
      c.Edit(i);
      c.Page->trigger();
      Settle();
      ours = measure(form, c.Clip);
      last = view->Text();
      Settle();
      if (!c.Valid(last) || clipboard->text() != last || ourPages->currentWidget() != ourOutputPage)
        Fail("our CLIP did not publish the text");
    };
    auto clipYardstick = [&] {
      yardstick.Text = last;
      yardstick.Pages->setCurrentIndex(c.YardstickPage);
      Settle();
      theirs = measure(yardstick, c.YardstickClip);
      Settle();
      if (clipboard->text() != last ||
          yardstick.Pages->currentIndex() != TClipYardstick::OutputPage)
        Fail("the yardstick's CLIP did not publish the text");
    };
    if (i % 2 == 0) {
      clipOurs();
      clipYardstick();
    } else {
      clipYardstick();
      clipOurs();
    }
    if (i < warmups) continue;
    series.Ours.push_back(ours);
    series.Yardstick.push_back(theirs);
  }
  return series;
}

bool Report(const std::string& what, const TSeries& s, double medianBudget, double p99Budget) {
  const double medianRatio = Median(s.Ours) / Median(s.Yardstick);
  const double p99Ratio = Quantile(s.Ours, 0.99) / Quantile(s.Yardstick, 0.99);
  std::printf("%s, %zu rounds:\n", what.c_str(), s.Ours.size());
  for (const auto& [name, values] : {std::pair{"markquill", &s.Ours}, {"yardstick", &s.Yardstick}})
    std::printf("  %-10s median %8.1f us   p90 %8.1f   p99 %8.1f   max %8.1f\n", name,
                Median(*values), Quantile(*values, 0.9), Quantile(*values, 0.99),
                Quantile(*values, 1.0));
  std::printf("  ratio: median x%.2f (budget <= x%.2f), p99 x%.2f (budget <= x%.2f)\n", medianRatio,
              medianBudget, p99Ratio, p99Budget);
  PrintResult({what + ", median", Format("%.1f us", Median(s.Ours)),
               Format("%.1f us", Median(s.Yardstick)), Format("x%.2f", medianRatio),
               Format("<= x%.2f", medianBudget), medianRatio <= medianBudget});
  PrintResult({what + ", p99", Format("%.1f us", Quantile(s.Ours, 0.99)),
               Format("%.1f us", Quantile(s.Yardstick, 0.99)), Format("x%.2f", p99Ratio),
               Format("<= x%.2f", p99Budget), p99Ratio <= p99Budget});
  return medianRatio <= medianBudget && p99Ratio <= p99Budget;
}

// The pasting program, in a process of its own.
class TPasteProbe {
 public:
  explicit TPasteProbe(const QString& path) {
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(path, {});
    if (!RunUntil([this] { return Process.canReadLine(); }) || Process.readLine() != "ready\n")
      Fail("paste_probe did not start");
  }
  ~TPasteProbe() {
    Process.closeWriteChannel();
    if (!Process.waitForFinished(5000)) Process.kill();
  }

  // Presses Space; the time until the probe had the whole text, which must
  // be `expected()` once the press has been handled.
  double Press(const std::function<QString()>& expected) {
    Process.write("press\n");
    if (!RunUntil([this] { return Process.canReadLine(); })) Fail("paste_probe did not answer");
    const QList<QByteArray> answer = Process.readLine().trimmed().split(' ');
    if (answer.size() != 3) Fail("the paste did not arrive");
    const QByteArray text = expected().toUtf8();
    const uint64_t digest = bench::Digest(text.constData(), static_cast<std::size_t>(text.size()));
    if (answer[1].toLongLong() != text.size() || answer[2].toULongLong(nullptr, 16) != digest)
      Fail("the paste was not the whole text");
    return answer[0].toDouble();
  }

 private:
  QProcess Process;
};

// Gives the window the X input focus, as a click on it would, and waits for
// Qt to make it the active window.
void Activate(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) Fail("not on X11");
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_POINTER_ROOT,
                      static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
  if (!RunUntil([&] { return QApplication::activeWindow() == &window; }))
    Fail("a window did not become active");
}

}  // namespace

int main(int argc, char* argv[]) {
  int clicks = 1000;
  int pastes = 500;
  QString probe;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--clicks") clicks = std::stoi(argv[i + 1]);
    if (arg == "--pastes") pastes = std::stoi(argv[i + 1]);
    if (arg == "--probe") probe = QString::fromLocal8Bit(argv[i + 1]);
  }
  QApplication app(argc, argv);
  if (probe.isEmpty())
    probe = QCoreApplication::applicationDirPath() + QStringLiteral("/paste_probe");
  TForm1 form;
  ShowAndWait(form);
  TClipYardstick yardstick;
  yardstick.move(0, 400);
  ShowAndWait(yardstick);
  FillHeaderPage(form);
  FillTagPanel(form);

  const auto click = [](QWidget&, QPushButton* clip) { return TimeUs([clip] { clip->click(); }); };
  bool met = Report("CLIP HEADER, click to published",
                    Interleave(form, yardstick, HeaderClip(form, yardstick), clicks, click),
                    ClipMedianBudget, ClipP99Budget);
  met = Report("CLIP TAG, click to published",
               Interleave(form, yardstick, TagClip(form, yardstick), clicks, click),
               ClipMedianBudget, ClipP99Budget) &&
        met;

  TPasteProbe paster(probe);
  TOutputMemo* view = Child<TOutputMemo>(&form, "Memo1");
  const auto press = [&](QWidget& window, QPushButton* clip) {
    Activate(window);
    clip->setFocus();
    Settle();
    return paster.Press([&] { return &window == &form ? view->Text() : yardstick.Text; });
  };
  met = Report("CLIP HEADER, key press to pasted elsewhere",
               Interleave(form, yardstick, HeaderClip(form, yardstick), pastes, press), PasteBudget,
               PasteBudget) &&
        met;
  return met ? 0 : 1;
}
