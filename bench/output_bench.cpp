// CLIP and READ in the running main window, on the X server of DISPLAY.
//
// CLIP: from the HEADER page's CLIP click to PublishOutput finished (text in
// the view, on the clipboard, CLIPBOARD page active), full header, against a
// bare QClipboard::setText of the same text, interleaved click by click.
// READ: from the READ click to the view repainted with the start of a 1 MB and
// a 10 MB clipboard text that this process owns, so the view's refresh is
// measured, not an X transfer; then until the whole text is in the view, with
// the longest the window is frozen meanwhile; beside it, Qt's own floor: a
// bare QTextDocument filled with the same text.
//
//   output_bench [--clicks N] [--reads N]
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "form1.h"
#include "output_memo.h"
#include "result_line.h"

namespace {

constexpr double ClipBudgetRatio = 2.0;
constexpr double Read10MBudgetMs = 150.0;
// Linear in size, with room for the noise of a shared machine.
constexpr double ReadGrowthBudget = 10.0 * 1.25;

template <typename T>
T* Child(QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (!child) {
    std::fprintf(stderr, "output_bench: no %s in the main window\n", name);
    std::exit(2);
  }
  return child;
}

double TimeMs(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void FillHeaderPage(TForm1& form) {
  Child<QComboBox>(&form, "ComboBox1")->setCurrentIndex(3);  // UTF-8
  Child<QComboBox>(&form, "ComboBox2")->setCurrentIndex(0);  // with the script line
  const char* values[] = {"Hanako Yamada", "A page about hand-written XHTML", "XHTML, CSS",
                          "hanako@example.jp", "style.css", "はじめてのページ",
                          "http://www.example.jp/", "contents.html", "index.html",
                          "../index.html", "start.html", "next.html", "prev.html",
                          "#0000ff", "#800080", "#ff0000"};
  for (int i = 0; i < 16; ++i) {
    const std::string name = "Edit" + std::to_string(i + 1);
    Child<QLineEdit>(&form, name.c_str())->setText(QString::fromUtf8(values[i]));
  }
}

bool MeasureClip(TForm1& form, int clicks) {
  QAction* headerPage = Child<QAction>(&form, "Menu1");
  QAction* clipboardPage = Child<QAction>(&form, "Menu3");
  QLineEdit* title = Child<QLineEdit>(&form, "Edit6");
  QPushButton* clip = Child<QPushButton>(&form, "Button1");
  TOutputMemo* view = Child<TOutputMemo>(&form, "Memo1");
  QClipboard* clipboard = QGuiApplication::clipboard();

  std::vector<double> clipUs, bareUs, setTextUs, pageUs;
  const int warmups = clicks / 10;
  for (int i = 0; i < warmups + clicks; ++i) {
    // A new title each time: every click publishes a text the view does not hold.
    title->setText(QStringLiteral("はじめてのページ %1").arg(i));
    headerPage->trigger();
    Settle();
    const double click = TimeMs([&] { clip->click(); }) * 1000;
    const QString text = view->Text();
    Settle();
    const double bare = TimeMs([&] { clipboard->setText(text); }) * 1000;
    Settle();
    if (clipboard->text() != text || text.count(QStringLiteral("\r\n")) != 35) {
      std::fprintf(stderr, "output_bench: CLIP did not publish the full header\n");
      return false;
    }
    // Where the click's time goes: the view's new text while its page is
    // hidden, and the program's page change to CLIPBOARD.
    headerPage->trigger();
    Settle();
    const double setText = TimeMs([&] { view->SetText(text + QStringLiteral(" ")); }) * 1000;
    const double page = TimeMs([&] { clipboardPage->trigger(); }) * 1000;
    // The next click starts, as a user's would, from this click's text.
    view->SetText(text);
    Settle();
    if (i < warmups) continue;
    clipUs.push_back(click);
    bareUs.push_back(bare);
    setTextUs.push_back(setText);
    pageUs.push_back(page);
  }
  const double ratio = Median(Ratios(clipUs, bareUs));
  std::printf("CLIP, full header, %d clicks interleaved with bare writes of the same text:\n",
              clicks);
  std::printf("  CLIP click    median %7.1f us   p25-p75 %.1f-%.1f\n", Median(clipUs),
              Quantile(clipUs, 0.25), Quantile(clipUs, 0.75));
  std::printf("  bare setText  median %7.1f us   p25-p75 %.1f-%.1f\n", Median(bareUs),
              Quantile(bareUs, 0.25), Quantile(bareUs, 0.75));
  std::printf("  per-click ratio: median %.2f (budget <= %.1f)\n", ratio, ClipBudgetRatio);
  std::printf("  of which: view SetText (page hidden) median %.1f us, page change median %.1f us\n",
              Median(setTextUs), Median(pageUs));
  PrintResult({"CLIP (full header) to PublishOutput done", Format("%.1f us", Median(clipUs)),
               Format("%.1f us", Median(bareUs)), Format("x%.2f", ratio),
               Format("<= x%.1f", ClipBudgetRatio), ratio <= ClipBudgetRatio});
  return ratio <= ClipBudgetRatio;
}

// Header-like lines with some Japanese, every kind of line break, until the
// text is `bytes` long in UTF-8.
QString ClipboardText(qsizetype bytes) {
  const QString lines[] = {
      QStringLiteral("<p class=\"note\">手書きの XHTML と CSS のための段落です。</p>\r\n"),
      QStringLiteral("  <link rel=\"stylesheet\" href=\"style.css\" />\n"),
      QStringLiteral("<td class=\"cell\" id=\"index\" colspan=\"2\" rowspan=\"3\"></td>\r\n"),
      QStringLiteral("div.class#id { color: #ffffff; font-size: small }\r"),
  };
  QString text;
  text.reserve(bytes);
  qsizetype size = 0;
  for (int i = 0; size < bytes; ++i) {
    const QString& line = lines[i % 4];
    text += line;
    size += line.toUtf8().size();
  }
  return text;
}

struct TReadTimes {
  double ShownMs, FilledMs, LongestTurnMs, DocumentMs;
};

TReadTimes MeasureRead(TForm1& form, qsizetype bytes, int reads) {
  QPushButton* read = Child<QPushButton>(&form, "Button7");
  TOutputMemo* view = Child<TOutputMemo>(&form, "Memo1");
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = ClipboardText(bytes);
  clipboard->setText(text);
  Child<QAction>(&form, "Menu3")->trigger();

  std::vector<double> shownMs, filledMs, turnMs, documentMs, clipboardMs;
  for (int i = 0; i < reads + 1; ++i) {
    view->SetText(QString());
    Settle();
    QString copy;
    const double bare = TimeMs([&] { copy = clipboard->text(); });
    copy.clear();
    // What Qt alone needs to hold the text: a document of its own, no view.
    auto document = std::make_unique<QTextDocument>();
    const double fill = TimeMs([&] { document->setPlainText(text); });
    const int blocks = document->blockCount();
    document.reset();
    // Shown: the view repainted with the text's start. Filled: the whole text
    // in the view, moved in while the window goes on answering; its longest
    // event loop turn is the longest the window is frozen.
    QElapsedTimer sinceClick;
    sinceClick.start();
    const double shown = TimeMs([&] {
      read->click();
      view->viewport()->repaint();
    });
    double longestTurn = shown;
    while (view->Filling()) longestTurn = std::max(longestTurn, TimeMs(Settle));
    const double filled = static_cast<double>(sinceClick.nsecsElapsed()) / 1e6;
    if (view->Text() != text || view->document()->blockCount() != blocks) {
      std::fprintf(stderr, "output_bench: READ did not show the clipboard text exactly\n");
      std::exit(2);
    }
    if (i == 0) continue;  // warm-up
    shownMs.push_back(shown);
    filledMs.push_back(filled);
    turnMs.push_back(longestTurn);
    documentMs.push_back(fill);
    clipboardMs.push_back(bare);
  }
  std::printf("READ, %lld MB clipboard text (%lld lines), %d reads:\n",
              static_cast<long long>(bytes >> 20),
              static_cast<long long>(view->document()->blockCount()), reads);
  std::printf("  READ click to text shown    median %7.1f ms   p25-p75 %.1f-%.1f\n", Median(shownMs),
              Quantile(shownMs, 0.25), Quantile(shownMs, 0.75));
  std::printf("  READ click to whole text    median %7.1f ms   p25-p75 %.1f-%.1f\n",
              Median(filledMs), Quantile(filledMs, 0.25), Quantile(filledMs, 0.75));
  std::printf("  longest freeze meanwhile    median %7.1f ms   max %.1f\n", Median(turnMs),
              Quantile(turnMs, 1.0));
  std::printf("  bare QTextDocument fill     median %7.1f ms   (whole text / bare: %.2f)\n",
              Median(documentMs), Median(Ratios(filledMs, documentMs)));
  std::printf("  bare QClipboard::text       median %7.1f ms\n", Median(clipboardMs));
  view->SetText(QString());
  return {Median(shownMs), Median(filledMs), Quantile(turnMs, 1.0), Median(documentMs)};
}

}  // namespace

int main(int argc, char* argv[]) {
  int clicks = 1000;
  int reads = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--clicks") clicks = std::stoi(argv[i + 1]);
    if (arg == "--reads") reads = std::stoi(argv[i + 1]);
  }
  QApplication app(argc, argv);
  TForm1 form;
  form.show();
  QElapsedTimer waited;
  waited.start();
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  FillHeaderPage(form);

