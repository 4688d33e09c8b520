#pragma once

#include <QColor>

// Which colour a caption that the design colours is painted in, so that it
// reads on the page it is drawn on. Colours are sRGB; contrast is WCAG 2's.

// WCAG 2's relative luminance.
double Luminance(const QColor& colour);

// WCAG 2's contrast ratio, from 1 to 21.
double Contrast(const QColor& a, const QColor& b);

// Whether `design` reads on `page` as well as in the design's own look: the
// page at least as light as the design's #d4d0c8, and 3 : 1 between them.
bool ReadsAsDesigned(const QColor& design, const QColor& page);

// The colour to paint `design` in on `page`: `design` itself where it reads as
// designed; the design's black where it reaches WCAG AA, else `schemeText`;
// any other colour the nearest shade of its hue (the nearest tint on a page
// on which white reads better than black) that reaches AA with some to spare,
// or black (white) where none does.
QColor ReadableColour(const QColor& design, const QColor& page, const QColor& schemeText);
