// What a screen reader announces: every input by its caption, every button
// with the page it acts on, and the help text as readable text. And text
// from an input method (IBus, fcitx5) reaching every edit.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "form1.h"
#include "output_memo.h"
#include "page_control.h"

namespace {

// The caption a screen reader announces for a control. On Linux a list's
// accessible name is its picked entry; its caption comes through the label
// relation, as Orca reads it.
QString Caption(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (!iface) return QStringLiteral("(no interface)");
  if (iface->role() != QAccessible::ComboBox) return iface->text(QAccessible::Name);
  const auto labels = iface->relations(QAccessible::Label);
  return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// The controls a user can reach on the main window's pages: the design's
// widgets are direct children of the pages, which also keeps out the parts
// that lists and memos are built from.
QList<QWidget*> ShownControls(QWidget* form) {
  QList<QWidget*> controls;
  for (const char* page : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"}) {
    auto* sheet = form->findChild<QWidget*>(page);
    for (QWidget* w : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPushButton*>(w) || qobject_cast<QPlainTextEdit*>(w);
      if (control && !w->isHidden()) controls << w;
    }
  }
  return controls;
}

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form = new TForm1;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }
  void cleanup() { delete form; }

  void namedByCaption_data() {
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("name");
    const QStringList none;
    const char* header[][2] = {
        {"ComboBox1", "文字コード"}, {"ComboBox2", "JavaScript"}, {"Edit1", "作者名"},
        {"Edit2", "概要"},           {"Edit3", "キーワード"},     {"Edit4", "連絡先"},
        {"Edit5", "CSS参照先"},      {"Edit6", "タイトル"},       {"Edit7", "Base URL"},
        {"Edit8", "Contents"},       {"Edit9", "Index"},          {"Edit10", "Parent"},
        {"Edit11", "Start"},         {"Edit12", "Next"},          {"Edit13", "Previous"},
        {"Edit14", "Link"},          {"Edit15", "Visited"},       {"Edit16", "Active"},
    };
    for (auto [widget, name] : header)
      QTest::addRow("HEADER %s", widget) << none << none << widget << QString::fromUtf8(name);

    QTest::newRow("TAG list") << none << none << "ComboBox3"
                              << "TAG";
    QTest::newRow("TAG Class") << none << none << "Edit17"
                               << "Class";
    QTest::newRow("TAG Id") << none << none << "Edit18"
                            << "Id";
    QTest::newRow("TAG Style") << none << none << "Edit19"
                               << "Style";
    // The slot captions are set when an element is picked; the names follow them.
    QTest::newRow("img slot 1") << QStringList{"img"} << none << "Edit20"
                                << "画像URL";
    QTest::newRow("img slot 2") << QStringList{"img"} << none << "Edit21"
                                << "コメント文";
    QTest::newRow("img slot 3") << QStringList{"img"} << none << "Edit22"
                                << "幅";
    QTest::newRow("img slot 4") << QStringList{"img"} << none << "Edit23"
                                << "高さ";
    QTest::newRow("table fifth slot") << QStringList{"table"} << none << "Edit26"
                                      << "要約";
    QTest::newRow("img, then td") << QStringList{"img", "td"} << none << "Edit21"
                                  << "行結合数";

    QTest::newRow("CSS list") << none << none << "ComboBox4"
                              << "CSS";
    // The keyword list has no caption of its own; the property's description titles it.
    QTest::newRow("CSS keywords") << none << QStringList{"border-style"} << "ComboBox5"
                                  << "枠スタイル";
    QTest::newRow("position first") << none << QStringList{"background-position"} << "Edit24"
                                    << "横(px)";
    QTest::newRow("position second") << none << QStringList{"background-position"} << "Edit25"
                                     << "縦(px)";
    QTest::newRow("position, then font-size")
        << none << QStringList{"background-position", "font-size"} << "Edit25"
        << "orサイズ(pt)";

    const char* buttons[][2] = {
        {"Button1", "HEADER CLIP"},     {"Button2", "HEADER CLEAR"},
        {"Button3", "TAG CLIP"},        {"Button4", "TAG CLEAR"},
        {"Button5", "CSS CLIP"},        {"Button6", "CSS CLEAR"},
        {"Button7", "CLIPBOARD READ"},  {"Button8", "CLIPBOARD CLIP"},
        {"Button9", "CLIPBOARD CLEAR"},
    };
    for (auto [widget, name] : buttons) QTest::newRow(name) << none << none << widget << name;
    QTest::newRow("output view") << none << none << "Memo1"
                                 << "CLIPBOARD";
  }
  void namedByCaption() {
    QFETCH(QStringList, elements);
    QFETCH(QStringList, properties);
    QFETCH(QString, widget);
    QFETCH(QString, name);
    for (const QString& element : elements) Pick("ComboBox3", element);
    for (const QString& property : properties) Pick("ComboBox4", property);
    // The help window's memo shares the output view's name; search the main window's pages only.
    QWidget* w = static_cast<QMainWindow*>(form)->centralWidget()->findChild<QWidget*>(widget);
    QVERIFY(w);
    QCOMPARE(Caption(w), name);
  }

