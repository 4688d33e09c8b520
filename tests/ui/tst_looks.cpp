// The main window under every style that Qt offers on this machine, each with
// its own palette and with a dark scheme, at the scale the test runs at
// (QT_SCALE_FACTOR): every page whole, every label readable, measured in a
// grab of the window; a change of scheme or style followed at once.
#include <QAction>
#include <QHash>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

#include "form1_fixture.h"

namespace {

// KDE's Breeze Dark, as its colour scheme file gives it.
QPalette BreezeDark() {
  QPalette palette(QColor(0x29, 0x2c, 0x30), QColor(0x20, 0x23, 0x26));
  palette.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
  palette.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
  palette.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
  palette.setColor(QPalette::Base, QColor(0x14, 0x16, 0x18));
  return palette;
}

// WCAG 2's contrast ratio.
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a label shows in a grab: its background is the colour most of its
// pixels have, its text the pixel that stands out most from that.
struct TInk {
  QColor Text;
  QColor Background;
};

TInk InkIn(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  QColor text = QColor(background);
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (Contrast(QColor(it.key()), QColor(background)) > Contrast(text, QColor(background))) text = QColor(it.key());
  return {text, QColor(background)};
}

// The labels that the design colours, by name; the others have the scheme's
// window text.
const QHash<QString, QColor>& DesignColours() {
  static const QHash<QString, QColor> colours = {
      {"Label1", Qt::black},  {"Label2", Qt::black},  {"Label3", Qt::black},
      {"Label4", Qt::black},  {"Label5", Qt::black},  {"Label22", Qt::black},
      {"Label31", Qt::black}, {"Label23", QColor(0x00, 0x00, 0xff)}, {"Label32", QColor(0x00, 0x80, 0x00)},
  };
  return colours;
}

// Windows' page control of the design's size leaves each page this area.
constexpr QSize DesignPageArea(772, 85);

enum class Scheme { AsStarted, StylesOwn, BreezeDark };

}  // namespace

Q_DECLARE_METATYPE(Scheme)

class TestLooks : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void PagesWholeAndReadable_data();
  void PagesWholeAndReadable();
  void SchemeChangeIsFollowedBothWays();
  void StyleChangeIsFollowedBothWays();
  void TallerTabRowMakesTheWindowTaller();

 private:
  void UseLook(const QString& style, Scheme scheme);
  void CheckPageWhole(const QString& state);
  void CheckHelpBelowWindow();
  void CheckLabelsReadable(const QString& state);

  QString StartStyle;
  QPalette StartPalette;
};

void TestLooks::initTestCase() {
  StartStyle = QApplication::style()->name();
  StartPalette = QApplication::palette();
  const bool dark = StartPalette.color(QPalette::Window).lightness() < 128;
  const QString desktopLook = StartStyle + (dark ? ", dark" : ", light");
  qInfo("styles: %s; the desktop's: %s, at scale %g", qPrintable(QStyleFactory::keys().join(", ")),
        qPrintable(desktopLook), qApp->devicePixelRatio());
  // A desktop look that failed to load would leave Qt's default, which passes.
  const QString expected = qEnvironmentVariable("MARKQUILL_EXPECTED_LOOK");
  if (!expected.isEmpty()) QCOMPARE(desktopLook.toLower(), expected.toLower());
}

void TestLooks::cleanup() {
  CloseForm();
  qApp->setStyleSheet(QString());
  UseLook(StartStyle, Scheme::AsStarted);
}

void TestLooks::UseLook(const QString& style, Scheme scheme) {
  QApplication::setStyle(style);
  switch (scheme) {
    case Scheme::AsStarted: QApplication::setPalette(StartPalette); break;
    case Scheme::StylesOwn: QApplication::setPalette(QApplication::style()->standardPalette()); break;
    case Scheme::BreezeDark: QApplication::setPalette(BreezeDark()); break;
  }
}

