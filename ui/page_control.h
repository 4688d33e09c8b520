#pragma once

#include <QTabWidget>

// A tab widget that tells the user's page changes from the program's: only the
// user's emit Change. Ctrl+Tab and Ctrl+Shift+Tab turn the pages from anywhere
// in the window, and the focus follows the page to its first control.
class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);

  QWidget* ActivePage() const;
  // A change made by the program: never emits Change.
  void SetActivePage(QWidget* page);
  // The size at which each page gets `pageArea` in the current style: its tab
  // row and frame are the style's.
  QSize SizeForPageArea(QSize pageArea) const;
  // The lightest colour that the style paints behind the pages' controls in
  // `scheme`.
  QColor PageColour(const QPalette& scheme) const;

 signals:
  // A change made by the user, emitted once the new page is active.
  void Change();
  // Any change, the program's too, emitted before the pages switch.
  void Changing();

 private:
  void AddPageShortcut(const QKeySequence& keys, int step);
  void StepPage(int step);
  void PageChanging();
  void PageChanged();
  QWidget* FirstFocusableOn(QWidget* page) const;

  bool ProgramChange = false;
  bool FocusOnLeftPage = false;
  bool HadPage = false;
};
