// Many CLIPs in a row on a real X server, spread over HEADER, TAG, CSS and the
// CLIPBOARD page: every text reaches the clipboard exactly, as another
// program reads it, and resident memory stays flat after a warm-up.
//
// Runs on the xcb platform (started by xsession.py). MARKQUILL_CLIPS sets the
// number of CLIPs (default 1000); MARKQUILL_FIGURES names a file to which the
// figures are appended as one JSON line.
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>

#include "form1.h"
#include "output_memo.h"
#include "page_control.h"

namespace {

long ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

int ClipCount() {
  const int clips = qEnvironmentVariableIntValue("MARKQUILL_CLIPS");
  return clips > 0 ? clips : 1000;
}

}  // namespace

class TestClipboardEndurance : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    pages = form->findChild<TPageControl*>("PageControl1");
    tabs = pages->findChild<QTabBar*>();
    memo = form->findChild<TOutputMemo*>("Memo1");
    QVERIFY(pages && tabs && memo);
    tag = form->findChild<QComboBox*>("ComboBox3");
    property = form->findChild<QComboBox*>("ComboBox4");
    tag->setCurrentIndex(tag->findText(QStringLiteral("p")));
    property->setCurrentIndex(property->findText(QStringLiteral("color")));
    QVERIFY(tag->currentIndex() > 0 && property->currentIndex() > 0);
  }
  void cleanupTestCase() { delete form; }

  void clipsStayExactAndMemoryFlat() {
    const int clips = ClipCount();
    const int warmUp = std::max(100, clips / 10);
    long warmResident = 0;
    qint64 longestMs = 0;
    qint64 verifiedBytes = 0;
    int verified = 0;

    for (int i = 0; i < clips; ++i) {
      if (i == warmUp) warmResident = ResidentKiB();
      const QString token = QStringLiteral("%1 番目").arg(i);
      QString expectedPart;
      switch (i % 4) {
        case 0:
          longestMs = std::max(longestMs, ClickTab(1));
          Edit("Edit1")->setText(QStringLiteral("作者 ") + token);
          expectedPart = QStringLiteral("作者 ") + token;
          longestMs = std::max(longestMs, Click("Button1"));
          break;
        case 1:
          longestMs = std::max(longestMs, ClickTab(2));
          Edit("Edit17")->setText(QStringLiteral("c") + token);
          expectedPart = QStringLiteral("<p class=\"c%1\"></p>").arg(token);
          longestMs = std::max(longestMs, Click("Button3"));
          break;
        case 2:
          longestMs = std::max(longestMs, ClickTab(2));
          Edit("Edit24")->setText(QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0')));
          expectedPart = QStringLiteral("color: #%1").arg(i, 6, 16, QLatin1Char('0'));
          longestMs = std::max(longestMs, Click("Button5"));
          break;
        case 3:
          // An edit of the user's, followed by the page's own CLIP.
          memo->selectAll();
          memo->insertPlainText(QStringLiteral("メモ ") + token + QStringLiteral("\n\t末尾 "));
          expectedPart = QStringLiteral("メモ ") + token + QStringLiteral("\r\n\t末尾 ");
          longestMs = std::max(longestMs, Click("Button8"));
          break;
      }
      const QString text = memo->Text();
      QVERIFY2(text.contains(expectedPart),
               qPrintable(QStringLiteral("clip %1: %2").arg(i).arg(text)));
      QCOMPARE(QGuiApplication::clipboard()->text(), text);
      QCOMPARE(pages->ActivePage(), form->findChild<QWidget*>("TabSheet4"));
      if (i % 23 == 22 || i == clips - 1) {
        QCOMPARE(ReadByAnotherProgram(), text.toUtf8());
        verifiedBytes += text.toUtf8().size();
        ++verified;
      }
    }
    const long growth = ResidentKiB() - warmResident;
    const QByteArray figures =
        QStringLiteral(
            R"({"figure": "endurance", "clips": %1, "warm_up": %2, "verified_by_xclip": %3, )"
            R"("bytes_verified": %4, "rss_after_warm_up_kib": %5, "rss_growth_kib": %6, )"
            R"("longest_click_ms": %7})")
            .arg(clips)
            .arg(warmUp)
            .arg(verified)
            .arg(verifiedBytes)
            .arg(warmResident)
            .arg(growth)
            .arg(longestMs)
            .toUtf8();
    qInfo("%s", figures.constData());
    if (const QString path = qEnvironmentVariable("MARKQUILL_FIGURES"); !path.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::Append));
      file.write(figures + '\n');
    }
    QVERIFY2(growth < 2048,
             qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(growth)));
  }

 private:
  QLineEdit* Edit(const char* name) { return form->findChild<QLineEdit*>(name); }

  // A click as the user makes it; returns how long the window was busy.
  qint64 Click(const char* button) {
    QElapsedTimer busy;
    busy.start();
    QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
    return busy.elapsed();
  }

  // A tab click: a page change of the user's, which reads the clipboard.
  qint64 ClickTab(int index) {
    QElapsedTimer busy;
    busy.start();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    const qint64 elapsed = busy.elapsed();
    if (pages->currentIndex() != index) qFatal("tab %d did not become active", index);
    return elapsed;
  }

  // The clipboard as xclip reads it; our event loop must run meanwhile to
  // answer it.
  QByteArray ReadByAnotherProgram() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", "UTF8_STRING"});
    if (!xclip.waitForStarted()) return "xclip did not start";
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
      xclip.kill();
      xclip.waitForFinished();
      return "xclip did not finish";
    }
    return xclip.readAllStandardOutput();
  }

  TForm1* form = nullptr;
  TPageControl* pages = nullptr;
  QTabBar* tabs = nullptr;
  TOutputMemo* memo = nullptr;
  QComboBox* tag = nullptr;
  QComboBox* property = nullptr;
};

QTEST_MAIN(TestClipboardEndurance)
#include "clipboard_endurance.moc"
