#include "form1.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QMargins>
#include <QMenuBar>
#include <QShowEvent>
#include <QWindow>
#include <exception>

#include "application.h"
#include "design.h"
#include "form2.h"

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  {
    const TDesignFonts fonts;
    Ui::TForm1::setupUi(this);
  }
  DesignOuterSize = size();
  DesignPagesSize = PageControl1->size();
  ApplyDesignValues(this);
  FollowScheme();
  FitWindow();
  setWindowTitle(ApplicationTitle());
  // Sizeable, with a minimise box but no maximise box; in front at start.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  move(0, 0);
  ConnectHandlers();
}

void TForm1::BuildPages() {
  if (PageWidgets) return;
  auto pages = std::make_unique<TPageWidgets>();
  {
    const TDesignFonts fonts;
    pages->Ui::THeaderPage::setupUi(TabSheet2);
    pages->Ui::TTagCssPage::setupUi(TabSheet3);
    pages->Ui::TClipboardPage::setupUi(TabSheet4);
  }
  PageWidgets = std::move(pages);
  for (QWidget* page : {TabSheet2, TabSheet3, TabSheet4}) ApplyDesignValues(page);
  FollowScheme();
  InitHeaderPage();
  InitTagPanel();
  InitCssPanel();
  Form2 = new TForm2(this);
  PlaceHelpWindow();
  ConnectPageHandlers();
}

TPageWidgets& TForm1::Pages() {
  BuildPages();
  return *PageWidgets;
}

template <typename Handler>
auto TForm1::Guarded(Handler handler) {
  return [this, handler] {
    try {
      (this->*handler)();
    } catch (const std::exception& e) {
      ReportError(this, QString::fromUtf8(e.what()));
    }
  };
}

void TForm1::ConnectHandlers() {
  connect(MenuQuit, &QAction::triggered, this, Guarded(&TForm1::MenuQuitClick));
  connect(MenuFG, &QAction::triggered, this, Guarded(&TForm1::MenuFGClick));
  connect(Menu0, &QAction::triggered, this, Guarded(&TForm1::Menu0Click));
  connect(Menu1, &QAction::triggered, this, Guarded(&TForm1::Menu1Click));
  connect(Menu2, &QAction::triggered, this, Guarded(&TForm1::Menu2Click));
  connect(Menu3, &QAction::triggered, this, Guarded(&TForm1::Menu3Click));
  connect(MenuHelp2, &QAction::triggered, this, Guarded(&TForm1::MenuHelp2Click));

  // A page is filled before it is shown.
  connect(PageControl1, &TPageControl::Changing, this, Guarded(&TForm1::BuildPages));
  connect(PageControl1, &TPageControl::Change, this, Guarded(&TForm1::PageControl1Change));
}

void TForm1::ConnectPageHandlers() {
  TPageWidgets& pages = Pages();
  connect(pages.Button7, &QPushButton::clicked, this, Guarded(&TForm1::Button7Click));
  connect(pages.Button8, &QPushButton::clicked, this, Guarded(&TForm1::Button8Click));
  connect(pages.Button9, &QPushButton::clicked, this, Guarded(&TForm1::Button9Click));

  connect(pages.Button1, &QPushButton::clicked, this, Guarded(&TForm1::Button1Click));
  connect(pages.Button2, &QPushButton::clicked, this, Guarded(&TForm1::Button2Click));

  // activated, unlike currentIndexChanged, reports only the user's picks.
  connect(pages.ComboBox3, &QComboBox::activated, this, Guarded(&TForm1::ComboBox3Change));
  connect(pages.Button3, &QPushButton::clicked, this, Guarded(&TForm1::Button3Click));
  connect(pages.Button4, &QPushButton::clicked, this, Guarded(&TForm1::Button4Click));

  connect(pages.ComboBox4, &QComboBox::activated, this, Guarded(&TForm1::ComboBox4Change));
  connect(pages.Button5, &QPushButton::clicked, this, Guarded(&TForm1::Button5Click));
  connect(pages.Button6, &QPushButton::clicked, this, Guarded(&TForm1::Button6Click));
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if ((!Framed() || !PageWidgets) && windowHandle()) windowHandle()->installEventFilter(this);
}

