#include <QPushButton>

#include "form1_fixture.h"

using namespace Qt::StringLiterals;

namespace {

const char* const ExtraEditNames[] = {"Edit20", "Edit21", "Edit22", "Edit23", "Edit26"};
const char* const ExtraLabelNames[] = {"Label27", "Label28", "Label29", "Label30", "Label36"};

}  // namespace

class TestTagPanel : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void StartState();
  void PickShowsSlotsOfElement_data();
  void PickShowsSlotsOfElement();
  void ProgramPickChangesNothing();
  void ClipPublishesTag_data();
  void ClipPublishesTag();
  void ClearResetsPanelOnly();
  void DescriptionIsBlue();
  void TabOrder_data();
  void TabOrder();

 private:
  QLineEdit* Extra(int k) const { return Find<QLineEdit>(ExtraEditNames[k]); }
  QLabel* ExtraLabel(int k) const { return Find<QLabel>(ExtraLabelNames[k]); }

  QWidget* TagCssPage = nullptr;
  QComboBox* List = nullptr;
};

void TestTagPanel::init() {
  OpenForm();
  if (QTest::currentTestFailed()) return;
  TagCssPage = Find<QWidget>("TabSheet3");
  List = Find<QComboBox>("ComboBox3");
  ShowPage(TagCssPage);
}

void TestTagPanel::cleanup() { CloseForm(); }

void TestTagPanel::StartState() {
  QCOMPARE(List->count(), 34);
  QCOMPARE(List->itemText(0), QString());
  QCOMPARE(List->itemText(30), QStringLiteral("td"));
  QCOMPARE(List->itemText(33), QStringLiteral("ul"));
  QCOMPARE(List->currentIndex(), -1);
  QCOMPARE(List->currentText(), QString());
  QCOMPARE(Find<QLabel>("Label23")->text(), QString());
  for (int k = 0; k < 5; ++k) {
    QVERIFY2(Extra(k)->isHidden(), ExtraEditNames[k]);
    QCOMPARE(ExtraLabel(k)->text(), QString());
  }
}

void TestTagPanel::PickShowsSlotsOfElement_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("description");
  QTest::addColumn<QStringList>("captions");
  QTest::addColumn<int>("shownEdits");

  QTest::newRow("a") << ""
                     << "a" << u"リンク"_s << QStringList{u"リンク先URL"_s, "", "", "", ""} << 1;
  QTest::newRow("blockquote") << ""
                              << "blockquote" << u"引用(B)"_s
                              << QStringList{u"引用元URL"_s, "", "", "", ""} << 1;
  QTest::newRow("td") << ""
                      << "td" << u"表のセル(B)"_s
                      << QStringList{u"列結合数"_s, u"行結合数"_s, "", "", ""} << 2;
  QTest::newRow("img") << ""
                       << "img" << u"画像(I)"_s
                       << QStringList{u"画像URL"_s, u"コメント文"_s, u"幅"_s, u"高さ"_s, ""} << 4;
  QTest::newRow("table with summary slot")
      << ""
      << "table" << u"表(tr-td)"_s
      << QStringList{u"枠幅"_s, u"表幅"_s, u"枠－枠間隔"_s, u"枠－文字間隔"_s, u"要約"_s} << 5;
  QTest::newRow("h1 with fullwidth digit")
      << ""
      << "h1" << u"見出し１(B)"_s << QStringList{"", "", "", "", ""} << 0;
  QTest::newRow("td after img") << "img"
                                << "td" << u"表のセル(B)"_s
                                << QStringList{u"列結合数"_s, u"行結合数"_s, "", "", ""} << 2;
  QTest::newRow("img after table")
      << "table"
      << "img" << u"画像(I)"_s << QStringList{u"画像URL"_s, u"コメント文"_s, u"幅"_s, u"高さ"_s, ""}
      << 4;
  QTest::newRow("br after table") << "table"
                                  << "br" << u"改行(B)"_s << QStringList{"", "", "", "", ""} << 0;
  QTest::newRow("empty entry after table") << "table"
                                           << ""
                                           << "" << QStringList{"", "", "", "", ""} << 0;
}

