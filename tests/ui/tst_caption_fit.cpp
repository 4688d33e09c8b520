#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>

#include "design.h"
#include "form1_fixture.h"

namespace {

qreal WidthAt(QFont font, int stretch, const QString& caption) {
  font.setStretch(stretch);
  return QFontMetricsF(font).horizontalAdvance(caption);
}

}  // namespace

class TestCaptionFit : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void cleanup();
  void CondensedJustEnough_data();
  void CondensedJustEnough();
  void CaptionsEndWithinTheirPage_data();
  void CaptionsEndWithinTheirPage();
};

void TestCaptionFit::cleanup() { CloseForm(); }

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

void TestCaptionFit::CaptionsEndWithinTheirPage_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("element");
  QTest::addColumn<QString>("property");
  QTest::newRow("TITLE") << "TabSheet1" << QString() << QString();
  QTest::newRow("HEADER") << "TabSheet2" << QString() << QString();
  QTest::newRow("TAG img") << "TabSheet3"
                           << "img" << QString();
  QTest::newRow("TAG table, CSS font-size") << "TabSheet3"
                                            << "table"
                                            << "font-size";
  QTest::newRow("CSS background-position") << "TabSheet3" << QString() << "background-position";
}

// Every caption whole within its page, the last of a row too, in whatever
// face stands in for the design's, and a caption that sizes its label
// condensed no more than it must: one stretch wider, it would end past the
// page's inside edge or on another control. MARKQUILL_EXPECTED_LATIN_FONT
// names the face that a run means the TITLE page's Latin captions to have.
void TestCaptionFit::CaptionsEndWithinTheirPage() {
  QFETCH(QString, page);
  QFETCH(QString, element);
  QFETCH(QString, property);
  OpenForm();
  if (QTest::currentTestFailed()) return;
  const QString expectedFace = qEnvironmentVariable("MARKQUILL_EXPECTED_LATIN_FONT");
  if (!expectedFace.isEmpty())
    QCOMPARE(QFontInfo(Find<QLabel>("Label5")->font()).family(), expectedFace);
  auto* shown = Form->findChild<QWidget*>(page);
  QVERIFY(shown);
  if (shown != Pages->currentWidget()) ShowPage(shown);
  if (!element.isEmpty()) PICK(Find<QComboBox>("ComboBox3"), element);
  if (!property.isEmpty()) PICK(Find<QComboBox>("ComboBox4"), property);

  const QRect inside = shown->contentsRect();
  const QList<QWidget*> controls =
      shown->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* control : controls) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label || !label->isVisibleTo(shown) || label->text().isEmpty()) continue;
    const QFont font = label->font();
    const qreal width = QFontMetricsF(font).horizontalAdvance(label->text());
    const QString what = QStringLiteral(
                             "%1 '%2' in %3 at stretch %4: %5 px wide in a label at "
                             "x %6, %7 px wide, on a page whose inside ends at x %8")
                             .arg(label->objectName(), label->text(), QFontInfo(font).family())
                             .arg(font.stretch())
                             .arg(width)
                             .arg(label->x())
                             .arg(label->width())
                             .arg(inside.right() + 1);
    QVERIFY2(label->geometry().right() <= inside.right(), qPrintable(what));
    QVERIFY2(width <= label->contentsRect().width(), qPrintable(what));

    if (!label->property("autoSize").toBool() || font.stretch() == QFont::AnyStretch) continue;
    const qreal wider = WidthAt(font, font.stretch() + 1, label->text());
    const QRectF widerLabel(label->pos(), QSizeF(wider, label->height()));
    const bool overruns = widerLabel.right() > inside.right() + 1 ||
                          std::any_of(controls.begin(), controls.end(), [&](QWidget* other) {
                            return other != label && other->isVisibleTo(shown) &&
                                   widerLabel.intersects(QRectF(other->geometry()));
                          });
    QVERIFY2(overruns, qPrintable(what + QStringLiteral(", %1 px one stretch wider").arg(wider)));
  }
}

QTEST_MAIN(TestCaptionFit)
#include "tst_caption_fit.moc"
