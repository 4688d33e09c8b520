#pragma once

#include <QString>

class QLabel;
class QWidget;

// Design values that a .ui file cannot hold: fonts are designed by character
// height in pixels (dynamic property "fontPixelSize"), and some labels size
// themselves to their caption (dynamic property "autoSize").

// Maps the design's Windows font families onto what a Linux desktop has, once
// per process, before any widget asks for a font.
void InstallFontSubstitutes();

// Applies the pixel heights and auto-sizing of `root` and all its children.
void ApplyDesignValues(QWidget* root);

// Sets a label's caption; an auto-sized label follows its new caption.
void SetCaption(QLabel* label, const QString& caption);
