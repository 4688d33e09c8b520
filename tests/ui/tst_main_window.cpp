// The main window as a whole: start state, the menu, the page-change rule,
// the CLIPBOARD page against the clipboard, stay-on-top and the help window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "form1.h"
#include "output_memo.h"
#include "page_control.h"

namespace {

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

// Columns in the help window's fixed-pitch font: everything the help text
// holds beyond ASCII is fullwidth, and counting any other character as two
// only errs on the safe side of the limit.
int Columns(const QString& line) {
  int columns = 0;
  for (QChar c : line) columns += c.unicode() < 0x80 ? 1 : 2;
  return columns;
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    Clipboard()->setText(QStringLiteral("on the clipboard"));
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    pages = form->findChild<TPageControl*>("PageControl1");
    memo = form->findChild<TOutputMemo*>("Memo1");
    help = form->findChild<QWidget*>("Form2");
    QVERIFY(pages && memo && help);
  }
  void cleanup() { delete form; }

  void startState() {
    QCOMPARE(form->windowTitle(),
             QStringLiteral("XHTML作成支援ソフト「MARKQUILL for XHTML1.1 / CSS1」 Ver.2.02"));
    // The design's size includes the frame, which Qt's size() leaves out.
    QCOMPARE(form->frameGeometry(), QRect(0, 0, 800, 164));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(Action("MenuFG")->isChecked());
    QCOMPARE(pages->ActivePage(), Page("TabSheet1"));
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->geometry(), QRect(6, 0, 780, 113));
    QVERIFY(!help->isVisible());
    QCOMPARE(memo->Text(), QString());  // the clipboard is not read at start
    QCOMPARE(form->windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));
  }

  void menusAndShortcuts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("quit") << "MenuQuit"
                          << "終了(&Q)" << QKeySequence(Qt::Key_F10);
    QTest::newRow("front") << "MenuFG"
                           << "常に手前に表示(&F)" << QKeySequence();
    QTest::newRow("title") << "Menu0"
                           << "TITLE" << QKeySequence();
    QTest::newRow("clipboard") << "Menu3"
                               << "CLIPBOARD" << QKeySequence();
    QTest::newRow("help") << "MenuHelp2"
                          << "ヘルプ(&H)" << QKeySequence(Qt::Key_F1);
  }
  void menusAndShortcuts() {
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QCOMPARE(Action(action)->text(), text);
    QCOMPARE(Action(action)->shortcut(), shortcut);
    if (!shortcut.isEmpty()) QCOMPARE(Action(action)->shortcutContext(), Qt::ApplicationShortcut);
  }

  // The design's Windows faces are drawn in their metric-compatible
  // stand-ins, so that the design's widths hold.
  void designFonts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Label1") << ""
                            << "Label1"
                            << "IPAPGothic" << 16 << true;
    QTest::newRow("Label2") << ""
                            << "Label2"
                            << "Liberation Sans" << 32 << true;
    QTest::newRow("Label4") << ""
                            << "Label4"
                            << "Liberation Sans" << 21 << true;
    QTest::newRow("Label3") << ""
                            << "Label3"
                            << "Liberation Sans" << 12 << false;
    QTest::newRow("Label5") << ""
                            << "Label5"
                            << "Liberation Sans" << 12 << false;
    QTest::newRow("Label22") << ""
                             << "Label22"
                             << "Liberation Sans" << 16 << true;
    QTest::newRow("Edit1") << ""
                           << "Edit1"
                           << "IPAPGothic" << 12 << false;
    QTest::newRow("Memo1") << ""
                           << "Memo1"
                           << "IPAGothic" << 12 << false;
    QTest::newRow("help") << "Form2"
                          << "Memo1"
                          << "IPAGothic" << 12 << false;
  }
  void designFonts() {
    QFETCH(QString, window);
    QFETCH(QString, widget);
    QFETCH(QString, face);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QWidget* root = window.isEmpty() ? form : form->findChild<QWidget*>(window);
    const QFont font = root->findChild<QWidget*>(widget)->font();
    QCOMPARE(QFontInfo(font).family(), face);
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
  }

  // Labels that size themselves to their captions do so on pages shown later
  // too, in their own fonts.
  void autoSizedLabelsFitTheirCaptions() {
    for (const char* menu : {"Menu0", "Menu1", "Menu2", "Menu3"}) {
      Action(menu)->trigger();
      for (QLabel* label : pages->ActivePage()->findChildren<QLabel*>()) {
        if (!label->property("autoSize").toBool()) continue;
        QVERIFY2(label->size() == label->sizeHint(), qPrintable(label->objectName()));
        QVERIFY2(label->text().isEmpty() || label->width() > 0, qPrintable(label->objectName()));
      }
    }
  }

  // The pages behind TITLE are built once the first frame is out; a page or
  // the help window asked for sooner is built on the spot, before it shows.
  void pagesAskedForBeforeTheFirstFrame_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shows");
    QTest::newRow("HEADER") << "Menu1"
                            << "ComboBox1";
    QTest::newRow("TAG/CSS") << "Menu2"
                             << "Button6";
    QTest::newRow("CLIPBOARD") << "Menu3"
                               << "Memo1";
    QTest::newRow("help") << "MenuHelp2"
                          << "Form2";
  }
  void pagesAskedForBeforeTheFirstFrame() {
    QFETCH(QString, action);
    QFETCH(QString, shows);
    TForm1 unshown;
    unshown.findChild<QAction*>(action)->trigger();
    auto* widget = unshown.findChild<QWidget*>(shows);
    QVERIFY(widget);
    QVERIFY(widget->isWindow() ? widget->isVisible() : widget->isVisibleTo(&unshown));
  }

  // What the program does to a page before the first frame, as a composing
  // page's CLIP does to the CLIPBOARD page, finds the page built.
  void publishBeforeTheFirstFrame() {
    TForm1 unshown;
    unshown.PublishOutput(QStringLiteral("composed"));
    QCOMPARE(unshown.findChild<TOutputMemo*>("Memo1")->Text(), QStringLiteral("composed"));
    QCOMPARE(unshown.findChild<TPageControl*>("PageControl1")->ActivePage()->objectName(),
             QStringLiteral("TabSheet4"));
  }

  // A page change made by the program never reads the clipboard; one made by
  // the user always does, whichever page it leaves or enters.
  void pageChangeRule_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("menu TITLE") << "Menu0"
                                << "TabSheet1" << false;
    QTest::newRow("menu HEADER") << "Menu1"
                                 << "TabSheet2" << false;
    QTest::newRow("menu TAG/CSS") << "Menu2"
                                  << "TabSheet3" << false;
    QTest::newRow("menu CLIPBOARD") << "Menu3"
                                    << "TabSheet4" << false;
    QTest::newRow("tab click") << "click 3"
                               << "TabSheet4" << true;
    QTest::newRow("ctrl+tab") << "ctrl+tab"
                              << "TabSheet2" << true;
    QTest::newRow("ctrl+shift+tab wraps") << "ctrl+shift+tab"
                                          << "TabSheet4" << true;
    QTest::newRow("ctrl+tab from pick-only list") << "ctrl+tab in ComboBox3"
                                                  << "TabSheet4" << true;
  }
  void pageChangeRule() {
    QFETCH(QString, how);
    QFETCH(QString, page);
    QFETCH(bool, refreshes);
    memo->SetText(QStringLiteral("in the view"));
    if (how.startsWith("Menu")) {
      Action(how)->trigger();
    } else if (how == "click 3") {
      QTabBar* bar = pages->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    } else if (how == "ctrl+tab") {
      QTest::keyClick(pages->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    } else if (how == "ctrl+shift+tab") {
      QTest::keyClick(pages->tabBar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    } else {
      Action("Menu2")->trigger();
      auto* list = form->findChild<QComboBox*>("ComboBox3");
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Tab, Qt::ControlModifier);
    }
    QCOMPARE(pages->ActivePage(), Page(page));
    QCOMPARE(memo->Text(),
             refreshes ? QStringLiteral("on the clipboard") : QStringLiteral("in the view"));
  }

  void readClipClear() {
    Action("Menu3")->trigger();
    Button("Button7")->click();  // READ
    QCOMPARE(memo->Text(), QStringLiteral("on the clipboard"));

    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("edited"));
    Button("Button8")->click();  // CLIP sends the user's edits
    QCOMPARE(Clipboard()->text(), QStringLiteral("on the clipboard\r\nedited"));
    QCOMPARE(memo->Text(), QStringLiteral("on the clipboard\r\nedited"));
    QCOMPARE(pages->ActivePage(), Page("TabSheet4"));

    Button("Button9")->click();  // CLEAR leaves an empty text, not "no text"
    QCOMPARE(memo->Text(), QString());
    QVERIFY(Clipboard()->mimeData()->hasText());
    QCOMPARE(Clipboard()->text(), QString());
  }

  // Tab runs from the view through READ, CLIP and CLEAR, and never types a
  // tab into the view.
  void clipboardPageTabOrder() {
    Action("Menu3")->trigger();
    memo->setFocus(Qt::TabFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"Memo1", "Button7", "Button8", "Button9"}));
    QCOMPARE(memo->Text(), QString());
  }

  void clipWithEmptyViewEqualsClear() {
    Action("Menu3")->trigger();
    Button("Button8")->click();
    QVERIFY(Clipboard()->mimeData()->hasText());
    QCOMPARE(Clipboard()->text(), QString());
  }

  // Texts from other programs come back from READ and CLIP exactly.
  void exactRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("lf only") << QStringLiteral("a\nb\n");
    QTest::newRow("cr only") << QStringLiteral("a\rb");
    QTest::newRow("mixed breaks") << QStringLiteral("a\r\nb\nc\rd\n\r");
    QTest::newRow("nbsp") << QStringLiteral("a\u00a0b");
    QTest::newRow("unicode separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("japanese and emoji") << QStringLiteral("日本語 \U0001F600");
    QTest::newRow("empty") << QString();
    QTest::newRow("one megabyte") << QString(QStringLiteral("0123456789abcd\r\n")).repeated(65536);
  }
  void exactRoundTrip() {
    QFETCH(QString, text);
    Clipboard()->setText(text);
    Action("Menu3")->trigger();
    Button("Button7")->click();
    QCOMPARE(memo->Text(), text);
    Clipboard()->setText(QStringLiteral("something else"));
    Button("Button8")->click();
    QCOMPARE(Clipboard()->text(), text);
  }

  void clipboardWithOnlyAPicture() {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Clipboard()->setImage(picture);
    memo->SetText(QStringLiteral("old"));
    Action("Menu3")->trigger();
    Button("Button7")->click();
    QCOMPARE(memo->Text(), QString());
    QVERIFY(Clipboard()->mimeData()->hasImage());  // READ leaves it as it was

    Button("Button8")->click();  // CLIP replaces it by an empty text
    QVERIFY(!Clipboard()->mimeData()->hasImage());
    QVERIFY(Clipboard()->mimeData()->hasText());
  }

  void stayOnTopToggleKeepsEverything() {
    Action("Menu1")->trigger();
    auto* edit = form->findChild<QLineEdit*>("Edit6");
    edit->setText(QStringLiteral("typed"));
    const QPoint position = form->pos();
    Action("MenuFG")->trigger();
    QVERIFY(!Action("MenuFG")->isChecked());
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->isVisible());
    Action("MenuFG")->trigger();
    QVERIFY(Action("MenuFG")->isChecked());
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->isVisible());
    QCOMPARE(form->pos(), position);
    QCOMPARE(pages->ActivePage(), Page("TabSheet2"));
    QCOMPARE(edit->text(), QStringLiteral("typed"));
  }

  void helpWindowShowsAndHides() {
    QVERIFY(help->windowFlags().testFlag(Qt::Dialog));
    QCOMPARE(help->windowTitle(), QStringLiteral("ヘルプ"));
    Action("MenuHelp2")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QCOMPARE(help->pos(), QPoint(92, 168));
    QCOMPARE(help->size(), QSize(481, 273));
    QCOMPARE(help->minimumSize(), help->maximumSize());

    auto* text = help->findChild<QPlainTextEdit*>("Memo1");
    QVERIFY(text->isReadOnly());
    text->verticalScrollBar()->setValue(5);
    help->close();
    QVERIFY(!help->isVisible());
    QVERIFY(form->isVisible());
    Action("MenuHelp2")->trigger();
    QVERIFY(help->isVisible());
    QCOMPARE(text->verticalScrollBar()->value(), 5);  // the same window, as it was left
  }

  void quitClosesTheMainWindow() {
    Action("MenuHelp2")->trigger();
    Action("MenuQuit")->trigger();
    QVERIFY(!form->isVisible());
  }

  void helpTextLayout() {
    const QString text = help->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(),
             QStringLiteral("XHTML作成支援ソフト「MARKQUILL for XHTML1.1/CSS1」Ver.2.02"));
    QCOMPARE(lines.last(), QString());  // the text ends with an empty line
    for (const QString& line : lines)
      QVERIFY2(Columns(line) <= 73, qPrintable(QStringLiteral("too wide: ") + line));

    const QString indent4 = QString(4, QChar(0x3000));
    const QStringList examples = {
        indent4 + QStringLiteral("TAG     ：td（表のセル(B)）"),
        indent4 + QStringLiteral("Class   ：cell"),
        indent4 + QStringLiteral("Id      ：index"),
        indent4 + QStringLiteral("Style   ：（未記入）"),
        indent4 + QStringLiteral("列結合数：2"),
        indent4 + QStringLiteral("行結合数：3"),
        indent4 + QStringLiteral(R"(<td class="cell" id="index" colspan="2" rowspan="3"></td>)"),
        indent4 + QStringLiteral("CSS     ：color"),
        indent4 + QStringLiteral("色      ：#ffffff"),
        indent4 + QStringLiteral("color: #ffffff"),
        QString(1, QChar(0x3000)) + QStringLiteral(" 2.1 TAG"),
        QString(1, QChar(0x3000)) + QStringLiteral(" 2.2 CSS（スタイルシート）"),
        QStringLiteral("《使用方法》"),
    };
    for (const QString& example : examples)
      QVERIFY2(lines.contains(example), qPrintable(QStringLiteral("missing: ") + example));
  }

 private:
  QAction* Action(const QString& name) const { return form->findChild<QAction*>(name); }
  QWidget* Page(const QString& name) const { return form->findChild<QWidget*>(name); }
  QPushButton* Button(const QString& name) const { return form->findChild<QPushButton*>(name); }

  TForm1* form = nullptr;
  TPageControl* pages = nullptr;
  TOutputMemo* memo = nullptr;
  QWidget* help = nullptr;
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
