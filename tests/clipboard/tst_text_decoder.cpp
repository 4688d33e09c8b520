// A clipboard text decoded piece by piece as an INCR transfer brings it must
// come out exactly as the whole text decoded at once, wherever the pieces cut
// it: inside a UTF-8 sequence, inside a malformed one, or anywhere in Latin-1.
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <string>
#include <vector>

#include "text_decoder.h"

namespace {

QString Whole(const std::string& bytes, bool latin1) {
  std::string_view text = bytes;
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  QStringDecoder decoder(
      latin1 ? QStringConverter::Latin1 : QStringConverter::Utf8,
      QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString InPieces(const std::string& bytes, bool latin1, const std::vector<std::size_t>& cuts) {
  TTextDecoder decoder(latin1, bytes.size());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.Add(std::string_view(bytes).substr(from, cut - from));
    from = cut;
  }
  decoder.Add(std::string_view(bytes).substr(from));
  return decoder.Finish();
}

// Text that mixes ASCII, every length of UTF-8 sequence, and bytes that make
// none: lone continuations, cut and overlong sequences, surrogates, NUL.
std::string RandomBytes(QRandomGenerator& random) {
  static const std::vector<std::string> parts = {"a",
                                                 "line\r\n",
                                                 "\xC3\xA9",
                                                 "\xE6\x97\xA5",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xEF\xBB\xBF",
                                                 "\x80",
                                                 "\xBF",
                                                 "\xC3",
                                                 "\xE6\x97",
                                                 "\xF0\x9F\x98",
                                                 "\xC0\xAF",
                                                 "\xED\xA0\x80",
                                                 "\xF4\x90\x80\x80",
                                                 "\xFF",
                                                 std::string(1, '\0')};
  std::string bytes;
  const int count = random.bounded(40);
  for (int i = 0; i < count; ++i) bytes += parts[random.bounded(static_cast<int>(parts.size()))];
  return bytes;
}

}  // namespace

class TestTextDecoder : public QObject {
  Q_OBJECT

 private slots:
  void cutSequences_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("three-byte character cut after its first byte") << QByteArray("x\xE6\x97\xA5y");
    QTest::newRow("four-byte character cut in every place") << QByteArray("\xF0\x9F\x98\x80");
    QTest::newRow("leading U+FEFF kept") << QByteArray("\xEF\xBB\xBFtext");
    QTest::newRow("sequence cut short by ASCII") << QByteArray("\xE6\x97z");
    QTest::newRow("text ends in a cut sequence") << QByteArray("ok\xF0\x9F");
    QTest::newRow("stray continuation bytes") << QByteArray("\xC3\xA9\x80\x80\x80\x80\x80");
    QTest::newRow("terminator sent along") << QByteArray("text\0", 5);
  }
  // Every way of cutting the text in two or three.
  void cutSequences() {
    QFETCH(QByteArray, bytes);
    const std::string text = bytes.toStdString();
    for (bool latin1 : {false, true}) {
      const QString expected = Whole(text, latin1);
      for (std::size_t first = 0; first <= text.size(); ++first)
        for (std::size_t second = first; second <= text.size(); ++second)
          QCOMPARE(InPieces(text, latin1, {first, second}), expected);
    }
  }

  void randomTextsInRandomPieces() {
    QRandomGenerator random(20261212);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = RandomBytes(random);
      std::vector<std::size_t> cuts;
      for (std::size_t at = 0; at < text.size(); at += random.bounded(1, 6)) cuts.push_back(at);
      const bool latin1 = round % 4 == 0;
      const QString expected = Whole(text, latin1);
      const QString actual = InPieces(text, latin1, cuts);
      if (actual != expected)
        QFAIL(qPrintable(QStringLiteral("round %1: %2 characters, %3 expected")
                             .arg(round)
                             .arg(actual.size())
                             .arg(expected.size())));
    }
  }
};

QTEST_APPLESS_MAIN(TestTextDecoder)
#include "tst_text_decoder.moc"
