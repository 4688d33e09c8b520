#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>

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
  void AnyTextAfterAnyOtherShowsAsSet();
  void SetTextAgainStartsAtTheTop();
  void BigTextStaysExact();
  void LongTextIsShownFirstAndFilledInTurns();
  void ActingOnTheTextFinishesTheFill_data();
  void ActingOnTheTextFinishesTheFill();
  void NewTextStopsTheFill();
  void LongWordsWrapAnywhere_data();
  void LongWordsWrapAnywhere();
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

namespace {

// Lines of every break kind and some Japanese, `chars` long or a little more.
QString BigText(qsizetype chars) {
  const QString line = QStringLiteral("<p>") + Nbsp + QStringLiteral(u"段落\U0001F600</p>");
  const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")};
  QString text;
  for (int i = 0; text.size() < chars; ++i) text += line + breaks[i % 3];
  return text;
}

// The blocks the document would hold had it taken the text in one go.
QStringList BlocksOf(const QTextDocument& document) {
  QStringList blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    blocks += block.text();
  return blocks;
}

QStringList BlocksOf(const QString& text) {
  QTextDocument document;
  document.setPlainText(text);
  return BlocksOf(document);
}

}  // namespace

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

// A text set after another reuses the lines they share; whatever the two are,
// the view must end up as if the second had been set alone.
void TestOutputMemo::AnyTextAfterAnyOtherShowsAsSet() {
  const QString pieces[] = {QStringLiteral("<p>"), QStringLiteral("a"), QStringLiteral(u"表"),
                            QString(Nbsp), QString(LineSep), QStringLiteral("\r\n"),
                            QStringLiteral("\n"), QStringLiteral("\r"), QString(ParaSep),
                            QString(QChar(0xFDD0)), QString(QChar(0xFDD1))};
  QRandomGenerator random(20261212);
  auto randomText = [&] {
    QString text;
    for (int n = random.bounded(12); n > 0; --n) text += pieces[random.bounded(11)];
    return text;
  };
  QString before = randomText();
  for (int round = 0; round < 3000; ++round) {
    // Often a near copy: lines kept at the start and end, some changed between.
    QString after = random.bounded(2) ? randomText() : before;
    if (random.bounded(2)) after.insert(random.bounded(after.size() + 1), randomText());
    if (random.bounded(2) && !after.isEmpty())
      after.remove(random.bounded(after.size()), random.bounded(4));
    Memo->SetText(before);
    Memo->SetText(after);
    const QString pair = Escaped(before) + QStringLiteral(" then ") + Escaped(after);
    QVERIFY2(Memo->Text() == after, qPrintable(pair));
    QVERIFY2(BlocksOf(*Memo->document()) == BlocksOf(after), qPrintable(pair));
    QVERIFY2(!Memo->document()->isUndoAvailable(), qPrintable(pair));
    before = after;
  }
}

void TestOutputMemo::SetTextAgainStartsAtTheTop() {
  const QString lines = QStringLiteral("<meta name=\"keyword\" content=\"\" />\r\n").repeated(200);
  Memo->SetText(lines + QStringLiteral("old end"));
  Memo->moveCursor(QTextCursor::End);
  Memo->moveCursor(QTextCursor::Up, QTextCursor::KeepAnchor);
  QVERIFY(Memo->verticalScrollBar()->value() > 0);
  Memo->SetText(lines + QStringLiteral("new end"));
  QCOMPARE(Memo->textCursor().position(), 0);
  QVERIFY(!Memo->textCursor().hasSelection());
  QCOMPARE(Memo->verticalScrollBar()->value(), 0);
  COMPARE_TEXT(Memo->toPlainText().right(7), QStringLiteral("new end"));
}

void TestOutputMemo::BigTextStaysExact() {
  const QString text = BigText(2 * 1024 * 1024);
  Memo->SetText(text);
  QVERIFY(Memo->Text() == text);
  Memo->FinishFilling();
  QVERIFY(Memo->Text() == text);
  QCOMPARE(Memo->document()->blockCount(), text.count(QStringLiteral("<p>")) + 1);
}

