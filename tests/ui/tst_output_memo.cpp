#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextBlock>
#include <memory>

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
  void EditsChangeOnlyWhatTheyEdit_data();
  void EditsChangeOnlyWhatTheyEdit();
  void AnyEditsUndoneGiveBackTheTextAsSet();
  void CopyGivesTheSelectionAsItReadsBack();
  void UndoAfterSetTextBringsNothingBack();
  void FontChangeIsNoEdit();

 private:
  TOutputMemo* Memo = nullptr;
};

void TestOutputMemo::init() {
  Memo = new TOutputMemo;
  Memo->show();
  Memo->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Memo));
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
  QTest::newRow("u2028 u2029") << QStringLiteral("a") + LineSep + QStringLiteral("b") + ParaSep +
                                      QStringLiteral("c");
  QTest::newRow("tab") << QStringLiteral("\ta\t\tb\t");
  QTest::newRow("control characters") << QStringLiteral(
      "a\x01\x0b\x0c\x1f"
      "b");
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
  const QString pieces[] = {QStringLiteral("<p>"),  QStringLiteral("a"),   QStringLiteral(u"表"),
                            QString(Nbsp),          QString(LineSep),      QStringLiteral("\r\n"),
                            QStringLiteral("\n"),   QStringLiteral("\r"),  QString(ParaSep),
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
    // What the document itself holds, as the first edit will read it.
    QGuiApplication::clipboard()->clear();
    Memo->selectAll();
    Memo->copy();
    QVERIFY2(QGuiApplication::clipboard()->text() == after, qPrintable(pair));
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
  // Once edited, the text is read from the document: every break as it came.
  Memo->moveCursor(QTextCursor::End);
  QTest::keyClick(Memo, Qt::Key_X);
  QVERIFY(Memo->Text() == text + QStringLiteral("x"));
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
  QTest::newRow("header lines") << QStringLiteral("<meta name=\"keyword\" />\r\n").repeated(500)
                                << false;
  QTest::newRow("a long URL") << QStringLiteral("http://example.jp/") + QString(900, u'a') << false;
  QTest::newRow("Japanese without spaces")
      << QStringLiteral(u"日本語の段落。").repeated(1000) << false;
  QTest::newRow("a word of 1000") << QStringLiteral("a ") + QString(1000, u'x') + u' ' << false;
  QTest::newRow("a word of 1001") << QStringLiteral("a ") + QString(1001, u'x') << true;
  QTest::newRow("a word of 1001 after short ones")
      << QStringLiteral("ab ").repeated(701) + QString(1001, u'x') + QStringLiteral(" cd") << true;
  QTest::newRow("words of 1000 one after another")
      << (QString(1000, u'x') + u'\n').repeated(5) << false;
  QTest::newRow("no-break spaces do not break")
      << (QStringLiteral("word") + Nbsp).repeated(300) << true;
}

