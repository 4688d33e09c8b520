#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The yardstick for CLIP: a bare Qt window that does what CLIP visibly does
// and nothing more. A tab widget of four pages carrying as many plain controls
// as the main window's pages, so that leaving a page costs what leaving ours
// costs, and a QPlainTextEdit on the last. A CLIP button puts Text into the
// edit, turns to the last page and writes Text to the clipboard.
class TClipYardstick : public QWidget {
 public:
  TClipYardstick();

  QString Text;
  QTabWidget* Pages = nullptr;
  QPushButton* HeaderClip = nullptr;  // on the second page, where HEADER's CLIP is
  QPushButton* TagClip = nullptr;     // on the third, where TAG/CSS's CLIP is
  QPlainTextEdit* Memo = nullptr;

  static constexpr int HeaderPage = 1, TagPage = 2, OutputPage = 3;

 private:
  void Publish();
};
