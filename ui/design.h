#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;

// Design values that a .ui file cannot hold: fonts are designed by character
// height in pixels (dynamic property "fontPixelSize"), and some labels size
// themselves to their caption (dynamic property "autoSize").

// Alive around setupUi: maps the design's Windows font families onto what a
// Linux desktop has, and gives each widget its pixel height the moment setupUi
// sets it. A widget that laid out text in its font before the height came
// would load a font engine, with its fallbacks, that is never used again.
class TDesignFonts : public QObject {
 public:
  TDesignFonts();
  ~TDesignFonts() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Sizes the auto-sized labels of `root` to their captions.
void ApplyDesignValues(QWidget* root);

// Sets a label's caption; an auto-sized label follows its new caption.
void SetCaption(QLabel* label, const QString& caption);