// Only the showing changes: the text reads back as it was set.
void TestOutputMemo::LongWordsWrapAnywhere() {
  QFETCH(QString, text);
  QFETCH(bool, anywhere);
  Memo->SetText(text);
  QCOMPARE(Memo->wordWrapMode(),
           anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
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

void TestOutputMemo::EditKeepsUntouchedCharacters() {
  const QString line1 =
      QStringLiteral("a") + Nbsp + QStringLiteral("b") + LineSep + QStringLiteral("c");
  const QString line2 = QStringLiteral(u"\t\U0001F600表");
  Memo->SetText(line1 + QStringLiteral("\n") + line2 + QStringLiteral("\r"));
  Memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(Memo, QStringLiteral("x"));
  COMPARE_TEXT(Memo->Text(), line1 + QStringLiteral("\n") + line2 + QStringLiteral("\rx"));
}

namespace {

// A text written with the cursor at '|', or a selection from '[' to ']'.
struct TMarkedText {
  QString Text;
  qsizetype From = 0, To = 0;
};

TMarkedText Unmarked(QString marked) {
  TMarkedText text;
  text.From = marked.indexOf(u'|');
  if (text.From >= 0) {
    text.To = text.From;
    text.Text = marked.remove(text.From, 1);
  } else {
    text.From = marked.indexOf(u'[');
    text.To = marked.indexOf(u']') - 1;
    text.Text = marked.remove(text.From, 1).remove(text.To, 1);
  }
  return text;
}

// Where an offset into a text as set lies in the document, which holds each
// line break as one block break.
int DocumentPosition(const QString& text, qsizetype offset) {
  int position = 0;
  for (qsizetype i = 0; i < offset; ++i)
    if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) ++position;
  return position;
}

void Select(TOutputMemo* memo, int from, int to) {
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

// What a user does to the view; `input` is what is typed, pasted, committed
// by an input method or dropped.
void Act(TOutputMemo* memo, const QString& action, const QString& input) {
  if (action == QLatin1String("type")) {
    QTest::keyClicks(memo, input);
  } else if (action == QLatin1String("enter")) {
    QTest::keyClick(memo, Qt::Key_Return);
  } else if (action == QLatin1String("shift enter")) {
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
  } else if (action == QLatin1String("delete")) {
    QTest::keyClick(memo, Qt::Key_Delete);
  } else if (action == QLatin1String("backspace")) {
    QTest::keyClick(memo, Qt::Key_Backspace);
  } else if (action == QLatin1String("paste")) {
    QGuiApplication::clipboard()->setText(input);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  } else if (action == QLatin1String("input method")) {
    QInputMethodEvent commit;
    commit.setCommitString(input);
    QApplication::sendEvent(memo, &commit);
  } else if (action == QLatin1String("drop")) {
    QMimeData data;
    data.setText(input);
    const QPoint at = memo->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo->viewport(), &drop);
  } else {
    QFAIL(qPrintable(QStringLiteral("no action ") + action));
  }
}

// The same edit on a plain string: what the user should get.
QString Edited(QString text, qsizetype from, qsizetype to, const QString& action,
               const QString& input) {
  const auto crlfAt = [&](qsizetype i) {
    return i >= 0 && text.mid(i, 2) == QLatin1String("\r\n");
  };
  if (action == QLatin1String("delete") && from == to && to < text.size())
    to += crlfAt(from) ? 2 : 1;
  if (action == QLatin1String("backspace") && from == to && from > 0)
    from -= crlfAt(from - 2) ? 2 : 1;
  QString inserted = input;
  if (action.endsWith(QLatin1String("enter"))) inserted = QStringLiteral("\r\n");
  if (action == QLatin1String("delete") || action == QLatin1String("backspace")) inserted.clear();
  return text.replace(from, to - from, inserted);
}

}  // namespace

void TestOutputMemo::EditsChangeOnlyWhatTheyEdit_data() {
  QTest::addColumn<QString>("marked");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("input");
  const QString xyz = QStringLiteral("xyz");
  const QString ps(ParaSep);
  auto row = [](const char* name, const QString& marked, const char* action, const QString& input) {
    QTest::newRow(name) << marked << QString::fromLatin1(action) << input;
  };
  row("type at a line's start", QStringLiteral("ab\r\n|cd\nef\rgh"), "type", xyz);
  row("type in a line's middle", QStringLiteral("ab\nc|d\ref\r\ngh"), "type", xyz);
  row("type at a line's end", QStringLiteral("ab\rcd|\nef\r\ngh"), "type", xyz);
  row("type at the text's start", QStringLiteral("|ab\ncd\r"), "type", xyz);
  row("type at the text's end", QStringLiteral("ab\ncd\r|"), "type", xyz);
  row("type among U+00A0, U+2028 and tab",
      QStringLiteral("a") + Nbsp + QStringLiteral("|") + LineSep + QStringLiteral("\tb\nc"), "type",
      xyz);

  row("Delete joins across CR LF", QStringLiteral("ab|\r\ncd\nef"), "delete", {});
  row("Delete joins across LF", QStringLiteral("ab\r\ncd|\nef\r\n"), "delete", {});
  row("Delete joins across CR", QStringLiteral("ab\ncd|\ref\n"), "delete", {});
  row("Delete joins across U+2029", QStringLiteral("ab\ncd|") + ps + QStringLiteral("ef\r"),
      "delete", {});
  row("Delete an empty line's break", QStringLiteral("ab\n|\r\ncd\ref"), "delete", {});
  row("Delete the break before an empty line", QStringLiteral("ab|\n\r\ncd"), "delete", {});
  row("Backspace joins across CR LF", QStringLiteral("ab\ncd\r\n|ef\n"), "backspace", {});
  row("Backspace joins across LF", QStringLiteral("ab\r\ncd\n|ef\r\n"), "backspace", {});
  row("Backspace joins across CR", QStringLiteral("ab\ncd\r|ef\n"), "backspace", {});
  row("Backspace joins across U+2029", QStringLiteral("ab\r\ncd") + ps + QStringLiteral("|ef\n"),
      "backspace", {});
  row("Backspace joins onto an empty line", QStringLiteral("ab\n\r|cd\ref"), "backspace", {});
  row("Backspace in a line", QStringLiteral("ab\nc|d\r"), "backspace", {});

  row("Enter splits an LF line", QStringLiteral("ab\nc|d\nef"), "enter", {});
  row("Enter splits a CR line", QStringLiteral("ab\rc|d\ref"), "enter", {});
  row("Enter at an LF line's start", QStringLiteral("ab\n|cd\nef"), "enter", {});
  row("Enter at an LF line's end", QStringLiteral("ab\ncd|\nef"), "enter", {});
  row("Enter on an empty line after U+2029",
      QStringLiteral("ab") + ps + QStringLiteral("|") + ps + QStringLiteral("cd"), "enter", {});
  row("Shift+Enter splits an LF line", QStringLiteral("ab\nc|d\nef"), "shift enter", {});

  row("paste LF and CR lines", QStringLiteral("ab\r\nc|d\r\nef"), "paste",
      QStringLiteral("1\n2\r3"));
  row("paste CR LF lines into LF lines", QStringLiteral("ab\nc|d\nef"), "paste",
      QStringLiteral("1\r\n2\r\n"));
  row("paste a break of each kind", QStringLiteral("ab\n|cd"), "paste",
      QStringLiteral("1\r\n2\n3\r4") + ps + QStringLiteral("5") + QChar(0xFDD0) +
          QStringLiteral("6") + QChar(0xFDD1));
  row("paste U+00A0, U+2028 and tabs", QStringLiteral("ab\rc|d"), "paste",
      QStringLiteral("1") + Nbsp + QStringLiteral("2") + LineSep + QStringLiteral("\t3\n"));
  row("paste over lines", QStringLiteral("a[b\r\ncd\ne]f\rg"), "paste", QStringLiteral("1\r2\n"));

  row("type over lines", QStringLiteral("a[b\r\ncd\re]f\ng"), "type", xyz);
  row("type over a whole line and its break", QStringLiteral("ab\r[cd\n]ef\r\n"), "type", xyz);
  row("Delete lines", QStringLiteral("a[b\ncd") + ps + QStringLiteral("e]f\r\n"), "delete", {});
  row("Enter over lines", QStringLiteral("a[b\rcd\ne]f"), "enter", {});

  row("input method commit", QStringLiteral("ab\nc|d\ref"), "input method",
      QStringLiteral(u"日本語"));
  row("input method commit over lines", QStringLiteral("a[b\nc]d\ref"), "input method",
      QStringLiteral(u"変換"));
  row("input method commit with a break", QStringLiteral("ab\nc|d\ref"), "input method",
      QStringLiteral(u"改\n行"));
  row("drop lines", QStringLiteral("ab\r\nc|d\nef"), "drop", QStringLiteral("1\r2\n3\r\n"));
}

// Each edit is one undo step, typed keys merged as Qt merges them: one Ctrl+Z
// gives back the text as set, and redo the edit again.
void TestOutputMemo::EditsChangeOnlyWhatTheyEdit() {
  QFETCH(QString, marked);
  QFETCH(QString, action);
  QFETCH(QString, input);
  const TMarkedText set = Unmarked(marked);
  const QString edited = Edited(set.Text, set.From, set.To, action, input);
  Memo->SetText(set.Text);
  Select(Memo, DocumentPosition(set.Text, set.From), DocumentPosition(set.Text, set.To));
  Act(Memo, action, input);
  COMPARE_TEXT(Memo->Text(), edited);
  QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
  COMPARE_TEXT(Memo->Text(), set.Text);
  QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  COMPARE_TEXT(Memo->Text(), edited);
}

namespace {

// A text as the document holds it: one entry a position, a character or a
// whole line break.
QStringList PositionsOf(const QString& text) {
  QStringList positions;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text.mid(i, 2) == QLatin1String("\r\n") ? 2 : 1;
    positions += text.mid(i, length);
    i += length - 1;
  }
  return positions;
}

}  // namespace