  // With the most inputs shown, every control has a name of its own, so that
  // a user who hears it knows which one has the focus.
  void everyShownControlNamedOnce() {
    Pick("ComboBox3", QStringLiteral("table"));
    Pick("ComboBox4", QStringLiteral("font-size"));
    QHash<QString, QString> owner;
    const QList<QWidget*> controls = ShownControls(form);
    QCOMPARE(controls.size(), 20 + 11 + 5 + 4);  // HEADER, TAG, CSS, CLIPBOARD
    for (QWidget* w : controls) {
      const QString name = Caption(w);
      QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
      QVERIFY2(!owner.contains(name),
               qPrintable(name + " names " + owner.value(name) + " and " + w->objectName()));
      owner.insert(name, w->objectName());
    }
  }

  void helpTextReadable() {
    form->findChild<QAction*>("MenuHelp2")->trigger();
    auto* help = form->findChild<QWidget*>("Form2");
    QVERIFY(QTest::qWaitForWindowExposed(help));
    auto* memo = help->findChild<QPlainTextEdit*>("Memo1");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(memo);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("ヘルプ"));
    QVERIFY(iface->state().readOnly);

    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    const QString helpText = memo->toPlainText();
    QVERIFY(helpText.contains(QStringLiteral("《使用方法》")));
    QCOMPARE(text->text(0, text->characterCount()), helpText);

    // A screen reader follows the caret, so the keyboard must move it and
    // select with it; the text stays as it is.
    memo->setFocus();
    QCOMPARE(text->cursorPosition(), 0);
    QTest::keyClick(memo, Qt::Key_Down);
    QVERIFY(text->cursorPosition() > 0);
    QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(text->selectionCount(), 1);
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_Delete);
    QCOMPARE(memo->toPlainText(), helpText);
  }

  // The platform's input context sends its preedit and commit to the focus
  // object, and only when that object says it takes input methods.
  void japaneseInputReachesEveryEdit() {
    Pick("ComboBox3", QStringLiteral("table"));
    Pick("ComboBox4", QStringLiteral("background-position"));
    auto* pages = form->findChild<TPageControl*>("PageControl1");
    int edits = 0;
    for (QWidget* w : ShownControls(form)) {
      auto* combo = qobject_cast<QComboBox*>(w);
      if (qobject_cast<QPushButton*>(w) || (combo && !combo->isEditable())) continue;
      ++edits;
      if (combo) combo->clearEditText();
      pages->SetActivePage(w->parentWidget());
      w->setFocus();
      QCOMPARE(QGuiApplication::focusObject(), w);
      QVERIFY2(w->inputMethodQuery(Qt::ImEnabled).toBool(), qPrintable(w->objectName()));

      QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
      QApplication::sendEvent(w, &preedit);
      QInputMethodEvent commit;
      commit.setCommitString(QStringLiteral("日本語"));
      QApplication::sendEvent(w, &commit);

      QString text;
      if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
      if (combo) text = combo->currentText();
      if (auto* memo = qobject_cast<TOutputMemo*>(w)) text = memo->Text();
      QVERIFY2(text == QStringLiteral("日本語"), qPrintable(w->objectName() + ": " + text));
    }
    QCOMPARE(edits, 18 + 8 + 2 + 1);  // HEADER, TAG, CSS, the output view
  }

 private:
  // As the user's pick does: the list's user-only signal runs the handler.
  void Pick(const char* list, const QString& entry) {
    auto* combo = form->findChild<QComboBox*>(list);
    const int index = combo->findText(entry);
    QVERIFY2(index > 0, qPrintable(entry));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  TForm1* form = nullptr;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
