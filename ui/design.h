#pragma once

#include <QObject>
#include <QString>

class QColor;
class QLabel;
class QPalette;
class QWidget;

// Design values that a .ui file cannot hold: fonts are designed by character
// height in pixels (dynamic property "fontPixelSize"), and some labels size
// themselves to their caption (dynamic property "autoSize").

// Alive around setupUi: maps the design's Windows font families onto what a
// Linux desktop has, and gives each widget its pixel height the moment setupUi
// sets it. A widget that laid out its text before the height came would load,
// wherever the default size is not the design's, a font engine with its
// fallbacks only to drop it.
class TDesignFonts : public QObject {
 public:
  TDesignFonts();
  ~TDesignFonts() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Sizes each auto-sized label of `root` to its caption when first shown, and
// keeps the colour that the design gives a label for FollowColourScheme.
void ApplyDesignValues(QWidget* root);

// A scheme is dark when its window colour is darker than mid-grey.
bool IsDark(const QPalette& scheme);

// Gives the labels of `root` that have a colour of the design's a colour that
// reads on `scheme`: on a light scheme the design's own; on a dark one the
// scheme's window text for black, and for any other colour a lighter tint of
// its hue that reads at WCAG AA on `background`, the pages' colour.
void FollowColourScheme(QWidget* root, const QPalette& scheme, const QColor& background);

// Sets a label's caption; an auto-sized label follows its new caption.
void SetCaption(QLabel* label, const QString& caption);
