#include "colour_rule.h"

#include <algorithm>
#include <cmath>

namespace {

// WCAG 2's level AA for text is 4.5 : 1; the strokes of small text, drawn
// antialiased, keep it only with some to spare.
constexpr double AAContrast = 4.5;
constexpr double MinimumContrast = 5.0;

// The design's own page colour, Windows' button face. A page at least as
// light is a light one, on which the design's colours read as designed where
// they reach 3 : 1, as its green does on its own page.
const QColor DesignPage(0xd4, 0xd0, 0xc8);
constexpr double DesignContrast = 3.0;

// The nearest shade of `colour` that reads on `page`, or black, the
// furthest; on a dark page, one on which white reads better than black, the
// nearest tint, or white.
QColor ReadableShade(const QColor& colour, const QColor& page) {
  const bool dark = Contrast(Qt::white, page) > Contrast(Qt::black, page);
  for (int lightness = colour.lightness(); lightness >= 0 && lightness <= 255;
       lightness += dark ? 1 : -1) {
    const QColor shade = QColor::fromHsl(colour.hslHue(), colour.hslSaturation(), lightness);
    if (Contrast(shade, page) >= MinimumContrast) return shade;
  }
  return dark ? Qt::white : Qt::black;
}

}  // namespace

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

bool ReadsAsDesigned(const QColor& design, const QColor& page) {
  return Luminance(page) >= Luminance(DesignPage) && Contrast(design, page) >= DesignContrast;
}

QColor ReadableColour(const QColor& design, const QColor& page, const QColor& schemeText) {
  if (ReadsAsDesigned(design, page)) return design;
  if (design == Qt::black) return Contrast(design, page) >= AAContrast ? design : schemeText;
  return ReadableShade(design, page);
}
