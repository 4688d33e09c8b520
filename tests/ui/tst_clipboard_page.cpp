// The CLIPBOARD page against a scripted clipboard: READ and the user's page
// change whatever the clipboard's owner does, and what reaches the clipboard.
#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "form1.h"
#include "output_memo.h"
#include "page_control.h"
#include "scripted_clipboard.h"

using TOwner = TScriptedClipboard::TOwner;

// The view's texts at each of its paints until this goes.
class TPaintedTexts : public QObject {
 public:
  explicit TPaintedTexts(TOutputMemo* view) : View(view) {
    View->viewport()->installEventFilter(this);
  }
  ~TPaintedTexts() override { View->viewport()->removeEventFilter(this); }
  TPaintedTexts(const TPaintedTexts&) = delete;
  TPaintedTexts& operator=(const TPaintedTexts&) = delete;

  QStringList Texts;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Texts << View->Text();
    return false;
  }

 private:
  TOutputMemo* View;
};

class TestClipboardPage : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    auto clipboard = std::make_unique<TScriptedClipboard>();
    Clipboard = clipboard.get();
    Form = new TForm1;
    Form->SetClipboard(std::move(clipboard));
    Form->show();
    QVERIFY(QTest::qWaitForWindowActive(Form));
    Pages = Form->findChild<TPageControl*>("PageControl1");
    Memo = Form->findChild<TOutputMemo*>("Memo1");
    QVERIFY(Pages && Memo);
  }
  void cleanup() { delete Form; }

  // A text arrives whole; anything else empties the view and leaves the
  // clipboard to its owner, and the window goes on as before.
  void readWhateverTheOwnerDoes_data() {
    QTest::addColumn<bool>("byPageChange");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    struct {
      const char* Name;
      TOwner Owner;
      QString Text;
      QString Shown;
    } const owners[] = {
        {"text", TOwner::Text, QStringLiteral("theirs\r\n日本語"),
         QStringLiteral("theirs\r\n日本語")},
        {"empty text", TOwner::Text, QString(), QString()},
        {"no text", TOwner::NoText, QString(), QString()},
        {"refuses", TOwner::Refuses, QString(), QString()},
        {"silent until the deadline", TOwner::Silent, QString(), QString()},
        {"too large a text", TOwner::TooLarge, QString(), QString()},
    };
    for (bool byPageChange : {false, true})
      for (const auto& o : owners)
        QTest::addRow("%s, %s", byPageChange ? "page change" : "READ", o.Name)
            << byPageChange << int(o.Owner) << o.Text << o.Shown;
  }
  void readWhateverTheOwnerDoes() {
    QFETCH(bool, byPageChange);
    QFETCH(int, owner);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Form->findChild<QAction*>("Menu3")->trigger();  // the program's change: no read
    Memo->SetText(QStringLiteral("in the view"));
    Clipboard->Own(TOwner(owner), text);

    if (byPageChange) {
      QTabBar* bar = Pages->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
      QCOMPARE(Clipboard->Reads, 2);
    } else {
      Button("Button7")->click();
      QCOMPARE(Clipboard->Reads, 1);
    }
    QCOMPARE(Memo->Text(), shown);
    QCOMPARE(Clipboard->LastTimeout, ClipboardReadDeadline);
    QCOMPARE(Clipboard->Writes, 0);
    QCOMPARE(int(Clipboard->Owner), owner);
    QCOMPARE(Clipboard->Text, text);

    // The window goes on: an edit and CLIP, then another program's text.
    Memo->setFocus();
    QTest::keyClick(Memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Memo, QStringLiteral("mine"));
    Button("Button8")->click();
    QCOMPARE(Clipboard->Owner, TOwner::Text);
    QCOMPARE(Clipboard->Text, shown + QStringLiteral("mine"));
    Clipboard->Own(TOwner::Text, QStringLiteral("newer"));
    Button("Button7")->click();
    QCOMPARE(Memo->Text(), QStringLiteral("newer"));
  }

  // A text that comes in pieces shows its start at once, painted while the
  // read still blocks the event loop; the read's end still decides what stays.
  void startShownWhileTheRestComes_data() {
    QTest::addColumn<bool>("byPageChange");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QString>("shown");
    const QString whole = QStringLiteral("<p>start 日本</p>\r\nand the rest");
    for (bool byPageChange : {false, true}) {
      const char* how = byPageChange ? "page change" : "READ";
      QTest::addRow("%s, whole", how) << byPageChange << int(TOwner::Text) << whole;
      QTest::addRow("%s, silent after its start", how)
          << byPageChange << int(TOwner::Silent) << QString();
      QTest::addRow("%s, too large after its start", how)
          << byPageChange << int(TOwner::TooLarge) << QString();
    }
  }
  void startShownWhileTheRestComes() {
    QFETCH(bool, byPageChange);
    QFETCH(int, owner);
    QFETCH(QString, shown);
    const QString start = QStringLiteral("<p>start 日本</p>\r");
    Form->findChild<QAction*>(byPageChange ? "Menu1" : "Menu3")->trigger();
    Memo->SetText(QStringLiteral("in the view"));
    QTest::qWait(0);
    Clipboard->Own(TOwner(owner), QStringLiteral("<p>start 日本</p>\r\nand the rest"));
    Clipboard->Start = start;
    TPaintedTexts painted(Memo);

    if (byPageChange) {
      QTabBar* bar = Pages->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    } else {
      Button("Button7")->click();
    }
    QCOMPARE(Clipboard->Reads, 1);
    QCOMPARE(painted.Texts, QStringList{start});
    QCOMPARE(Memo->Text(), shown);
  }

  // CLIP on a composing page writes the text and shows it without reading
  // the clipboard back, which an owner that took it meanwhile would empty.
  void publishedTextIsNotReadBack() {
    Form->findChild<QAction*>("Menu1")->trigger();
    Button("Button1")->click();  // HEADER CLIP
    QCOMPARE(Clipboard->Writes, 1);
    QCOMPARE(Clipboard->Reads, 0);
    QVERIFY(Clipboard->Text.startsWith(QStringLiteral("<?xml")));
    QCOMPARE(Memo->Text(), Clipboard->Text);
    QCOMPARE(Pages->ActivePage(), Form->findChild<QWidget*>("TabSheet4"));
  }

  // CLEAR leaves an empty text on the clipboard, not "no text".
  void clearWritesAnEmptyText() {
    Clipboard->Own(TOwner::Refuses);
    Form->findChild<QAction*>("Menu3")->trigger();
    Memo->SetText(QStringLiteral("in the view"));
    Button("Button9")->click();
    QCOMPARE(Memo->Text(), QString());
    QCOMPARE(Clipboard->Writes, 1);
    QCOMPARE(Clipboard->Owner, TOwner::Text);
    QCOMPARE(Clipboard->Text, QString());
  }

 private:
  QPushButton* Button(const char* name) const { return Form->findChild<QPushButton*>(name); }

  TScriptedClipboard* Clipboard = nullptr;
  TForm1* Form = nullptr;
  TPageControl* Pages = nullptr;
  TOutputMemo* Memo = nullptr;
};

QTEST_MAIN(TestClipboardPage)
#include "tst_clipboard_page.moc"
