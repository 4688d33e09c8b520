#include "page_control.h"

#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  // The focus must be judged before the stacked pages switch, which moves it
  // into the new page. QTabWidget switches them in its own slot on the tab
  // bar's currentChanged; a tab bar connected to PageChanging before it is
  // handed over calls PageChanging first. It keeps the default bar's settings.
  QTabBar* defaultBar = tabBar();
  auto* bar = new QTabBar(this);
  bar->setObjectName(defaultBar->objectName());
  bar->setDrawBase(defaultBar->drawBase());
  connect(bar, &QTabBar::currentChanged, this, &TPageControl::PageChanging);
  setTabBar(bar);
  connect(this, &QTabWidget::currentChanged, this, &TPageControl::PageChanged);

  // QTabWidget sees Ctrl+Tab only when the focused control passes it on, and a
  // pick-only combo box eats it for type-ahead; window shortcuts come first.
  AddPageShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), +1);
  // X11 delivers this as Ctrl+Shift+Backtab, which the shortcut map also
  // tries as Ctrl+Shift+Tab.
  AddPageShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
}

QWidget* TPageControl::ActivePage() const { return currentWidget(); }

void TPageControl::SetActivePage(QWidget* page) {
  if (page == currentWidget() || indexOf(page) < 0) return;
  ProgramChange = true;
  setCurrentWidget(page);
  ProgramChange = false;
}

// Laid out as QTabWidget lays out its pages, whose rectangle is the style's
// tab contents.
QSize TPageControl::SizeForPageArea(QSize pageArea) const {
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
  return pageArea + size() - contents.size();
}

// Styles paint the pages' frame in a colour of their own, lighter than the
// window in some: painted aside as QTabWidget paints it, and read down the
// middle, where some styles shade it.
QColor TPageControl::PageColour(const QPalette& scheme) const {
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  option.palette = scheme;
  option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
  option.rect.moveTopLeft(QPoint());
  QImage pane(option.rect.size(), QImage::Format_RGB32);
  pane.fill(scheme.color(QPalette::Window));
  {
    QPainter painter(&pane);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, this);
  }
  QColor lightest = scheme.color(QPalette::Window);
  const QRect inside = option.rect.adjusted(4, 4, -4, -4);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const QColor colour = pane.pixelColor(inside.center().x(), y);
    if (colour.lightness() > lightest.lightness()) lightest = colour;
  }
  return lightest;
}

void TPageControl::AddPageShortcut(const QKeySequence& keys, int step) {
  auto* shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, step] { StepPage(step); });
}

// Wraps around and passes over pages whose tab is disabled or hidden, as
// QTabWidget's own Ctrl+Tab does.
void TPageControl::StepPage(int step) {
  const int pages = count();
  if (pages < 2) return;
  int index = currentIndex();
  for (int tries = 1; tries < pages; ++tries) {
    index = (index + step + pages) % pages;
    if (isTabEnabled(index) && isTabVisible(index)) {
      setCurrentIndex(index);
      return;
    }
  }
}

// Runs while the page being left is still the current one.
void TPageControl::PageChanging() {
  emit Changing();
  QWidget* leaving = currentWidget();
  QWidget* focus = window()->focusWidget();
  FocusOnLeftPage = leaving && focus && (focus == leaving || leaving->isAncestorOf(focus));
}

void TPageControl::PageChanged() {
  QWidget* page = currentWidget();
  if (page && FocusOnLeftPage) {
    // Qt has put the focus back on the control that last had it on this page.
    if (QWidget* first = FirstFocusableOn(page))
      first->setFocus(Qt::TabFocusReason);
    else
      tabBar()->setFocus(Qt::TabFocusReason);
  }
  FocusOnLeftPage = false;
  // Adding the first page is no change of page.
  const bool fromPage = HadPage;
  HadPage = page != nullptr;
  if (!ProgramChange && fromPage && page) emit Change();
}

// The window's tab order runs from the window along nextInFocusChain; a
// control takes part in it as Tab navigation would choose it.
QWidget* TPageControl::FirstFocusableOn(QWidget* page) const {
  QWidget* top = window();
  for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
        !w->focusProxy() && w->isEnabled() && w->isVisibleTo(top))
      return w;
  }
  return nullptr;
}
