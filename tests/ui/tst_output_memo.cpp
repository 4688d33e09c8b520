#include "form1_fixture.h"

namespace {
const QChar Nbsp(0x00A0);
const QChar LineSep(0x2028);
const QChar ParaSep(0x2029);

// Compares whole texts and shows every break and invisible character on failure.
#define COMPARE_TEXT(actual, expected) QCOMPARE(Escaped(actual), Escaped(expected))
}  // namespace

class TestOutputMemo : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void SetTextReadsBackExactly_data();
  void SetTextReadsBackExactly();
  void SetTextReplacesEverything();
  void BigTextStaysExact();
  void TypedLinesAreJoinedByCrLf_data();
  void TypedLinesAreJoinedByCrLf();
  void EditKeepsUntouchedCharacters();
  void UndoAfterSetTextBringsNothingBack();
  void UndoOfATypedEditAfterSetText();
  void FontChangeIsNoEdit();

 private:
  TOutputMemo* Memo = nullptr;
};

void TestOutputMemo::init() {
  Memo = new TOutputMemo;
  Memo->show();
  QApplication::setActiveWindow(Memo);
  Memo->setFocus();
}

void TestOutputMemo::cleanup() {
  delete Memo;
  Memo = nullptr;
}

void TestOutputMemo::SetTextReadsBackExactly_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << QString();
  QTest::newRow("one line") << QStringLiteral("<td class=\"cell\"></td>");
  QTest::newRow("crlf") << QStringLiteral("a\r\nb\r\nc");
  QTest::newRow("trailing crlf") << QStringLiteral("<?xml version=\"1.0\"?>\r\n<html>\r\n");
  QTest::newRow("crlf only") << QStringLiteral("\r\n");
  QTest::newRow("lf only") << QStringLiteral("a\nb\n\nc\n");
  QTest::newRow("cr only") << QStringLiteral("a\rb\r\rc\r");
  QTest::newRow("mixed breaks") << QStringLiteral("a\r\nb\nc\rd\n\re\r\r\nf");
  QTest::newRow("nbsp") << QStringLiteral("a") + Nbsp + QStringLiteral("b ") + Nbsp + Nbsp;
  QTest::newRow("u2028 u2029")
      << QStringLiteral("a") + LineSep + QStringLiteral("b") + ParaSep + QStringLiteral("c");
  QTest::newRow("tab") << QStringLiteral("\ta\t\tb\t");
  QTest::newRow("control characters") << QStringLiteral("a\x01\x0b\x0c\x1f" "b");
  QTest::newRow("japanese") << QStringLiteral(u"表のセル(B)\r\n列結合数　行結合数");
  QTest::newRow("astral") << QStringLiteral(u"\U0001F600 \U00020BB7野家 \U0001D11E");
  QTest::newRow("spaces only") << QStringLiteral("   ");
}

void TestOutputMemo::SetTextReadsBackExactly() {
  QFETCH(QString, text);
  Memo->SetText(text);
  COMPARE_TEXT(Memo->Text(), text);
}

void TestOutputMemo::SetTextReplacesEverything() {
  Memo->SetText(QStringLiteral("old\r\ntext"));
  QTest::keyClicks(Memo, QStringLiteral("typed"));
  Memo->SetText(QStringLiteral("new\ntext"));
  COMPARE_TEXT(Memo->Text(), QStringLiteral("new\ntext"));
  COMPARE_TEXT(Memo->toPlainText(), QStringLiteral("new\ntext"));
  Memo->SetText(QString());
  QVERIFY(Memo->Text().isEmpty());
  QVERIFY(Memo->toPlainText().isEmpty());
}

void TestOutputMemo::BigTextStaysExact() {
  QString line = QStringLiteral("<p>") + Nbsp + QStringLiteral(u"段落\U0001F600</p>");
  QString text;
  const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
  for (int i = 0; text.size() < 2 * 1024 * 1024; ++i) text += line + breaks[i % 3];
  Memo->SetText(text);
  QCOMPARE(Memo->Text().size(), text.size());
  QVERIFY(Memo->Text() == text);
  QCOMPARE(Memo->document()->blockCount(), text.count(QStringLiteral("<p>")) + 1);
}

void TestOutputMemo::TypedLinesAreJoinedByCrLf_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::newRow("return") << Qt::Key_Return << Qt::KeyboardModifiers();
  QTest::newRow("shift return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier);
  QTest::newRow("keypad enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
  QTest::newRow("shift keypad enter")
      << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
}

void TestOutputMemo::TypedLinesAreJoinedByCrLf() {
  QFETCH(Qt::Key, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QTest::keyClicks(Memo, QStringLiteral("one"));
  QTest::keyClick(Memo, key, modifiers);
  QTest::keyClicks(Memo, QStringLiteral("two"));
  QTest::keyClick(Memo, key, modifiers);
  COMPARE_TEXT(Memo->Text(), QStringLiteral("one\r\ntwo\r\n"));
  QCOMPARE(Memo->document()->blockCount(), 3);
}

// Once edited, the text comes from the document's blocks: every break becomes
// CR LF, while the characters inside the lines stay as they were set.
void TestOutputMemo::EditKeepsUntouchedCharacters() {
  const QString line1 = QStringLiteral("a") + Nbsp + QStringLiteral("b") + LineSep + QStringLiteral("c");
  const QString line2 = QStringLiteral(u"\t\U0001F600表");
  Memo->SetText(line1 + QStringLiteral("\n") + line2 + QStringLiteral("\r"));
  Memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(Memo, QStringLiteral("x"));
  COMPARE_TEXT(Memo->Text(), line1 + QStringLiteral("\r\n") + line2 + QStringLiteral("\r\nx"));
}

// Undo must not restore a document that the kept exact text no longer matches.
void TestOutputMemo::UndoAfterSetTextBringsNothingBack() {
  QTest::keyClicks(Memo, QStringLiteral("typed"));
  Memo->SetText(QStringLiteral("set\rtext"));
  QVERIFY(!Memo->document()->isUndoAvailable());
  Memo->undo();
  COMPARE_TEXT(Memo->Text(), QStringLiteral("set\rtext"));
  COMPARE_TEXT(Memo->toPlainText(), QStringLiteral("set\ntext"));
}

void TestOutputMemo::UndoOfATypedEditAfterSetText() {
  Memo->SetText(QStringLiteral("set\ntext"));
  Memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(Memo, QStringLiteral("!"));
  COMPARE_TEXT(Memo->Text(), QStringLiteral("set\r\ntext!"));
  Memo->undo();
  COMPARE_TEXT(Memo->Text(), QStringLiteral("set\r\ntext"));
  Memo->redo();
  COMPARE_TEXT(Memo->Text(), QStringLiteral("set\r\ntext!"));
}

void TestOutputMemo::FontChangeIsNoEdit() {
  Memo->SetText(QStringLiteral("a\rb"));
  QFont font = Memo->font();
  font.setPixelSize(20);
  Memo->setFont(font);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  COMPARE_TEXT(Memo->Text(), QStringLiteral("a\rb"));
}

QTEST_MAIN(TestOutputMemo)
#include "tst_output_memo.moc"