void TestLooks::PagesWholeAndReadable_data() {
  QTest::addColumn<QString>("style");
  QTest::addColumn<Scheme>("scheme");
  // Under KDE's platform theme, for one, this is Breeze with the user's scheme.
  QTest::newRow("as the desktop gives it") << QString() << Scheme::AsStarted;
  for (const QString& style : QStyleFactory::keys()) {
    QTest::addRow("%s, own palette", qPrintable(style)) << style << Scheme::StylesOwn;
    QTest::addRow("%s, Breeze Dark", qPrintable(style)) << style << Scheme::BreezeDark;
  }
}

void TestLooks::PagesWholeAndReadable() {
  QFETCH(QString, style);
  QFETCH(Scheme, scheme);
  UseLook(style.isEmpty() ? StartStyle : style, scheme);
  OpenForm();
  if (QTest::currentTestFailed()) return;

  // Fusion and Windows draw the tab row no taller than Windows did.
  const QString name = QApplication::style()->name();
  if (name.compare("Fusion", Qt::CaseInsensitive) == 0 || name.compare("Windows", Qt::CaseInsensitive) == 0) {
    QCOMPARE(Pages->geometry(), QRect(6, 0, 780, 113));
    QCOMPARE(Form->frameGeometry(), QRect(0, 0, 800, 164));
  }

  CheckHelpBelowWindow();
  if (QTest::currentTestFailed()) return;

  const auto check = [&](const QString& state) {
    CheckPageWhole(state);
    if (!QTest::currentTestFailed()) CheckLabelsReadable(state);
  };
  check("TITLE");
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet2"));
  check("HEADER");
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet3"));
  PICK(Find<QComboBox>("ComboBox3"), "table");
  PICK(Find<QComboBox>("ComboBox4"), "font-size");
  check("TAG table, CSS font-size");
  if (QTest::currentTestFailed()) return;
  PICK(Find<QComboBox>("ComboBox4"), "background-position");
  check("CSS background-position");
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet4"));
  check("CLIPBOARD");
}

void TestLooks::CheckPageWhole(const QString& state) {
  QWidget* page = Pages->currentWidget();
  const QString where = state + QStringLiteral(": ");
  QVERIFY2(page->width() >= DesignPageArea.width() && page->height() >= DesignPageArea.height(),
           qPrintable(where + QStringLiteral("page %1 x %2").arg(page->width()).arg(page->height())));
  const QRect onWindow(page->mapTo(Form, QPoint()), page->size());
  QVERIFY2(Form->rect().contains(onWindow),
           qPrintable(where + QStringLiteral("page at %1,%2 in a window of %3 x %4")
                                  .arg(onWindow.x()).arg(onWindow.y()).arg(Form->width()).arg(Form->height())));
  QVERIFY2(!onWindow.intersects(Form->menuBar()->geometry()), qPrintable(where + "page under the menu bar"));
  for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!control->isVisibleTo(page)) continue;
    QVERIFY2(page->rect().contains(control->geometry()),
             qPrintable(where + QStringLiteral("%1 at %2,%3 %4 x %5 on a page of %6 x %7")
                                    .arg(control->objectName())
                                    .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height())
                                    .arg(page->width()).arg(page->height())));
  }
}

// The help window opens 4 px below the main window, as designed, however
// tall the style made that.
void TestLooks::CheckHelpBelowWindow() {
  QWidget* help = Find<QWidget>("Form2");
  Find<QAction>("MenuHelp2")->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(help));
  QCOMPARE(help->pos(), QPoint(92, Form->frameGeometry().bottom() + 1 + 4));
  help->close();
  Form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(Form));
}

