#include <QTest>

#include "colour_rule.h"

namespace {

// How the colour painted follows from the design's.
enum class TWay { AsDesigned, SchemeText, NearestShade, NearestTint, Black, White };

const QColor DesignGreen(0x00, 0x80, 0x00);
const QColor DesignBlue(0x00, 0x00, 0xff);
const QColor SchemeText(0xfc, 0xfc, 0xfc);

// WCAG 2's AA with the room that antialiased strokes need.
constexpr double Readable = 5.0;

}  // namespace

Q_DECLARE_METATYPE(TWay)

class TestColourRule : public QObject {
  Q_OBJECT

 private slots:
  void ColourPainted_data();
  void ColourPainted();
};

void TestColourRule::ColourPainted_data() {
  QTest::addColumn<QColor>("design");
  QTest::addColumn<QColor>("page");
  QTest::addColumn<TWay>("way");
  const QColor designPage(0xd4, 0xd0, 0xc8), white(Qt::white), midGrey(0x80, 0x80, 0x80),
      dark(0x20, 0x23, 0x26);
  QTest::newRow("green on the design's own page") << DesignGreen << designPage << TWay::AsDesigned;
  QTest::newRow("blue on the design's own page") << DesignBlue << designPage << TWay::AsDesigned;
  QTest::newRow("black on the design's own page")
      << QColor(Qt::black) << designPage << TWay::AsDesigned;
  QTest::newRow("green on white") << DesignGreen << white << TWay::AsDesigned;
  QTest::newRow("yellow on white, under 3 : 1")
      << QColor(0xff, 0xcc, 0x00) << white << TWay::NearestShade;
  // Just darker than the design's page: the design's look no longer holds.
  QTest::newRow("green on a page darker than the design's")
      << DesignGreen << QColor(0xd3, 0xcf, 0xc7) << TWay::NearestShade;
  QTest::newRow("green on mid-grey") << DesignGreen << midGrey << TWay::NearestShade;
  QTest::newRow("black on mid-grey, reaching AA")
      << QColor(Qt::black) << midGrey << TWay::AsDesigned;
  QTest::newRow("black on grey, under AA")
      << QColor(Qt::black) << QColor(0x66, 0x66, 0x66) << TWay::SchemeText;
  QTest::newRow("black on dark") << QColor(Qt::black) << dark << TWay::SchemeText;
  QTest::newRow("green on dark") << DesignGreen << dark << TWay::NearestTint;
  QTest::newRow("blue on dark") << DesignBlue << dark << TWay::NearestTint;
  // Pages on which neither black nor white reaches the contrast wanted.
  QTest::newRow("green where no shade reads")
      << DesignGreen << QColor(0x77, 0x77, 0x77) << TWay::Black;
  QTest::newRow("green where no tint reads")
      << DesignGreen << QColor(0x74, 0x74, 0x74) << TWay::White;
}

// A shade or tint keeps the design's hue and saturation and goes no further
// from its lightness than reading needs.
void TestColourRule::ColourPainted() {
  QFETCH(QColor, design);
  QFETCH(QColor, page);
  QFETCH(TWay, way);
  const QColor painted = ReadableColour(design, page, SchemeText);
  const QString what = QStringLiteral("%1 on %2 painted %3 (%4 : 1)")
                           .arg(design.name(), page.name(), painted.name())
                           .arg(Contrast(painted, page), 0, 'f', 2);
  switch (way) {
    case TWay::AsDesigned:
      QVERIFY2(painted == design, qPrintable(what));
      return;
    case TWay::SchemeText:
      QVERIFY2(painted == SchemeText, qPrintable(what));
      return;
    case TWay::Black:
      QVERIFY2(painted == QColor(Qt::black), qPrintable(what));
      return;
    case TWay::White:
      QVERIFY2(painted == QColor(Qt::white), qPrintable(what));
      return;
    case TWay::NearestShade:
    case TWay::NearestTint:
      break;
  }
  const int step = way == TWay::NearestShade ? -1 : 1;
  const auto ofHue = [&](int lightness) {
    return QColor::fromHsl(design.hslHue(), design.hslSaturation(), lightness);
  };
  QVERIFY2((painted.lightness() - design.lightness()) * step > 0,
           qPrintable(what + QStringLiteral(": the wrong way")));
  QVERIFY2(painted.rgb() == ofHue(painted.lightness()).rgb(),
           qPrintable(what + QStringLiteral(": hue left")));
  QVERIFY2(Contrast(painted, page) >= Readable, qPrintable(what));
  QVERIFY2(Contrast(ofHue(painted.lightness() - step), page) < Readable,
           qPrintable(what + QStringLiteral(": not the nearest")));
}

QTEST_APPLESS_MAIN(TestColourRule)
#include "tst_colour_rule.moc"
