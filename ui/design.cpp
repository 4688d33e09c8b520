#include "design.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

void InstallFontSubstitutes() {
  static const bool installed = [] {
    // IPA fonts are metric-compatible with the Windows gothic faces, so the
    // design widths hold; the generic families are the last resort.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                                QStringLiteral("monospace")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    return true;
  }();
  (void)installed;
}

// The first of a design family and its stand-ins that this system has. A
// font asked for by a family that is missing makes Qt sort every font on the
// system for fallbacks before it tries the stand-ins: that sort, once for
// each family and style, would be most of the fonts' cost at start.
QString InstalledFamily(const QString& designFamily) {
  static QHash<QString, QString> installed;
  auto known = installed.constFind(designFamily);
  if (known != installed.constEnd()) return *known;
  QString family = designFamily;
  for (const QString& candidate : QStringList{designFamily} + QFont::substitutes(designFamily)) {
    if (QFontDatabase::hasFamily(candidate)) {
      family = candidate;
      break;
    }
  }
  installed.insert(designFamily, family);
  return family;
}

constexpr char PixelSizeProperty[] = "fontPixelSize";

constexpr char DesignColourProperty[] = "designColour";

// WCAG 2's level AA for text is 4.5 : 1; the strokes of small text, drawn
// antialiased, keep it only with some to spare.
constexpr double MinimumContrast = 5.0;

// WCAG 2's relative luminance of an sRGB colour.
double Luminance(const QColor& colour) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least lightening of `colour` that reads on the dark `background`, or
// white, the most that lightening gives.
QColor ReadableTint(const QColor& colour, const QColor& background) {
  for (int lightness = colour.lightness(); lightness < 255; ++lightness) {
    const QColor tint = QColor::fromHsl(colour.hslHue(), colour.hslSaturation(), lightness);
    if (Contrast(tint, background) >= MinimumContrast) return tint;
  }
  return Qt::white;
}

bool IsAutoSized(const QLabel* label) { return label->property("autoSize").toBool(); }

// Sizing a label lays out its caption in its font, and the first use of a
// font costs a font file and its fallbacks: labels on pages that are not shown
// at start are sized when they are first shown, not before the window maps.
class TSizeWhenShown : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      static_cast<QLabel*>(watched)->adjustSize();
    }
    return false;
  }
};

}  // namespace

TDesignFonts::TDesignFonts() {
  InstallFontSubstitutes();
  QCoreApplication::instance()->installEventFilter(this);
}

TDesignFonts::~TDesignFonts() { QCoreApplication::instance()->removeEventFilter(this); }

// setupUi sets a widget's font, then at once its pixel height, before it
// creates the widget's children: they inherit the final height.
bool TDesignFonts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType() &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == PixelSizeProperty) {
    auto* widget = static_cast<QWidget*>(watched);
    QFont font = widget->font();
    font.setFamilies({InstalledFamily(font.families().value(0))});
    font.setPixelSize(widget->property(PixelSizeProperty).toInt());
    widget->setFont(font);
  }
  return false;
}

void ApplyDesignValues(QWidget* root) {
  auto* sizer = new TSizeWhenShown(root);
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (IsAutoSized(label)) label->installEventFilter(sizer);
    if (label->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
      label->setProperty(DesignColourProperty, label->palette().color(QPalette::Active, QPalette::WindowText));
  }
}

bool IsDark(const QPalette& scheme) { return scheme.color(QPalette::Active, QPalette::Window).lightness() < 128; }

void FollowColourScheme(QWidget* root, const QPalette& scheme, const QColor& background) {
  const bool dark = IsDark(scheme);
  for (QLabel* label : root->findChildren<QLabel*>()) {
    const auto design = label->property(DesignColourProperty).value<QColor>();
    if (!design.isValid()) continue;
    QColor colour = design;
    if (dark && design == Qt::black)
      colour = scheme.color(QPalette::Active, QPalette::WindowText);
    else if (dark)
      colour = ReadableTint(design, background);
    // Only the text colour is the label's own; the rest follows the window.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(palette);
  }
}

void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  if (IsAutoSized(label)) label->adjustSize();
}
