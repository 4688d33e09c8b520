#include <QTest>
#include <algorithm>
#include <iterator>

#include "line_breaks.h"

namespace {

// Every character shown, so that a failure names the break it is about.
QString Escaped(QStringView text) {
  QString out;
  for (QChar c : text)
    out += c.unicode() >= 0x20 && c.unicode() < 0x7F
               ? QString(c)
               : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  return out;
}

QString Joined(const QList<qsizetype>& positions) {
  QStringList out;
  for (qsizetype position : positions) out += QString::number(position);
  return out.join(u' ');
}

QString Letters(qsizetype count) { return QString(count, u'a'); }

}  // namespace

class TestLineBreaks : public QObject {
  Q_OBJECT

 private slots:
  void LinesAndCuts_data();
  void LinesAndCuts();
  void NextBreakFromEveryPosition_data();
  void NextBreakFromEveryPosition();
  void LongWords_data();
  void LongWords();
};

void TestLineBreaks::LinesAndCuts_data() {
  QTest::addColumn<QString>("text");
  // Where each line starts, then where the text ends.
  QTest::addColumn<QList<qsizetype>>("starts");
  QTest::newRow("empty") << QString() << QList<qsizetype>{0, 0};
  QTest::newRow("no break") << QStringLiteral("abc") << QList<qsizetype>{0, 3};
  QTest::newRow("lf") << QStringLiteral("a\nb") << QList<qsizetype>{0, 2, 3};
  QTest::newRow("cr") << QStringLiteral("a\rb") << QList<qsizetype>{0, 2, 3};
  QTest::newRow("cr lf is one break") << QStringLiteral("a\r\nb") << QList<qsizetype>{0, 3, 4};
  QTest::newRow("lf cr is two") << QStringLiteral("a\n\rb") << QList<qsizetype>{0, 2, 3, 4};
  QTest::newRow("cr cr lf") << QStringLiteral("a\r\r\nb") << QList<qsizetype>{0, 2, 4, 5};
  QTest::newRow("u2029") << QStringLiteral("a\u2029b") << QList<qsizetype>{0, 2, 3};
  QTest::newRow("frame marks") << QStringLiteral("a\uFDD0b\uFDD1c") << QList<qsizetype>{0, 2, 4, 5};
  QTest::newRow("neighbours of the breaks are none")
      << QStringLiteral("a\u2028\u2028\u202A\uFDCF\uFDD2\x0E\u0085b") << QList<qsizetype>{0, 9};
  // NUL and the other controls below CR but LF.
  const char16_t controls[] =
      u"a\0\x01\x08\t\x0b\x0c"
      u"b";
  QTest::newRow("nul and controls below cr are none")
      << QString::fromUtf16(controls, std::size(controls) - 1) << QList<qsizetype>{0, 8};
  QTest::newRow("only cr") << QStringLiteral("\r") << QList<qsizetype>{0, 1, 1};
  QTest::newRow("ending in cr") << QStringLiteral("ab\r") << QList<qsizetype>{0, 3, 3};
  QTest::newRow("ending in cr lf") << QStringLiteral("ab\r\n") << QList<qsizetype>{0, 4, 4};
  QTest::newRow("empty lines") << QStringLiteral("\n\r\n\r\u2029")
                               << QList<qsizetype>{0, 1, 3, 4, 5, 5};
  // NextBreak reads sixteen characters at a time: breaks at either side of
  // the edge between two such blocks, and a CR LF that straddles it.
  QTest::newRow("lone cr last of a block")
      << Letters(15) + QStringLiteral("\r") + Letters(20) << QList<qsizetype>{0, 16, 36};
  QTest::newRow("cr lf across a block edge")
      << Letters(15) + QStringLiteral("\r\n") + Letters(20) << QList<qsizetype>{0, 17, 37};
  QTest::newRow("cr first of a block")
      << Letters(16) + QStringLiteral("\r") + Letters(20) << QList<qsizetype>{0, 17, 37};
  QTest::newRow("lf last of the second block")
      << Letters(31) + QStringLiteral("\n") + Letters(3) << QList<qsizetype>{0, 32, 35};
  QTest::newRow("cr ending a text of two blocks")
      << Letters(31) + QStringLiteral("\r") << QList<qsizetype>{0, 32, 32};
  QTest::newRow("break in a short tail after a block")
      << Letters(18) + QStringLiteral("\u2029") + Letters(2) << QList<qsizetype>{0, 19, 21};
}