  bool met = MeasureClip(form, clicks);

  const TReadTimes small = MeasureRead(form, qsizetype(1) << 20, reads * 2);
  const TReadTimes big = MeasureRead(form, qsizetype(10) << 20, reads);
  const double growth = big.ShownMs / small.ShownMs;
  std::printf("READ growth from 1 MB to 10 MB: text shown x%.1f (budget <= x%.1f); whole text "
              "x%.1f, a bare QTextDocument x%.1f\n",
              growth, ReadGrowthBudget, big.FilledMs / small.FilledMs,
              big.DocumentMs / small.DocumentMs);
  PrintResult({"READ 1 MB to text shown", Format("%.1f ms", small.ShownMs), "-",
               Format("%.1f ms", small.ShownMs), "-", true});
  PrintResult({"READ 10 MB to text shown", Format("%.1f ms", big.ShownMs), "-",
               Format("%.1f ms", big.ShownMs), Format("<= %.0f ms", Read10MBudgetMs),
               big.ShownMs <= Read10MBudgetMs});
  PrintResult({"READ growth 1 MB to 10 MB, text shown", "-", "-", Format("x%.1f", growth),
               Format("<= x%.1f", ReadGrowthBudget), growth <= ReadGrowthBudget});
  PrintResult({"READ 10 MB: longest freeze until whole", Format("%.1f ms", big.LongestTurnMs), "-",
               Format("%.1f ms", big.LongestTurnMs), Format("<= %.0f ms", Read10MBudgetMs),
               big.LongestTurnMs <= Read10MBudgetMs});
  PrintResult({"READ 10 MB to whole text, vs bare QTextDocument", Format("%.1f ms", big.FilledMs),
               Format("%.1f ms", big.DocumentMs), Format("x%.2f", big.FilledMs / big.DocumentMs),
               "-", true});
  met = met && big.ShownMs <= Read10MBudgetMs && big.LongestTurnMs <= Read10MBudgetMs &&
        growth <= ReadGrowthBudget;
  return met ? 0 : 1;
}
