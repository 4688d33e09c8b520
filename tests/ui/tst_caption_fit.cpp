#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>

#include "design.h"

namespace {

qreal WidthAt(QFont font, int stretch, const QString& caption) {
  font.setStretch(stretch);
  return QFontMetricsF(font).horizontalAdvance(caption);
}

}  // namespace

class TestCaptionFit : public QObject {
  Q_OBJECT

 private slots:
  void CondensedJustEnough_data();
  void CondensedJustEnough();
};

void TestCaptionFit::CondensedJustEnough_data() {
  QTest::addColumn<QString>("family");
  // Whether the family narrows only as Qt scales it; one with condensed faces
  // of its own need not give the widest stretch that fits.
  QTest::addColumn<bool>("scaled");
  QTest::newRow("IPA P Gothic") << QStringLiteral("IPAPGothic") << true;
  QTest::newRow("Noto Sans CJK JP") << QStringLiteral("Noto Sans CJK JP") << true;
  QTest::newRow("Liberation Sans") << QStringLiteral("Liberation Sans") << true;
  QTest::newRow("DejaVu Sans, with a condensed face") << QStringLiteral("DejaVu Sans") << false;
}

// A caption in a label narrower than it is condensed until it fits whole;
// in a family that Qt scales, by the widest stretch that fits: the one a
// search from Unstretched down finds.
void TestCaptionFit::CondensedJustEnough() {
  QFETCH(QString, family);
  QFETCH(bool, scaled);
  if (!QFontDatabase::hasFamily(family)) QSKIP(qPrintable(family + QStringLiteral(" missing")));
  QLabel label;
  QFont font(family);
  font.setPixelSize(12);
  label.setFont(font);
  for (const QString& caption : {QStringLiteral("Contents"), QStringLiteral("XHTML作成支援ソフト"),
                                 QStringLiteral("for XHTML1.1 / CSS1  Ver.2.02")}) {
    const qreal natural = QFontMetricsF(font).horizontalAdvance(caption);
    for (int room = static_cast<int>(natural) + 1; room > natural / 2; --room) {
      label.resize(room, 20);
      SetCaption(&label, caption);
      int widest = QFont::Unstretched;
      while (widest > QFont::UltraCondensed && WidthAt(font, widest, caption) > room) --widest;
      const int stretch = label.font().stretch();
      const qreal width = QFontMetricsF(label.font()).horizontalAdvance(caption);
      const QString what =
          QStringLiteral("'%1' in %2 px: stretch %3, %4 px wide; widest fitting %5")
              .arg(caption)
              .arg(room)
              .arg(stretch)
              .arg(width)
              .arg(widest);
      if (widest == QFont::Unstretched)
        QVERIFY2(stretch == QFont::AnyStretch, qPrintable(what));
      else if (scaled)
        QVERIFY2(stretch == widest, qPrintable(what));
      else if (WidthAt(font, widest, caption) <= room)
        QVERIFY2(width <= room, qPrintable(what));
    }
  }
}

QTEST_MAIN(TestCaptionFit)
#include "tst_caption_fit.moc"