// Slot k's edit is shown exactly for k < shownEdits; every extra edit is
// empty afterwards, whatever the previous element left in it, while Class,
// Id and Style keep their texts.
void TestTagPanel::PickShowsSlotsOfElement() {
  QFETCH(QString, before);
  QFETCH(QString, element);
  QFETCH(QString, description);
  QFETCH(QStringList, captions);
  QFETCH(int, shownEdits);

  Type(Find<QLineEdit>("Edit17"), "c");
  Type(Find<QLineEdit>("Edit18"), "i");
  Type(Find<QLineEdit>("Edit19"), "s");
  if (!before.isEmpty()) {
    PICK(List, before);
    for (int k = 0; k < 5; ++k)
      if (!Extra(k)->isHidden()) Type(Extra(k), QStringLiteral("x%1").arg(k + 1));
  }
  PICK(List, element);

  QCOMPARE(Find<QLabel>("Label23")->text(), description);
  for (int k = 0; k < 5; ++k) {
    const QByteArray slot = ExtraEditNames[k];
    QVERIFY2(Extra(k)->isHidden() == (k >= shownEdits), slot);
    QVERIFY2(Extra(k)->text().isEmpty(), slot);
    QCOMPARE(ExtraLabel(k)->text(), captions[k]);
    // A caption sizes itself to its text, or a longer one is cut off.
    QCOMPARE(ExtraLabel(k)->size(), ExtraLabel(k)->sizeHint());
  }
  QCOMPARE(Find<QLineEdit>("Edit17")->text(), QStringLiteral("c"));
  QCOMPARE(Find<QLineEdit>("Edit18")->text(), QStringLiteral("i"));
  QCOMPARE(Find<QLineEdit>("Edit19")->text(), QStringLiteral("s"));
}

// CLEAR picks row 0 from code; the same must hold for any pick from code.
void TestTagPanel::ProgramPickChangesNothing() {
  const QStringList before = PanelState(TagCssPage, true);
  List->setCurrentIndex(30);  // td
  List->setCurrentIndex(29);  // table
  QStringList after = PanelState(TagCssPage, true);
  QCOMPARE(after.size(), before.size());
  for (int i = 0; i < after.size(); ++i)
    if (after[i].startsWith(QStringLiteral("ComboBox3"))) after[i] = before[i];
  QCOMPARE(after, before);
}

void TestTagPanel::ClipPublishesTag_data() {
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("classValue");
  QTest::addColumn<QString>("idValue");
  QTest::addColumn<QString>("styleValue");
  QTest::addColumn<QStringList>("extras");
  QTest::addColumn<QString>("expected");

  QTest::newRow("td example") << "td"
                              << "cell"
                              << "index"
                              << "" << QStringList{"2", "3"}
                              << R"(<td class="cell" id="index" colspan="2" rowspan="3"></td>)";
  QTest::newRow("nothing picked") << ""
                                  << ""
                                  << ""
                                  << "" << QStringList{} << "<></>";
  QTest::newRow("nothing picked, class x") << ""
                                           << "x"
                                           << ""
                                           << "" << QStringList{} << R"(< class="x"></>)";
  QTest::newRow("a") << "a"
                     << ""
                     << ""
                     << "" << QStringList{"index.html"} << R"(<a href="index.html"></a>)";
  QTest::newRow("a with style") << "a"
                                << ""
                                << ""
                                << "color: red" << QStringList{"index.html"}
                                << R"(<a style="color: red" href="index.html"></a>)";
  QTest::newRow("img, first slot only") << "img"
                                        << ""
                                        << ""
                                        << "" << QStringList{"a.png"} << R"(<img src="a.png" />)";
  QTest::newRow("img, slots 1, 3, 4") << "img"
                                      << ""
                                      << ""
                                      << "" << QStringList{"a.png", "", "10", "20"}
                                      << R"(<img src="a.png" width="10" height="20" />)";
  QTest::newRow("br") << "br"
                      << ""
                      << ""
                      << "" << QStringList{} << "<br />";
  QTest::newRow("hr") << "hr"
                      << ""
                      << ""
                      << "" << QStringList{} << "<hr />";
  QTest::newRow("table padding and spacing")
      << "table"
      << ""
      << ""
      << "" << QStringList{"", "", "2", "0"}
      << R"(<table cellpadding="2" cellspacing="0"></table>)";
  QTest::newRow("table every slot")
      << "table"
      << ""
      << ""
      << "" << QStringList{"1", "100%", "2", "0", u"会員一覧"_s}
      << uR"(<table border="1" width="100%" cellpadding="2" cellspacing="0" summary="会員一覧"></table>)"_s;
  QTest::newRow("span, class of one space") << "span"
                                            << " "
                                            << ""
                                            << "" << QStringList{} << R"(<span class=" "></span>)";
}

