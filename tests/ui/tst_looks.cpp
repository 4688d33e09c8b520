// The main window under every style that Qt offers on this machine, each with
// its own palette, with a dark scheme and with mid-grey ones, at the scale the
// test runs at (QT_SCALE_FACTOR): every page whole, every caption clear of the
// controls, every label readable, measured in a grab of the window; a change
// of scheme or style followed at once, both ways.
#include <QAction>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QMenuBar>
#include <QPalette>
#include <QProxyStyle>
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

// A grey scheme, as custom and accessibility schemes have, neither light as
// the design's nor dark; its texts are black.
QPalette MidGrey(const QColor& window) {
  QPalette palette(window, window);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  return palette;
}

// WCAG 2's relative luminance and contrast ratio.
double Luminance(const QColor& c) {
  const auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The design's own page colour, Windows' button face: a page at least as
// light is a light one.
const QColor DesignPage(0xd4, 0xd0, 0xc8);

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
    if (Contrast(QColor(it.key()), QColor(background)) > Contrast(text, QColor(background)))
      text = QColor(it.key());
  return {text, QColor(background)};
}

// The labels that the design colours, by name; the others have the scheme's
// window text.
const QHash<QString, QColor>& DesignColours() {
  static const QHash<QString, QColor> colours = {
      {"Label1", Qt::black},
      {"Label2", Qt::black},
      {"Label3", Qt::black},
      {"Label4", Qt::black},
      {"Label5", Qt::black},
      {"Label22", Qt::black},
      {"Label31", Qt::black},
      {"Label23", QColor(0x00, 0x00, 0xff)},
      {"Label32", QColor(0x00, 0x80, 0x00)},
  };
  return colours;
}

// Windows' page control of the design's size leaves each page this area.
constexpr QSize DesignPageArea(772, 85);

// Whether the fonts have the design's metrics, as the IPA fonts that the
// package recommends have.
bool DesignMetrics() { return QFontDatabase::hasFamily("IPAPGothic"); }

enum class Scheme { AsStarted, StylesOwn, BreezeDark, Grey8c, Grey76 };

// What a user can bring a page to: each state shows other controls and
// captions.
const QStringList States = {
    "TITLE",    "HEADER", "TAG img", "TAG table, CSS font-size", "CSS background-position",
    "CLIPBOARD"};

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
  void CaptionsClearOfControls_data();
  void CaptionsClearOfControls();
  void StyleRoundTripRestoresTheWindow();

 private:
  void UseLook(const QString& style, Scheme scheme);
  void GoTo(const QString& state);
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

  // Likewise a missing font: the captions' face is the one the run asks for.
  OpenForm();
  if (QTest::currentTestFailed()) return;
  ShowPage(Find<QWidget>("TabSheet2"));
  const QString face = QFontInfo(Find<QLabel>("Label15")->font()).family();
  qInfo("captions in %s", qPrintable(face));
  CloseForm();
  const QString expectedFace = qEnvironmentVariable("MARKQUILL_EXPECTED_FONT");
  if (!expectedFace.isEmpty()) QCOMPARE(face, expectedFace);
}

void TestLooks::cleanup() {
  CloseForm();
  qApp->setStyleSheet(QString());
  UseLook(StartStyle, Scheme::AsStarted);
}

void TestLooks::UseLook(const QString& style, Scheme scheme) {
  QApplication::setStyle(style);
  switch (scheme) {
    case Scheme::AsStarted:
      QApplication::setPalette(StartPalette);
      break;
    case Scheme::StylesOwn:
      QApplication::setPalette(QApplication::style()->standardPalette());
      break;
    case Scheme::BreezeDark:
      QApplication::setPalette(BreezeDark());
      break;
    case Scheme::Grey8c:
      QApplication::setPalette(MidGrey(QColor(0x8c, 0x8c, 0x8c)));
      break;
    case Scheme::Grey76:
      QApplication::setPalette(MidGrey(QColor(0x76, 0x76, 0x76)));
      break;
  }
}

