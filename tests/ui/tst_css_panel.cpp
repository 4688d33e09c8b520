#include <QPushButton>

#include "form1_fixture.h"

using namespace Qt::StringLiterals;

namespace {

QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

}  // namespace

class TestCssPanel : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void StartState();
  void PickShowsInputsOfKind_data();
  void PickShowsInputsOfKind();
  void ProgramPickChangesNothing();
  void ClipPublishesDeclaration_data();
  void ClipPublishesDeclaration();
  void PickedKeywordWinsOverTypedSize();
  void ValueOfPreviousPropertyIsGone();
  void ClearResetsPanelOnly();
  void DescriptionIsGreen();
  void TabOrder_data();
  void TabOrder();

 private:
  void FillShownInputs();

  QWidget* TagCssPage = nullptr;
  QComboBox* Properties = nullptr;
  QComboBox* Keywords = nullptr;
  QLineEdit* FirstEdit = nullptr;
  QLineEdit* SecondEdit = nullptr;
  QLabel* Description = nullptr;
  QLabel* FirstCaption = nullptr;
  QLabel* SecondCaption = nullptr;
  QPushButton* Clip = nullptr;
};

void TestCssPanel::init() {
  OpenForm();
  if (QTest::currentTestFailed()) return;
  TagCssPage = Find<QWidget>("TabSheet3");
  Properties = Find<QComboBox>("ComboBox4");
  Keywords = Find<QComboBox>("ComboBox5");
  FirstEdit = Find<QLineEdit>("Edit24");
  SecondEdit = Find<QLineEdit>("Edit25");
  Description = Find<QLabel>("Label32");
  FirstCaption = Find<QLabel>("Label33");
  SecondCaption = Find<QLabel>("Label34");
  Clip = Find<QPushButton>("Button5");
  ShowPage(TagCssPage);
}

void TestCssPanel::cleanup() { CloseForm(); }

// Gives every shown value input a value, as a user would before changing
// their mind.
void TestCssPanel::FillShownInputs() {
  if (!Keywords->isHidden()) {
    Keywords->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(Keywords, Qt::Key_End);
    QVERIFY(Keywords->currentIndex() > 0);
  }
  if (!FirstEdit->isHidden()) QTest::keyClicks(FirstEdit, "100");
  if (!SecondEdit->isHidden()) QTest::keyClicks(SecondEdit, "12");
}

void TestCssPanel::StartState() {
  QCOMPARE(Properties->count(), 36);
  QCOMPARE(Properties->itemText(0), QString());
  QCOMPARE(Properties->itemText(34), QStringLiteral("width"));
  QCOMPARE(Properties->itemText(35), QStringLiteral("white-space"));
  QCOMPARE(Properties->currentIndex(), -1);
  QCOMPARE(Description->text(), QString());
  QVERIFY(Keywords->isHidden());
  QCOMPARE(Keywords->count(), 0);
  QVERIFY(FirstEdit->isHidden());
  QVERIFY(SecondEdit->isHidden());
  QCOMPARE(FirstCaption->text(), QString());
  QCOMPARE(SecondCaption->text(), QString());
}