// On a light scheme the design's colours are drawn exactly; on a dark one its
// black is the scheme's text colour, its others a lighter tint of their hue,
// and every text reads at WCAG AA.
void TestLooks::CheckLabelsReadable(const QString& state) {
  QWidget* page = Pages->currentWidget();
  const QImage grab = Form->grab().toImage();
  const qreal scale = grab.devicePixelRatio();
  for (QLabel* label : page->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
    const QRect logical(label->mapTo(Form, QPoint()), label->size());
    const QRect area(QPoint(std::ceil(logical.left() * scale), std::ceil(logical.top() * scale)),
                     QPoint(std::floor((logical.right() + 1) * scale) - 1, std::floor((logical.bottom() + 1) * scale) - 1));
    const TInk ink = InkIn(grab, area);
    const double contrast = Contrast(ink.Text, ink.Background);
    const QString what = QStringLiteral("%1: %2 in %3 on %4, %5 : 1")
                             .arg(state, label->objectName(), ink.Text.name(), ink.Background.name())
                             .arg(contrast, 0, 'f', 2);
    const bool dark = ink.Background.lightness() < 128;
    const auto design = DesignColours().constFind(label->objectName());
    if (design == DesignColours().constEnd()) {
      QVERIFY2(contrast >= 4.5, qPrintable(what));
    } else if (!dark) {
      // Antialiasing leaves the strokes of small text a shade off their colour.
      QCOMPARE(label->palette().color(QPalette::WindowText), *design);
      QVERIFY2(std::abs(ink.Text.red() - design->red()) <= 16 && std::abs(ink.Text.green() - design->green()) <= 16 &&
                   std::abs(ink.Text.blue() - design->blue()) <= 16,
               qPrintable(what + QStringLiteral(", designed in ") + design->name()));
    } else if (*design == Qt::black) {
      QVERIFY2(ink.Text == Form->palette().color(QPalette::WindowText), qPrintable(what));
    } else {
      QVERIFY2(contrast >= 4.5, qPrintable(what));
      QVERIFY2(std::abs(ink.Text.hslHue() - design->hslHue()) <= 2 && ink.Text.lightness() > design->lightness(),
               qPrintable(what + QStringLiteral(", designed in ") + design->name()));
    }
  }
}

void TestLooks::SchemeChangeIsFollowedBothWays() {
  UseLook("Fusion", Scheme::StylesOwn);
  const QPalette light = QApplication::palette();
  OpenForm();
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet3"));
  PICK(Find<QComboBox>("ComboBox3"), "table");
  PICK(Find<QComboBox>("ComboBox4"), "font-size");
  Pages->SetActivePage(Find<QWidget>("TabSheet1"));

  for (const QPalette& palette : {BreezeDark(), light, BreezeDark()}) {
    QApplication::setPalette(palette);
    // Qt tells the widgets of the new palette through the event queue.
    QCoreApplication::processEvents();
    const QString scheme = palette.color(QPalette::Window).name();
    Pages->SetActivePage(Find<QWidget>("TabSheet1"));
    CheckLabelsReadable(QStringLiteral("TITLE on ") + scheme);
    if (QTest::currentTestFailed()) return;
    Pages->SetActivePage(Find<QWidget>("TabSheet3"));
    CheckLabelsReadable(QStringLiteral("TAG/CSS on ") + scheme);
    if (QTest::currentTestFailed()) return;
  }
}

// Adwaita's tab row is taller than Fusion's.
void TestLooks::StyleChangeIsFollowedBothWays() {
  if (!QStyleFactory::keys().contains("Adwaita", Qt::CaseInsensitive)) QSKIP("no Adwaita style here");
  UseLook("Fusion", Scheme::StylesOwn);
  OpenForm();
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet4"));
  for (const char* style : {"Adwaita", "Fusion", "Adwaita"}) {
    UseLook(style, Scheme::StylesOwn);
    // The tab row is measured once every widget knows the style.
    QCoreApplication::processEvents();
    CheckPageWhole(QStringLiteral("CLIPBOARD under ") + style);
    if (QTest::currentTestFailed()) return;
    if (QLatin1String(style) == "Fusion") QCOMPARE(Pages->geometry(), QRect(6, 0, 780, 113));
    CheckLabelsReadable(QStringLiteral("CLIPBOARD under ") + style);
    if (QTest::currentTestFailed()) return;
  }
}

// Here no style's tab row outgrows the room that the design's window frame
// leaves; a style sheet's does.
void TestLooks::TallerTabRowMakesTheWindowTaller() {
  UseLook("Fusion", Scheme::StylesOwn);
  qApp->setStyleSheet("QTabBar::tab { min-height: 80px; }");
  OpenForm();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(Pages->pos(), QPoint(6, 0));
  QVERIFY2(Form->height() > 164, qPrintable(QString::number(Form->height())));
  CheckPageWhole("TITLE under a tall tab row");
  if (QTest::currentTestFailed()) return;
  CheckHelpBelowWindow();
}

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