// Also: CLIP leaves the panel as it was, going back to the page shows the
// same values, and a second CLIP publishes the same text.
void TestTagPanel::ClipPublishesTag() {
  QFETCH(QString, element);
  QFETCH(QString, classValue);
  QFETCH(QString, idValue);
  QFETCH(QString, styleValue);
  QFETCH(QStringList, extras);
  QFETCH(QString, expected);

  if (!element.isEmpty()) PICK(List, element);
  Type(Find<QLineEdit>("Edit17"), classValue);
  Type(Find<QLineEdit>("Edit18"), idValue);
  Type(Find<QLineEdit>("Edit19"), styleValue);
  for (int k = 0; k < extras.size(); ++k) {
    QVERIFY2(!Extra(k)->isHidden() || extras[k].isEmpty(), ExtraEditNames[k]);
    Type(Extra(k), extras[k]);
  }
  const QStringList panel = PanelState(TagCssPage, true);
  auto* clip = Find<QPushButton>("Button3");

  QTest::mouseClick(clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
  QCOMPARE(PanelState(TagCssPage, true), panel);

  ClickTab(TagCssPage);
  QCOMPARE(PanelState(TagCssPage, true), panel);
  QTest::mouseClick(clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
}

void TestTagPanel::ClearResetsPanelOnly() {
  PICK(List, "table");
  Type(Find<QLineEdit>("Edit17"), "c");
  Type(Find<QLineEdit>("Edit18"), "i");
  Type(Find<QLineEdit>("Edit19"), "s");
  for (int k = 0; k < 5; ++k) Type(Extra(k), QStringLiteral("x%1").arg(k + 1));
  PICK(Find<QComboBox>("ComboBox4"), "font-size");
  Type(Find<QLineEdit>("Edit25"), "12");
  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  const QString published =
      R"(<table class="c" id="i" style="s" border="x1" width="x2" cellpadding="x3" cellspacing="x4" summary="x5"></table>)";
  EXPECT_PUBLISHED(published);
  ClickTab(TagCssPage);
  const QStringList cssPanel = PanelState(TagCssPage, false);

  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  QCOMPARE(List->currentIndex(), 0);
  QCOMPARE(List->currentText(), QString());
  QCOMPARE(Find<QLabel>("Label23")->text(), QString());
  for (const char* name : {"Edit17", "Edit18", "Edit19"})
    QVERIFY2(Find<QLineEdit>(name)->text().isEmpty(), name);
  for (int k = 0; k < 5; ++k) {
    QVERIFY2(Extra(k)->isHidden(), ExtraEditNames[k]);
    QVERIFY2(Extra(k)->text().isEmpty(), ExtraEditNames[k]);
    QCOMPARE(ExtraLabel(k)->text(), QString());
  }
  QCOMPARE(PanelState(TagCssPage, false), cssPanel);
  QCOMPARE(Escaped(Memo->Text()), Escaped(published));
  QCOMPARE(Escaped(QGuiApplication::clipboard()->text()), Escaped(published));
  QCOMPARE(Pages->currentWidget(), TagCssPage);

  QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
  EXPECT_PUBLISHED("<></>");
}

void TestTagPanel::DescriptionIsBlue() {
  PICK(List, "td");
  const QPalette palette = Find<QLabel>("Label23")->palette();
  QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(0x00, 0x00, 0xff));
  QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), QColor(0x00, 0x00, 0xff));
}

void TestTagPanel::TabOrder_data() {
  QTest::addColumn<QString>("element");
  QTest::addColumn<QStringList>("order");

  const QStringList head{"ComboBox3", "Edit17", "Edit18", "Edit19"};
  const QStringList tail{"Button3", "Button4", "ComboBox4", "Button5", "Button6"};
  QTest::newRow("nothing picked") << "" << head + tail;
  QTest::newRow("a") << "a" << head + QStringList{"Edit20"} + tail;
  QTest::newRow("td") << "td" << head + QStringList{"Edit20", "Edit21"} + tail;
  QTest::newRow("img") << "img"
                       << head + QStringList{"Edit20", "Edit21", "Edit22", "Edit23"} + tail;
  QTest::newRow("table") << "table"
                         << head + QStringList{"Edit20", "Edit21", "Edit22", "Edit23", "Edit26"} +
                                tail;
  QTest::newRow("br") << "br" << head + tail;
}

void TestTagPanel::TabOrder() {
  QFETCH(QString, element);
  QFETCH(QStringList, order);

  if (!element.isEmpty()) PICK(List, element);
  List->setFocus(Qt::TabFocusReason);
  QStringList visited{FocusName()};
  while (visited.size() < order.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << FocusName();
  }
  QCOMPARE(visited, order);
}

QTEST_MAIN(TestTagPanel)
#include "tst_tag_panel.moc"
