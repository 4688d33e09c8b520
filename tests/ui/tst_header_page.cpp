#include <QPushButton>

#include "form1_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The header of a page left as at start: SHIFT_JIS, no JavaScript, no field set.
const QString StartHeader = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"\r\n"
    "   \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\">\r\n"
    "<head>\r\n"
    "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=SHIFT_JIS\" />\r\n"
    "  <meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\r\n"
    "  <meta name=\"generator\" content=\"MARKQUILL for XHTML1.1/CSS1 Ver.2.01\" />\r\n"
    "  <title></title>\r\n"
    "  <style type=\"text/css\">\r\n"
    "  <!--\r\n"
    "  -->\r\n"
    "  </style>\r\n"
    "</head>\r\n"
    "\r\n"
    "<body>\r\n"
    "\r\n"
    "</body>\r\n"
    "</html>\r\n");

// Line numbers, from 0, of the start header's lines that the cases change or
// insert before.
enum StartLine {
  XmlLine = 0,
  ContentTypeLine = 5,
  StyleTypeLine = 6,
  GeneratorLine = 7,
  TitleLine = 8,
  StyleEndLine = 11
};

QStringList StartLines() {
  QStringList lines = StartHeader.split(QStringLiteral("\r\n"));
  lines.removeLast();  // after the last CR LF
  return lines;
}

QString Joined(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

QString WithCharset(const QString& charset) {
  QStringList lines = StartLines();
  lines[XmlLine] = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(charset);
  lines[ContentTypeLine] =
      QStringLiteral("  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\" />")
          .arg(charset);
  return Joined(lines);
}

QString WithLine(int at, const QString& line) {
  QStringList lines = StartLines();
  lines.insert(at, line);
  return Joined(lines);
}

// Lines inserted before the given start lines, in order.
QString WithLines(const QList<QPair<int, QString>>& inserted) {
  QStringList lines = StartLines();
  int shift = 0;
  for (const auto& [before, line] : inserted) lines.insert(before + shift++, line);
  return Joined(lines);
}

QString WithTitle(const QString& title) {
  QStringList lines = StartLines();
  lines[TitleLine] = QStringLiteral("  <title>%1</title>").arg(title);
  return Joined(lines);
}

const QString ScriptTypeLine =
    QStringLiteral("  <meta http-equiv=\"Content-Script-Type\" content=\"text/javascript\" />");

// What a user can see of each input on the page, one line per input.
QStringList PageState(QWidget* page) {
  QStringList state;
  for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
      state << QStringLiteral("%1 '%2'").arg(w->objectName(), edit->text());
    if (auto* list = qobject_cast<QComboBox*>(w))
      state << QStringLiteral("%1 #%2 '%3'")
                   .arg(w->objectName())
                   .arg(list->currentIndex())
                   .arg(list->currentText());
  }
  return state;
}

const char* const EditNames[] = {"Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",
                                 "Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11", "Edit12",
                                 "Edit13", "Edit14", "Edit15", "Edit16"};

// Every edit holding its own name, so that two edits read into each other's
// fields show as two lines that differ.
const QString EveryEditHeader =
    WithLines({
                  {ContentTypeLine, R"(  <base href="Edit7" />)"},
                  {GeneratorLine, R"(  <meta name="author" content="Edit1" />)"},
                  {GeneratorLine, R"(  <meta name="description" content="Edit2" />)"},
                  {GeneratorLine, R"(  <meta name="keyword" content="Edit3" />)"},
                  {TitleLine, R"(  <link rev="made" href="mailto:Edit4" />)"},
                  {TitleLine, R"(  <link rel="stylesheet" href="Edit5" />)"},
                  {TitleLine, R"(  <link rel="contents" href="Edit8" />)"},
                  {TitleLine, R"(  <link rel="index" href="Edit9" />)"},
                  {TitleLine, R"(  <link rel="parent" href="Edit10" />)"},
                  {TitleLine, R"(  <link rel="start" href="Edit11" />)"},
                  {TitleLine, R"(  <link rel="next" href="Edit12" />)"},
                  {TitleLine, R"(  <link rel="prev" href="Edit13" />)"},
                  {StyleEndLine, "    a:link { color: Edit14 }"},
                  {StyleEndLine, "    a:visited { color: Edit15 }"},
                  {StyleEndLine, "    a:active { color: Edit16 }"},
              })
        .replace(QStringLiteral("<title></title>"), QStringLiteral("<title>Edit6</title>"));