// On a window just opened, at the TITLE page.
void TestLooks::GoTo(const QString& state) {
  if (state == "HEADER") ShowPage(Find<QWidget>("TabSheet2"));
  if (state.startsWith("TAG") || state.startsWith("CSS")) ShowPage(Find<QWidget>("TabSheet3"));
  if (state == "TAG img") PICK(Find<QComboBox>("ComboBox3"), "img");
  if (state == "TAG table, CSS font-size") {
    PICK(Find<QComboBox>("ComboBox3"), "table");
    PICK(Find<QComboBox>("ComboBox4"), "font-size");
  }
  if (state == "CSS background-position") PICK(Find<QComboBox>("ComboBox4"), "background-position");
  if (state == "CLIPBOARD") ShowPage(Find<QWidget>("TabSheet4"));
}

void TestLooks::PagesWholeAndReadable_data() {
  QTest::addColumn<QString>("style");
  QTest::addColumn<Scheme>("scheme");
  // Under KDE's platform theme, for one, this is Breeze with the user's scheme.
  QTest::newRow("as the desktop gives it") << QString() << Scheme::AsStarted;
  for (const QString& style : QStyleFactory::keys()) {
    QTest::addRow("%s, own palette", qPrintable(style)) << style << Scheme::StylesOwn;
    QTest::addRow("%s, Breeze Dark", qPrintable(style)) << style << Scheme::BreezeDark;
    QTest::addRow("%s, grey #8c8c8c", qPrintable(style)) << style << Scheme::Grey8c;
    QTest::addRow("%s, grey #767676", qPrintable(style)) << style << Scheme::Grey76;
  }
}

void TestLooks::PagesWholeAndReadable() {
  QFETCH(QString, style);
  QFETCH(Scheme, scheme);
  UseLook(style.isEmpty() ? StartStyle : style, scheme);
  OpenForm();
  if (QTest::currentTestFailed()) return;

  // Fusion and Windows draw the tab row no taller than Windows did, in the
  // fonts of the design's metrics.
  const QString name = QApplication::style()->name();
  if (DesignMetrics() && (name.compare("Fusion", Qt::CaseInsensitive) == 0 ||
                          name.compare("Windows", Qt::CaseInsensitive) == 0)) {
    QCOMPARE(Pages->geometry(), QRect(6, 0, 780, 113));
    QCOMPARE(Form->frameGeometry(), QRect(0, 0, 800, 164));
  }

  CheckHelpBelowWindow();
  if (QTest::currentTestFailed()) return;

  for (const QString& state : States) {
    GoTo(state);
    if (QTest::currentTestFailed()) return;
    CheckPageWhole(state);
    if (QTest::currentTestFailed()) return;
    CheckLabelsReadable(state);
    if (QTest::currentTestFailed()) return;
  }
}

void TestLooks::CheckPageWhole(const QString& state) {
  QWidget* page = Pages->currentWidget();
  const QString where = state + QStringLiteral(": ");
  QVERIFY2(
      page->width() >= DesignPageArea.width() && page->height() >= DesignPageArea.height(),
      qPrintable(where + QStringLiteral("page %1 x %2").arg(page->width()).arg(page->height())));
  const QRect onWindow(page->mapTo(Form, QPoint()), page->size());
  QVERIFY2(Form->rect().contains(onWindow),
           qPrintable(where + QStringLiteral("page at %1,%2 in a window of %3 x %4")
                                  .arg(onWindow.x())
                                  .arg(onWindow.y())
                                  .arg(Form->width())
                                  .arg(Form->height())));
  QVERIFY2(!onWindow.intersects(Form->menuBar()->geometry()),
           qPrintable(where + "page under the menu bar"));
  for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!control->isVisibleTo(page)) continue;
    QVERIFY2(page->rect().contains(control->geometry()),
             qPrintable(where + QStringLiteral("%1 at %2,%3 %4 x %5 on a page of %6 x %7")
                                    .arg(control->objectName())
                                    .arg(control->x())
                                    .arg(control->y())
                                    .arg(control->width())
                                    .arg(control->height())
                                    .arg(page->width())
                                    .arg(page->height())));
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