// The lines as the document's blocks, where a cut may fall, and where the
// break that ends each line starts.
void TestLineBreaks::LinesAndCuts() {
  QFETCH(QString, text);
  QFETCH(QList<qsizetype>, starts);
  const QString what = Escaped(text);
  QCOMPARE(Joined(LineStarts(text)), Joined(starts));

  // A cut falls just after a break, or at the end: never before `from`, and
  // never between a CR LF's CR and its LF.
  const QList<qsizetype> cuts = starts.sliced(1);
  for (qsizetype from = 0; from <= text.size(); ++from) {
    const qsizetype expected = *std::lower_bound(cuts.begin(), cuts.end(), from);
    QVERIFY2(CutAfter(text, from) == expected, qPrintable(QStringLiteral("%1 from %2: %3, not %4")
                                                              .arg(what)
                                                              .arg(from)
                                                              .arg(CutAfter(text, from))
                                                              .arg(expected)));
  }

  for (qsizetype line = 1; line + 1 < starts.size(); ++line) {
    const qsizetype lineEnd = starts[line];
    const qsizetype breakStart = BreakStart(text, lineEnd);
    QVERIFY2(breakStart + BreakAt(text, breakStart) == lineEnd,
             qPrintable(QStringLiteral("%1: break ending at %2 read from %3")
                            .arg(what)
                            .arg(lineEnd)
                            .arg(breakStart)));
  }
}

void TestLineBreaks::NextBreakFromEveryPosition_data() {
  QTest::addColumn<QString>("mark");
  QTest::addColumn<bool>("breaks");
  QTest::newRow("cr") << QStringLiteral("\r") << true;
  QTest::newRow("lf") << QStringLiteral("\n") << true;
  QTest::newRow("cr lf") << QStringLiteral("\r\n") << true;
  QTest::newRow("u2029") << QStringLiteral("\u2029") << true;
  QTest::newRow("ufdd0") << QStringLiteral("\uFDD0") << true;
  QTest::newRow("ufdd1") << QStringLiteral("\uFDD1") << true;
  QTest::newRow("nul") << QString(QChar(0)) << false;
  QTest::newRow("form feed") << QStringLiteral("\f") << false;
  QTest::newRow("u2028") << QStringLiteral("\u2028") << false;
  QTest::newRow("ufdd2") << QStringLiteral("\uFDD2") << false;
}

// The mark at every place of a text three blocks long and more, searched for
// from every place before and after it, against a plain scan.
void TestLineBreaks::NextBreakFromEveryPosition() {
  QFETCH(QString, mark);
  QFETCH(bool, breaks);
  constexpr qsizetype length = 16 * 3 + 5;
  for (qsizetype at = 0; at + mark.size() <= length; ++at) {
    QString text = Letters(length);
    text.replace(at, mark.size(), mark);
    for (qsizetype from = 0; from <= text.size(); ++from) {
      qsizetype expected = from;
      while (expected < text.size() && !(breaks && mark.contains(text[expected]))) ++expected;
      QVERIFY2(NextBreak(text, from) == expected,
               qPrintable(QStringLiteral("mark at %1, from %2: %3, not %4")
                              .arg(at)
                              .arg(from)
                              .arg(NextBreak(text, from))
                              .arg(expected)));
    }
  }
}

void TestLineBreaks::LongWords_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("longWord");
  const qsizetype longest = LongestWordWrappedAtBoundaries;
  // Two words as long as may be, joined by `c`: one long word if it does not
  // break words.
  const auto joined = [&](QChar c) { return Letters(longest) + c + Letters(longest); };
  QTest::newRow("empty") << QString() << false;
  QTest::newRow("longest word") << Letters(longest) << false;
  QTest::newRow("one letter more") << Letters(longest + 1) << true;
  QTest::newRow("long word after short ones")
      << QStringLiteral("ab ").repeated(500) + Letters(longest + 1) << true;
  QTest::newRow("long word between short ones")
      << QStringLiteral("ab ").repeated(500) + Letters(longest + 1) +
             QStringLiteral(" ab").repeated(500)
      << true;
  QTest::newRow("many words of the longest") << (Letters(longest) + u' ').repeated(20) << false;
  for (const char16_t c : {u' ', u'\t', u'\n', u'\r', u'\u200B', u'\u2028', u'\u2029', u'\u3000',
                           u'\u3042', u'\u6F22', u'\uAC00', u'\uF900'})
    QTest::addRow("joined by u%04x, which breaks", unsigned(c)) << joined(c) << false;
  for (const char16_t c : {u'\0', u'-', u'\u00A0', u'\u0416', u'\u2000', u'\uFF21'})
    QTest::addRow("joined by u%04x, a letter", unsigned(c)) << joined(c) << true;
}

void TestLineBreaks::LongWords() {
  QFETCH(QString, text);
  QFETCH(bool, longWord);
  QCOMPARE(HasLongWord(text), longWord);
}

QTEST_APPLESS_MAIN(TestLineBreaks)
#include "tst_line_breaks.moc"