void TestCssPanel::PickShowsInputsOfKind_data() {
  QTest::addColumn<QStringList>("before");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("description");
  QTest::addColumn<QStringList>("keywords");  // empty: the keyword list is hidden
  QTest::addColumn<bool>("firstShown");
  QTest::addColumn<QString>("firstCaption");
  QTest::addColumn<bool>("secondShown");
  QTest::addColumn<QString>("secondCaption");

  const QStringList none;
  QTest::newRow("color") << none << "color" << u"フォント色"_s << none << true << u"色"_s << false
                         << "";
  QTest::newRow("border-style") << none << "border-style" << u"枠スタイル"_s
                                << QStringList{"",       "none",   "dotted", "dashed", "solid",
                                               "double", "groove", "ridge",  "inset",  "outset"}
                                << false << "" << false << "";
  QTest::newRow("font-size") << none << "font-size" << u"フォントサイズ"_s
                             << QStringList{"",       "xx-small", "x-small", "small",
                                            "medium", "large",    "x-large", "xx-large"}
                             << false << "" << true << u"orサイズ(pt)"_s;
  QTest::newRow("background-position") << none << "background-position" << u"背景画像位置"_s << none
                                       << true << u"横(px)"_s << true << u"縦(px)"_s;
  QTest::newRow("margin") << none << "margin" << u"上下左右マージン"_s << none << true
                          << u"マージン(px)"_s << false << "";
  QTest::newRow("padding-top") << none << "padding-top" << u"上間隔"_s << none << true
                               << u"間隔(px)"_s << false << "";
  QTest::newRow("white-space, fullwidth comma")
      << none << "white-space" << u"空白，改行処理"_s << QStringList{"", "normal", "pre", "nowrap"}
      << false << "" << false << "";
  QTest::newRow("height after width") << QStringList{"width"} << "height" << u"高さ"_s << none
                                      << true << u"高さ(px)"_s << false << "";
  QTest::newRow("letter-spacing after text-align")
      << QStringList{"text-align"} << "letter-spacing" << u"文字間隔"_s << none << true
      << u"間隔(px)"_s << false << "";
  QTest::newRow("text-align again, afresh")
      << QStringList{"text-align", "letter-spacing"} << "text-align" << u"横位置揃え"_s
      << QStringList{"", "left", "right", "center", "justify"} << false << "" << false << "";
  QTest::newRow("color after font-size") << QStringList{"font-size"} << "color" << u"フォント色"_s
                                         << none << true << u"色"_s << false << "";
  QTest::newRow("font-size after background-position")
      << QStringList{"background-position"} << "font-size" << u"フォントサイズ"_s
      << QStringList{"", "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"}
      << false << "" << true << u"orサイズ(pt)"_s;
  QTest::newRow("empty entry after font-size") << QStringList{"font-size"} << ""
                                               << "" << none << false << "" << false << "";
  QTest::newRow("empty entry after background-position")
      << QStringList{"background-position"} << ""
      << "" << none << false << "" << false << "";
}

// After a pick exactly the inputs of the property's kind are shown, with
// their captions, the edits empty and nothing picked in the keyword list,
// whatever the properties picked before had shown and held.
void TestCssPanel::PickShowsInputsOfKind() {
  QFETCH(QStringList, before);
  QFETCH(QString, property);
  QFETCH(QString, description);
  QFETCH(QStringList, keywords);
  QFETCH(bool, firstShown);
  QFETCH(QString, firstCaption);
  QFETCH(bool, secondShown);
  QFETCH(QString, secondCaption);

  for (const QString& earlier : before) {
    PICK(Properties, earlier);
    FillShownInputs();
    if (QTest::currentTestFailed()) return;
  }
  PICK(Properties, property);

  QCOMPARE(Description->text(), description);
  QCOMPARE(Keywords->isHidden(), keywords.isEmpty());
  QCOMPARE(Items(Keywords), keywords);
  QCOMPARE(Keywords->currentIndex(), -1);
  QCOMPARE(Keywords->currentText(), QString());
  QCOMPARE(FirstEdit->isHidden(), !firstShown);
  QCOMPARE(FirstEdit->text(), QString());
  QCOMPARE(FirstCaption->text(), firstCaption);
  QCOMPARE(SecondEdit->isHidden(), !secondShown);
  QCOMPARE(SecondEdit->text(), QString());
  QCOMPARE(SecondCaption->text(), secondCaption);
  // The keyword list and the first edit share one place.
  QVERIFY(Keywords->isHidden() || FirstEdit->isHidden());
}