// The design's colours are drawn exactly where they read at least as well as
// in the design's own look: at 3 : 1 on a page as light as its own. Elsewhere
// its black is black where that reads at WCAG AA and the scheme's text colour
// where not, its other colours the nearest shade (on light and mid-grey pages)
// or tint (on dark ones) of their hue that reads at AA.
void TestLooks::CheckLabelsReadable(const QString& state) {
  QWidget* page = Pages->currentWidget();
  const QImage grab = Form->grab().toImage();
  const qreal scale = grab.devicePixelRatio();
  for (QLabel* label : page->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
    const QRect logical(label->mapTo(Form, QPoint()), label->size());
    const QRect area(QPoint(std::ceil(logical.left() * scale), std::ceil(logical.top() * scale)),
                     QPoint(std::floor((logical.right() + 1) * scale) - 1,
                            std::floor((logical.bottom() + 1) * scale) - 1));
    const TInk ink = InkIn(grab, area);
    const double contrast = Contrast(ink.Text, ink.Background);
    const QString what =
        QStringLiteral("%1: %2 in %3 on %4, %5 : 1")
            .arg(state, label->objectName(), ink.Text.name(), ink.Background.name())
            .arg(contrast, 0, 'f', 2);
    // Antialiasing leaves the strokes of small text a shade off their colour.
    const auto near = [&](const QColor& colour) {
      return std::abs(ink.Text.red() - colour.red()) <= 16 &&
             std::abs(ink.Text.green() - colour.green()) <= 16 &&
             std::abs(ink.Text.blue() - colour.blue()) <= 16;
    };
    const auto design = DesignColours().constFind(label->objectName());
    if (design == DesignColours().constEnd()) {
      // The scheme's own text colour, whose strokes antialiasing leaves a
      // little short of it where the scheme reads just at AA.
      const QColor text = Form->palette().color(QPalette::WindowText);
      QVERIFY2(std::max(contrast, Contrast(text, ink.Background)) >= 4.5,
               qPrintable(what + QStringLiteral(", the scheme's text ") + text.name()));
      continue;
    }
    const QString designed = what + QStringLiteral(", designed in ") + design->name();
    const bool light = Luminance(ink.Background) >= Luminance(DesignPage);
    const bool dark = Contrast(Qt::white, ink.Background) > Contrast(Qt::black, ink.Background);
    if (light && Contrast(*design, ink.Background) >= 3.0) {
      QCOMPARE(label->palette().color(QPalette::WindowText), *design);
      QVERIFY2(near(*design), qPrintable(designed));
    } else if (*design == Qt::black) {
      if (Contrast(Qt::black, ink.Background) >= 4.5)
        QVERIFY2(near(Qt::black), qPrintable(designed));
      else
        QVERIFY2(ink.Text == Form->palette().color(QPalette::WindowText), qPrintable(designed));
    } else {
      QVERIFY2(contrast >= 4.5, qPrintable(designed));
      const QColor drawn = label->palette().color(QPalette::WindowText);
      // Black or white where no shade or tint of the hue reads.
      const bool sameHue = drawn.hslHue() < 0 ? drawn == (dark ? Qt::white : Qt::black)
                                              : std::abs(drawn.hslHue() - design->hslHue()) <= 2;
      QVERIFY2(sameHue && (dark ? drawn.lightness() >= design->lightness()
                                : drawn.lightness() <= design->lightness()),
               qPrintable(designed + QStringLiteral(", given ") + drawn.name()));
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
  if (!QStyleFactory::keys().contains("Adwaita", Qt::CaseInsensitive))
    QSKIP("no Adwaita style here");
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
    if (DesignMetrics() && QLatin1String(style) == "Fusion")
      QCOMPARE(Pages->geometry(), QRect(6, 0, 780, 113));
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

void TestLooks::CaptionsClearOfControls_data() {
  QTest::addColumn<QString>("style");
  QTest::addColumn<QString>("state");
  for (const QString& style : QStyleFactory::keys())
    for (const QString& state : States)
      QTest::addRow("%s, %s", qPrintable(style), qPrintable(state)) << style << state;
}

// Each caption's text, as its label lays it out, stays within the label's
// width and clear of every other control of its page and of the other
// captions' strokes.
// The design measured its captions in its own font; wider local faces must
// not push a caption under the control beside it.
void TestLooks::CaptionsClearOfControls() {
  QFETCH(QString, style);
  QFETCH(QString, state);
  UseLook(style, Scheme::StylesOwn);
  OpenForm();
  if (QTest::currentTestFailed()) return;
  GoTo(state);
  if (QTest::currentTestFailed()) return;

  QWidget* page = Pages->currentWidget();
  // Where a control shows something: a caption its text's strokes, across
  // the advance that its label lays out; any other control whole.
  const auto extent = [](QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label) return QRectF(control->geometry());
    const QFontMetricsF metrics(label->font());
    const QRectF line =
        metrics.boundingRect(QRectF(label->contentsRect()), int(label->alignment()), label->text());
    const QRectF ink = metrics.tightBoundingRect(label->text());
    // The captions are single lines, laid out across their advance.
    const qreal advance = metrics.horizontalAdvance(label->text());
    const QRectF room = label->contentsRect();
    const qreal left = label->alignment() & Qt::AlignHCenter
                           ? room.x() + (room.width() - advance) / 2
                       : label->alignment() & Qt::AlignRight ? room.right() + 1 - advance
                                                             : room.x();
    return QRectF(left, line.y() + metrics.ascent() + ink.y(), advance, ink.height())
        .translated(label->pos());
  };
  QList<QWidget*> controls;
  for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (control->isVisibleTo(page) &&
        !(qobject_cast<QLabel*>(control) && qobject_cast<QLabel*>(control)->text().isEmpty()))
      controls << control;
  // Within a hundredth of a pixel, which no antialiased stroke shows.
  constexpr qreal slack = 0.01;
  for (QWidget* control : controls) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label) continue;
    const QRectF text = extent(label);
    const QString what =
        QStringLiteral("%1 '%2' in %3, %4 x %5 at %6,%7")
            .arg(label->objectName(), label->text(), QFontInfo(label->font()).family())
            .arg(text.width())
            .arg(text.height())
            .arg(text.x())
            .arg(text.y());
    QVERIFY2(
        text.left() >= label->x() - slack && text.right() <= label->x() + label->width() + slack,
        qPrintable(what + QStringLiteral(": cut by its label, %1 px wide at x %2")
                              .arg(label->width())
                              .arg(label->x())));
    for (QWidget* other : controls) {
      if (other == label) continue;
      const QRectF covered = text.intersected(extent(other));
      QVERIFY2(
          covered.width() <= slack || covered.height() <= slack,
          qPrintable(
              what +
              QStringLiteral(": %1 px under %2").arg(covered.width()).arg(other->objectName())));
    }
  }
}