// Desktops switch styles and colour schemes while programs run.
void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
      FollowScheme();
      break;
    case QEvent::StyleChange:
      // Every widget hears of the new style in an order of Qt's; the tab row
      // is measured once all have. The pages' colour is the style's too.
      QMetaObject::invokeMethod(this, &TForm1::FitWindow, Qt::QueuedConnection);
      QMetaObject::invokeMethod(this, &TForm1::FollowScheme, Qt::QueuedConnection);
      break;
    default:
      break;
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != windowHandle() || event->type() != QEvent::Expose)
    return QMainWindow::eventFilter(watched, event);
  if (Framed()) FitWindow();
  const bool firstFrame = !PageWidgets && windowHandle()->isExposed();
  if (firstFrame) {
    // The first frame is painted and sent to the X server before the pages
    // that it does not show are built.
    static_cast<QObject*>(windowHandle())->event(event);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    BuildPages();
  }
  if (Framed() && PageWidgets) windowHandle()->removeEventFilter(this);
  return firstFrame;
}

bool TForm1::Framed() const { return !FrameMargins().isNull(); }

// The window's size is a function of the design's size, which includes the
// window manager's frame, of that frame, known once the window is framed,
// and of the style's tab row; it is computed anew whenever one of them
// changes, so that what a taller style added goes with it. Each page keeps
// the design's area, so that every control stands where the design puts it,
// whole: a tab row or page frame that takes more room than Windows' makes the
// page control larger by the difference, and the window with it, below the
// design's margins right of and below the page control. A size the user gave
// the window is kept, grown only as far as the pages need.
void TForm1::FitWindow() {
  PageControl1->resize(PageControl1->SizeForPageArea(DesignPageArea).expandedTo(DesignPagesSize));
  if (FittedSize.isValid() && size() != FittedSize) SizedByHand = true;
  const QSize client = SizedByHand ? size() : DesignOuterSize.shrunkBy(FrameMargins());
  const QRect pages = PageControl1->geometry();
  // As QMainWindow's layout gives it, which it may not have done yet.
  int menuHeight = menuBar()->heightForWidth(client.width());
  if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
  const QSize content(pages.right() + 1 + DesignMarginRight,
                      menuHeight + pages.bottom() + 1 + DesignMarginBelow);
  FittedSize = client.expandedTo(content);
  resize(FittedSize);
  PlaceHelpWindow();
}

QMargins TForm1::FrameMargins() const {
  return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

// Painting the pages aside costs start-up time, which is spent only where
// the window's colour leaves the labels' colours open.
void TForm1::FollowScheme() {
  FollowColourScheme(this, palette(), [this] { return PageControl1->PageColour(palette()); });
}

// The help window first opens just below the main window, however tall the
// frame and the style made that.
void TForm1::PlaceHelpWindow() {
  if (!Form2 || Form2->isVisible()) return;
  const QMargins frame = FrameMargins();
  const int beyondDesign = height() + frame.top() + frame.bottom() - DesignOuterSize.height();
  Form2->move(DesignHelpPosition + QPoint(0, beyondDesign));
}

void TForm1::MenuQuitClick() { close(); }

// The item is checkable, so Qt has toggled its tick before this runs; the
// window follows the tick.
void TForm1::MenuFGClick() { SetStayOnTop(MenuFG->isChecked()); }

void TForm1::SetStayOnTop(bool on) {
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  // setWindowFlags would re-create the native window and hide it; changing
  // the flags of the shown window in place keeps its place and its state.
  overrideWindowFlags(flags);
  if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void TForm1::Menu0Click() { PageControl1->SetActivePage(TabSheet1); }
void TForm1::Menu1Click() { PageControl1->SetActivePage(TabSheet2); }
void TForm1::Menu2Click() { PageControl1->SetActivePage(TabSheet3); }
void TForm1::Menu3Click() { PageControl1->SetActivePage(TabSheet4); }

void TForm1::MenuHelp2Click() {
  BuildPages();
  // An already shown help window is neither raised nor focused.
  if (!Form2->isVisible()) Form2->show();
}