// CLEAR picks row 0 from code; the same must hold for any pick from code.
void TestCssPanel::ProgramPickChangesNothing() {
  const QStringList before = PanelState(TagCssPage, false);
  Properties->setCurrentIndex(13);  // font-size
  Properties->setCurrentIndex(4);   // background-position
  QStringList after = PanelState(TagCssPage, false);
  QCOMPARE(after.size(), before.size());
  for (int i = 0; i < after.size(); ++i)
    if (after[i].startsWith(QStringLiteral("ComboBox4"))) after[i] = before[i];
  QCOMPARE(after, before);
}

void TestCssPanel::ClipPublishesDeclaration_data() {
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("keyword");
  QTest::addColumn<QString>("first");
  QTest::addColumn<QString>("second");
  QTest::addColumn<QString>("expected");

  QTest::newRow("color example") << "color"
                                 << ""
                                 << "#ffffff"
                                 << ""
                                 << "color: #ffffff";
  QTest::newRow("border-style, nothing picked") << "border-style"
                                                << ""
                                                << ""
                                                << ""
                                                << "border-style: ";
  QTest::newRow("border-style solid") << "border-style"
                                      << "solid"
                                      << ""
                                      << ""
                                      << "border-style: solid";
  QTest::newRow("font-size typed") << "font-size"
                                   << ""
                                   << ""
                                   << "12"
                                   << "font-size: 12pt";
  QTest::newRow("font-size keyword and typed") << "font-size"
                                               << "large"
                                               << ""
                                               << "12"
                                               << "font-size: large";
  QTest::newRow("background-position") << "background-position"
                                       << ""
                                       << "10"
                                       << "20"
                                       << "background-position: 10px 20px";
  QTest::newRow("background-position, first only") << "background-position"
                                                   << ""
                                                   << "10"
                                                   << ""
                                                   << "background-position: 10px px";
  QTest::newRow("width") << "width"
                         << ""
                         << "100"
                         << ""
                         << "width: 100px";
  QTest::newRow("width, empty") << "width"
                                << ""
                                << ""
                                << ""
                                << "width: px";
  QTest::newRow("margin, leading space") << "margin"
                                         << ""
                                         << " 5"
                                         << ""
                                         << "margin:  5px";
  QTest::newRow("font-family, verbatim") << "font-family"
                                         << ""
                                         << "Arial, sans-serif"
                                         << ""
                                         << "font-family: Arial, sans-serif";
  QTest::newRow("nothing picked") << ""
                                  << ""
                                  << ""
                                  << ""
                                  << ": ";
}

// Also: CLIP leaves the panel as it was, going back to the page shows the
// same values, and a second CLIP publishes the same text.
void TestCssPanel::ClipPublishesDeclaration() {
  QFETCH(QString, property);
  QFETCH(QString, keyword);
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(QString, expected);

  if (!property.isEmpty()) PICK(Properties, property);
  if (!keyword.isEmpty()) PICK(Keywords, keyword);
  QVERIFY(!FirstEdit->isHidden() || first.isEmpty());
  QVERIFY(!SecondEdit->isHidden() || second.isEmpty());
  QTest::keyClicks(FirstEdit, first);
  QTest::keyClicks(SecondEdit, second);
  const QStringList panel = PanelState(TagCssPage, false);

  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
  QCOMPARE(PanelState(TagCssPage, false), panel);

  ClickTab(TagCssPage);
  QCOMPARE(PanelState(TagCssPage, false), panel);
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
}

// A picked keyword wins over a typed size, which comes back once the
// keyword list's empty entry is picked again.
void TestCssPanel::PickedKeywordWinsOverTypedSize() {
  PICK(Properties, "font-size");
  QTest::keyClicks(SecondEdit, "12");
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED("font-size: 12pt");

  ClickTab(TagCssPage);
  PICK(Keywords, "large");
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED("font-size: large");
  QCOMPARE(SecondEdit->text(), QStringLiteral("12"));

  ClickTab(TagCssPage);
  PICK(Keywords, "");
  QCOMPARE(Keywords->currentIndex(), 0);
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED("font-size: 12pt");
}

