#pragma once

#include <QObject>
#include <QString>
#include <functional>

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

// Sizes each auto-sized label of `root` to its caption when its page is first
// shown and whenever the page's size changes, and keeps the colour that the
// design gives a label for FollowColourScheme.
void ApplyDesignValues(QWidget* root);

// Gives the labels of `root` that have a colour of the design's a colour that
// reads on `scheme`'s pages: the design's own where it reads as well as in
// the design's look, else the nearest shade or tint of its hue that reads at
// WCAG AA, its black the scheme's text colour. `pageColour` gives the colour
// the pages are painted in; it is asked only where the window's colour
// leaves the answer open.
void FollowColourScheme(QWidget* root, const QPalette& scheme,
                        const std::function<QColor()>& pageColour);

// Sets a label's caption, fitted to the room the design gives it.
void SetCaption(QLabel* label, const QString& caption);