enum class Action { None, PickByArrowKeys, TypeIntoList, TypeIntoEdit, TypeIntoEveryEdit };

}  // namespace

Q_DECLARE_METATYPE(Action)

class TestHeaderPage : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void StartState();
  void ClipPublishesHeader_data();
  void ClipPublishesHeader();
  void ScriptLineFollowsPick();
  void ClearRestoresStartHeader();
  void ClearTouchesNothingElse();
  void TabOrder();

 private:
  void PickByArrowKeys(QComboBox* list, const QString& entry);
  void TypeIntoList(QComboBox* list, const QString& text);

  QWidget* HeaderPage = nullptr;
  QComboBox* Charset = nullptr;
  QComboBox* JavaScript = nullptr;
  QPushButton* Clip = nullptr;
  QPushButton* Clear = nullptr;
};

void TestHeaderPage::init() {
  OpenForm();
  if (QTest::currentTestFailed()) return;
  HeaderPage = Find<QWidget>("TabSheet2");
  Charset = Find<QComboBox>("ComboBox1");
  JavaScript = Find<QComboBox>("ComboBox2");
  Clip = Find<QPushButton>("Button1");
  Clear = Find<QPushButton>("Button2");
  ShowPage(HeaderPage);
}

void TestHeaderPage::cleanup() { CloseForm(); }

// Down arrow on the focused list picks the next entry and emits activated,
// as a user's pick does.
void TestHeaderPage::PickByArrowKeys(QComboBox* list, const QString& entry) {
  const int target = list->findText(entry);
  QVERIFY(target >= 0);
  QVERIFY(target > list->currentIndex());
  list->setFocus(Qt::OtherFocusReason);
  while (list->currentIndex() < target) QTest::keyClick(list, Qt::Key_Down);
  QCOMPARE(list->currentText(), entry);
}

// Replaces the editable list's text by typing over all of it.
void TestHeaderPage::TypeIntoList(QComboBox* list, const QString& text) {
  list->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(list, Qt::Key_Backspace);
  else
    Type(list, text);
  QCOMPARE(list->currentText(), text);
}

void TestHeaderPage::StartState() {
  QCOMPARE(Charset->currentText(), QStringLiteral("SHIFT_JIS"));
  QCOMPARE(Charset->currentIndex(), 0);
  QCOMPARE(JavaScript->currentText(), u"使わない"_s);
  QCOMPARE(JavaScript->currentIndex(), -1);
  for (const char* name : EditNames) QVERIFY2(Find<QLineEdit>(name)->text().isEmpty(), name);
}

void TestHeaderPage::ClipPublishesHeader_data() {
  QTest::addColumn<Action>("action");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");

  QTest::newRow("right after start") << Action::None << ""
                                     << "" << StartHeader;
  QTest::newRow("javascript used") << Action::PickByArrowKeys << "ComboBox2" << u"使う"_s
                                   << WithLine(StyleTypeLine, ScriptTypeLine);
  QTest::newRow("utf-8 picked") << Action::PickByArrowKeys << "ComboBox1"
                                << "UTF-8" << WithCharset("UTF-8");
  QTest::newRow("euc-jp picked") << Action::PickByArrowKeys << "ComboBox1"
                                 << "EUC-JP" << WithCharset("EUC-JP");
  QTest::newRow("unlisted charset typed in small letters") << Action::TypeIntoList << "ComboBox1"
                                                           << "us-ascii" << WithCharset("us-ascii");
  QTest::newRow("listed charset typed in small letters") << Action::TypeIntoList << "ComboBox1"
                                                         << "utf-8" << WithCharset("utf-8");
  QTest::newRow("charset emptied") << Action::TypeIntoList << "ComboBox1"
                                   << "" << WithCharset("");
  QTest::newRow("title only") << Action::TypeIntoEdit << "Edit6"
                              << "A & B" << WithTitle("A & B");
  QTest::newRow("title in Japanese")
      << Action::TypeIntoEdit << "Edit6" << u"会社案内"_s << WithTitle(u"会社案内"_s);
  QTest::newRow("link colour only")
      << Action::TypeIntoEdit << "Edit14"
      << "#0000ff" << WithLine(StyleEndLine, "    a:link { color: #0000ff }");
  QTest::newRow("author of spaces")
      << Action::TypeIntoEdit << "Edit1"
      << "   " << WithLine(GeneratorLine, R"(  <meta name="author" content="   " />)");
  QTest::newRow("base url only") << Action::TypeIntoEdit << "Edit7"
                                 << " x" << WithLine(ContentTypeLine, R"(  <base href=" x" />)");
  QTest::newRow("previous only") << Action::TypeIntoEdit << "Edit13"
                                 << "p.html"
                                 << WithLine(TitleLine, R"(  <link rel="prev" href="p.html" />)");
  QTest::newRow("every edit, each its own name") << Action::TypeIntoEveryEdit << ""
                                                 << "" << EveryEditHeader;
}