void TestCssPanel::ValueOfPreviousPropertyIsGone() {
  PICK(Properties, "width");
  QTest::keyClicks(FirstEdit, "100");
  PICK(Properties, "height");
  QCOMPARE(FirstEdit->text(), QString());
  QCOMPARE(FirstCaption->text(), u"高さ(px)"_s);
  QCOMPARE(Description->text(), u"高さ"_s);
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED("height: px");
}

void TestCssPanel::ClearResetsPanelOnly() {
  auto* tagList = Find<QComboBox>("ComboBox3");
  PICK(tagList, "td");
  QTest::keyClicks(Find<QLineEdit>("Edit17"), "cell");
  QTest::keyClicks(Find<QLineEdit>("Edit20"), "2");
  PICK(Properties, "font-size");
  PICK(Keywords, "large");
  QTest::keyClicks(SecondEdit, "12");
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED("font-size: large");
  ClickTab(TagCssPage);
  const QStringList tagPanel = PanelState(TagCssPage, true);

  QTest::mouseClick(Find<QPushButton>("Button6"), Qt::LeftButton);
  QCOMPARE(Properties->currentIndex(), 0);
  QCOMPARE(Properties->currentText(), QString());
  QCOMPARE(Description->text(), QString());
  QVERIFY(Keywords->isHidden());
  QCOMPARE(Keywords->count(), 0);
  QVERIFY(FirstEdit->isHidden());
  QVERIFY(SecondEdit->isHidden());
  QCOMPARE(FirstEdit->text(), QString());
  QCOMPARE(SecondEdit->text(), QString());
  QCOMPARE(FirstCaption->text(), QString());
  QCOMPARE(SecondCaption->text(), QString());
  QCOMPARE(PanelState(TagCssPage, true), tagPanel);
  QCOMPARE(Memo->Text(), QStringLiteral("font-size: large"));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("font-size: large"));
  QCOMPARE(Pages->currentWidget(), TagCssPage);

  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(": ");
}

void TestCssPanel::DescriptionIsGreen() {
  PICK(Properties, "color");
  const QPalette palette = Description->palette();
  QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(0x00, 0x80, 0x00));
  QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), QColor(0x00, 0x80, 0x00));
}

void TestCssPanel::TabOrder_data() {
  QTest::addColumn<QStringList>("picks");
  QTest::addColumn<QStringList>("order");

  QTest::newRow("nothing picked") << QStringList{}
                                  << QStringList{"ComboBox4", "Button5", "Button6"};
  QTest::newRow("border-style") << QStringList{"border-style"}
                                << QStringList{"ComboBox4", "ComboBox5", "Button5", "Button6"};
  QTest::newRow("color") << QStringList{"color"}
                         << QStringList{"ComboBox4", "Edit24", "Button5", "Button6"};
  QTest::newRow("background-position")
      << QStringList{"background-position"}
      << QStringList{"ComboBox4", "Edit24", "Edit25", "Button5", "Button6"};
  QTest::newRow("font-size") << QStringList{"font-size"}
                             << QStringList{"ComboBox4", "ComboBox5", "Edit25", "Button5",
                                            "Button6"};
  QTest::newRow("empty entry after font-size")
      << QStringList{"font-size", ""} << QStringList{"ComboBox4", "Button5", "Button6"};
}

void TestCssPanel::TabOrder() {
  QFETCH(QStringList, picks);
  QFETCH(QStringList, order);

  for (const QString& property : picks) PICK(Properties, property);
  Properties->setFocus(Qt::TabFocusReason);
  QStringList visited{FocusName()};
  while (visited.size() < order.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << FocusName();
  }
  QCOMPARE(visited, order);
}

QTEST_MAIN(TestCssPanel)
#include "tst_css_panel.moc"