// The first slice is cut between the CR and the LF of one break: a fill that
// split them would give the view an empty line that is not in the text.
void TestOutputMemo::LongTextIsShownFirstAndFilledInTurns() {
  const QString text = QString(64 * 1024 - 1, u'x') + QStringLiteral("\r\n") + BigText(512 * 1024);
  Memo->SetText(text);
  QVERIFY(Memo->Filling());
  QVERIFY(Memo->Text() == text);
  QVERIFY(Memo->toPlainText().startsWith(QString(64 * 1024 - 1, u'x')));
  QVERIFY(!Memo->document()->isUndoAvailable());

  QTRY_VERIFY(!Memo->Filling());
  QVERIFY(Memo->Text() == text);
  QCOMPARE(BlocksOf(*Memo->document()), BlocksOf(text));
  QVERIFY(!Memo->document()->isUndoAvailable());
  QCOMPARE(Memo->textCursor().position(), 0);
}

void TestOutputMemo::ActingOnTheTextFinishesTheFill_data() {
  QTest::addColumn<QString>("act");
  QTest::newRow("key") << QStringLiteral("key");
  QTest::newRow("input method") << QStringLiteral("input method");
  QTest::newRow("mouse") << QStringLiteral("mouse");
}

// An edit or a selection made while part of the text is still on its way
// would otherwise act on a document that lacks the rest.
void TestOutputMemo::ActingOnTheTextFinishesTheFill() {
  QFETCH(QString, act);
  const QString line = QStringLiteral(u"行の\u00a0テキスト\r\n");
  const QString text = line.repeated(100000);
  Memo->SetText(text);
  QVERIFY(Memo->Filling());
  if (act == QLatin1String("key")) {
    QTest::keyClick(Memo, Qt::Key_A);
  } else if (act == QLatin1String("input method")) {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("a"));
    QApplication::sendEvent(Memo, &commit);
  } else {
    QTest::mouseClick(Memo->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::keyClick(Memo, Qt::Key_A);
  }
  QVERIFY(!Memo->Filling());
  COMPARE_TEXT(Memo->Text().left(40), QStringLiteral("a") + text.left(39));
  QVERIFY(Memo->Text() == QStringLiteral("a") + text);
}

void TestOutputMemo::NewTextStopsTheFill() {
  Memo->SetText(BigText(1024 * 1024));
  QVERIFY(Memo->Filling());
  Memo->SetText(QStringLiteral("short\r\ntext"));
  QVERIFY(!Memo->Filling());
  QTest::qWait(50);
  COMPARE_TEXT(Memo->toPlainText(), QStringLiteral("short\ntext"));
  COMPARE_TEXT(Memo->Text(), QStringLiteral("short\r\ntext"));
}

void TestOutputMemo::LongWordsWrapAnywhere_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("anywhere");
  QTest::newRow("header lines") << QStringLiteral("<meta name=\"keyword\" />\r\n").repeated(500) << false;
  QTest::newRow("a long URL") << QStringLiteral("http://example.jp/") + QString(900, u'a') << false;
  QTest::newRow("Japanese without spaces") << QStringLiteral(u"日本語の段落。").repeated(1000) << false;
  QTest::newRow("a word of 1001") << QStringLiteral("a ") + QString(1001, u'x') << true;
  QTest::newRow("no-break spaces do not break")
      << (QStringLiteral("word") + Nbsp).repeated(300) << true;
}

// Only the showing changes: the text reads back as it was set.
void TestOutputMemo::LongWordsWrapAnywhere() {
  QFETCH(QString, text);
  QFETCH(bool, anywhere);
  Memo->SetText(text);
  QCOMPARE(Memo->wordWrapMode(), anywhere ? QTextOption::WrapAnywhere
                                          : QTextOption::WrapAtWordBoundaryOrAnywhere);
  QVERIFY(Memo->Text() == text);
  Memo->SetText(QStringLiteral("short"));
  QCOMPARE(Memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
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