// Fusion with a tab row 80 px tall.
class TTallTabs : public QProxyStyle {
 public:
  TTallTabs() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize contents = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) contents.setHeight(80);
    return contents;
  }
};

// A style whose tab row is taller makes the window taller while it lasts;
// back under the first style, the window, its pages and the help window are
// where they were, and a size the user gave the window is kept throughout.
void TestLooks::StyleRoundTripRestoresTheWindow() {
  UseLook("Fusion", Scheme::StylesOwn);
  OpenForm();
  if (QTest::currentTestFailed()) return;
  const QRect window = Form->frameGeometry();
  const QRect pages = Pages->geometry();
  const auto restyle = [](QStyle* style) {
    QApplication::setStyle(style);
    // The tab row is measured once every widget knows the style.
    QCoreApplication::processEvents();
  };
  restyle(new TTallTabs);
  QVERIFY2(Form->height() > window.height(), qPrintable(QString::number(Form->height())));
  CheckPageWhole("TITLE under a tall tab row");
  if (QTest::currentTestFailed()) return;
  CheckHelpBelowWindow();
  if (QTest::currentTestFailed()) return;
  restyle(QStyleFactory::create("Fusion"));
  QCOMPARE(Pages->geometry(), pages);
  QCOMPARE(Form->frameGeometry(), window);
  CheckHelpBelowWindow();
  if (QTest::currentTestFailed()) return;

  const QSize byHand = window.size() + QSize(40, 60);
  Form->resize(byHand);
  restyle(new TTallTabs);
  restyle(QStyleFactory::create("Fusion"));
  QCOMPARE(Form->size(), byHand);
}

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