// Also: CLIP leaves the page as it was, going back to it shows the same
// values, and a second CLIP publishes the same header.
void TestHeaderPage::ClipPublishesHeader() {
  QFETCH(Action, action);
  QFETCH(QString, target);
  QFETCH(QString, text);
  QFETCH(QString, expected);

  const QByteArray name = target.toLatin1();
  switch (action) {
    case Action::None:
      break;
    case Action::PickByArrowKeys:
      PickByArrowKeys(Find<QComboBox>(name), text);
      break;
    case Action::TypeIntoList:
      TypeIntoList(Find<QComboBox>(name), text);
      break;
    case Action::TypeIntoEdit:
      Type(Find<QLineEdit>(name), text);
      break;
    case Action::TypeIntoEveryEdit:
      for (const char* edit : EditNames) Type(Find<QLineEdit>(edit), QString::fromLatin1(edit));
      break;
  }
  if (QTest::currentTestFailed()) return;
  const QStringList page = PageState(HeaderPage);

  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
  QCOMPARE(PageState(HeaderPage), page);

  ClickTab(HeaderPage);
  QCOMPARE(PageState(HeaderPage), page);
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(expected);
}

// Only a pick of "使う" writes the line; picking "使わない" takes it out again.
void TestHeaderPage::ScriptLineFollowsPick() {
  PickByArrowKeys(JavaScript, u"使う"_s);
  if (QTest::currentTestFailed()) return;
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(WithLine(StyleTypeLine, ScriptTypeLine));

  ClickTab(HeaderPage);
  PickByArrowKeys(JavaScript, u"使わない"_s);
  if (QTest::currentTestFailed()) return;
  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(StartHeader);
}

// The typed charset keeps entry 0 picked underneath, so CLEAR must restore
// the text even though the pick does not change.
void TestHeaderPage::ClearRestoresStartHeader() {
  TypeIntoList(Charset, "us-ascii");
  PickByArrowKeys(JavaScript, u"使う"_s);
  if (QTest::currentTestFailed()) return;
  for (const char* name : EditNames) Type(Find<QLineEdit>(name), QString::fromLatin1(name));

  QTest::mouseClick(Clear, Qt::LeftButton);
  QCOMPARE(Charset->currentText(), QStringLiteral("SHIFT_JIS"));
  QCOMPARE(Charset->currentIndex(), 0);
  QCOMPARE(JavaScript->currentText(), u"使わない"_s);
  QCOMPARE(JavaScript->currentIndex(), 1);
  for (const char* name : EditNames) QVERIFY2(Find<QLineEdit>(name)->text().isEmpty(), name);

  QTest::mouseClick(Clip, Qt::LeftButton);
  EXPECT_PUBLISHED(StartHeader);
}

void TestHeaderPage::ClearTouchesNothingElse() {
  PickByArrowKeys(Charset, "UTF-8");
  if (QTest::currentTestFailed()) return;
  QTest::mouseClick(Clip, Qt::LeftButton);
  const QString published = WithCharset("UTF-8");
  EXPECT_PUBLISHED(published);
  ClickTab(HeaderPage);
  Type(Find<QLineEdit>("Edit6"), "later");

  QTest::mouseClick(Clear, Qt::LeftButton);
  QCOMPARE(Escaped(Memo->Text()), Escaped(published));
  QCOMPARE(Escaped(QGuiApplication::clipboard()->text()), Escaped(published));
  QCOMPARE(Pages->currentWidget(), HeaderPage);
}

// Down each column of the grid, then the next column, then CLIP and CLEAR.
void TestHeaderPage::TabOrder() {
  QStringList order{"ComboBox1", "ComboBox2"};
  for (const char* name : EditNames) order << QString::fromLatin1(name);
  order << "Button1"
        << "Button2";

  Charset->setFocus(Qt::TabFocusReason);
  QStringList visited{FocusName()};
  while (visited.size() < order.size()) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << FocusName();
  }
  QCOMPARE(visited, order);
}

QTEST_MAIN(TestHeaderPage)
#include "tst_header_page.moc"