// Edits one after another, each checked against a plain model, then undone
// to the text as set and redone, by keys and by the context menu. Finds what
// one edit alone does not: breaks that meet after joins, edits that merge
// into one undo step, an edit undone under a later one.
void TestOutputMemo::AnyEditsUndoneGiveBackTheTextAsSet() {
  const QString pieces[] = {QStringLiteral("ab"), QStringLiteral(u"表"), QString(Nbsp),
                            QString(LineSep),     QStringLiteral("\t"),  QStringLiteral("\r\n"),
                            QStringLiteral("\n"), QStringLiteral("\r"),  QString(ParaSep)};
  const QString actions[] = {QStringLiteral("type"),   QStringLiteral("enter"),
                             QStringLiteral("delete"), QStringLiteral("backspace"),
                             QStringLiteral("paste"),  QStringLiteral("input method")};
  QRandomGenerator random(20261213);
  auto randomText = [&](int most) {
    QString text;
    for (int n = random.bounded(most + 1); n > 0; --n) text += pieces[random.bounded(9)];
    return text;
  };
  auto menuAction = [this](const char* name) {
    std::unique_ptr<QMenu> menu(Memo->createStandardContextMenu());
    menu->findChild<QAction*>(QLatin1String(name))->trigger();
  };
  for (int round = 0; round < 200; ++round) {
    const QString set = randomText(12);
    Memo->SetText(set);
    QStringList model = PositionsOf(set);
    QString log = Escaped(set);
    for (int step = 0; step < 6; ++step) {
      int from = random.bounded(model.size() + 1), to = random.bounded(model.size() + 1);
      if (random.bounded(2)) to = from;
      if (from > to) std::swap(from, to);
      const QString action = actions[random.bounded(6)];
      QString input = action == QLatin1String("type") ? QStringLiteral("xy") : randomText(4);
      if (action == QLatin1String("input method")) input = QStringLiteral(u"変換");
      Select(Memo, from, to);
      Act(Memo, action, input);

      if (action == QLatin1String("delete") && from == to && to < model.size()) ++to;
      if (action == QLatin1String("backspace") && from == to && from > 0) --from;
      QStringList inserted = PositionsOf(input);
      if (action == QLatin1String("enter")) inserted = {QStringLiteral("\r\n")};
      if (action == QLatin1String("delete") || action == QLatin1String("backspace") ||
          (action == QLatin1String("paste") && input.isEmpty()))
        inserted.clear();
      if (!(action == QLatin1String("paste") && input.isEmpty())) {
        model.remove(from, to - from);
        for (const QString& position : inserted) model.insert(from++, position);
      }
      log += QStringLiteral(" | %1 [%2, %3) %4").arg(action).arg(from).arg(to).arg(Escaped(input));
      QVERIFY2(Memo->Text() == model.join(QString()),
               qPrintable(log + QStringLiteral(" gave ") + Escaped(Memo->Text())));
    }
    const QString edited = model.join(QString());
    const bool byMenu = round % 2;
    for (int undo = 0; Memo->document()->isUndoAvailable() && undo < 100; ++undo) {
      if (byMenu)
        menuAction("edit-undo");
      else
        QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
    }
    QVERIFY2(Memo->Text() == set,
             qPrintable(log + QStringLiteral(" undone: ") + Escaped(Memo->Text())));
    for (int redo = 0; Memo->document()->isRedoAvailable() && redo < 100; ++redo) {
      if (byMenu)
        menuAction("edit-redo");
      else
        QTest::keyClick(Memo, redo % 2 ? Qt::Key_Y : Qt::Key_Z,
                        redo % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    }
    QVERIFY2(Memo->Text() == edited,
             qPrintable(log + QStringLiteral(" redone: ") + Escaped(Memo->Text())));
  }
}

// Copy, cut and drag take the selection as it reads back, not LF and spaces.
void TestOutputMemo::CopyGivesTheSelectionAsItReadsBack() {
  const QString text = QStringLiteral("a\r\nb") + Nbsp + QStringLiteral("c") + LineSep +
                       QStringLiteral("d\re\n") + ParaSep + QStringLiteral("f");
  Memo->SetText(text);
  Select(Memo, 1, Memo->document()->characterCount() - 2);
  QTest::keyClick(Memo, Qt::Key_C, Qt::ControlModifier);
  COMPARE_TEXT(QGuiApplication::clipboard()->text(), text.mid(1, text.size() - 2));
  QTest::keyClick(Memo, Qt::Key_X, Qt::ControlModifier);
  COMPARE_TEXT(QGuiApplication::clipboard()->text(), text.mid(1, text.size() - 2));
  COMPARE_TEXT(Memo->Text(), QStringLiteral("af"));
  QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
  COMPARE_TEXT(Memo->Text(), text);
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
