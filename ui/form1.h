#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

#include "clipboard.h"
#include "ui_clipboard_page.h"
#include "ui_form1.h"
#include "ui_header_page.h"
#include "ui_tag_css_page.h"

class TForm2;

// The widgets of the pages behind the TITLE page, from their designs.
struct TPageWidgets : Ui::THeaderPage, Ui::TTagCssPage, Ui::TClipboardPage {};

// The main window. Its widgets hold all state; the handlers of every page are
// its methods, each page's in a file of its own (form1_*.cpp).
//
// Only what the first frame shows is built before the window maps: the pages
// behind the TITLE page and the help window follow once that frame is on the
// screen, or before the first page change if that comes sooner.
class TForm1 : public QMainWindow, private Ui::TForm1 {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The clipboard that READ, CLIP, CLEAR and the page change use; at first
  // the one of the platform Qt runs on.
  void SetClipboard(std::unique_ptr<TClipboard> clipboard);
  // Called once the event loop has ended: where the clipboard's text would
  // end with this program, hands it to something that outlives it. Returns
  // the step that failed when our text is lost; nothing when it is kept, or
  // was not ours.
  std::optional<QString> KeepClipboardText();

  // The one way composed text leaves the program: it becomes the output
  // view's text, the view's text goes onto the clipboard, and the CLIPBOARD
  // page is shown without reading the clipboard back.
  void PublishOutput(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPages();
  // The pages' widgets, built on first use: none can be reached before it
  // exists.
  TPageWidgets& Pages();
  void ConnectHandlers();
  void ConnectPageHandlers();
  // Wraps a handler so that an exception escaping it is reported and the
  // program goes on.
  template <typename Handler>
  auto Guarded(Handler handler);
  void SetStayOnTop(bool on);

  // Menu
  void MenuQuitClick();
  void MenuFGClick();
  void Menu0Click();
  void Menu1Click();
  void Menu2Click();
  void Menu3Click();
  void MenuHelp2Click();

  // CLIPBOARD page
  void PageControl1Change();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void RefreshFromClipboard();

  // HEADER page
  void InitHeaderPage();
  void Button1Click();
  void Button2Click();
  void ShowStartOfCharsetLists();

  // TAG panel
  void InitTagPanel();
  void ComboBox3Change();
  void Button3Click();
  void Button4Click();

  // CSS panel
  void InitCssPanel();
  void ComboBox4Change();
  void Button5Click();
  void Button6Click();
  void ValueReset();

  bool Framed() const;
  QMargins FrameMargins() const;
  void FitWindow();
  void FollowScheme();
  void PlaceHelpWindow();

  std::unique_ptr<TClipboard> Clipboard = CreateClipboard();
  std::unique_ptr<TPageWidgets> PageWidgets;
  TForm2* Form2 = nullptr;
  // The window's size in the design, the window manager's frame included.
  // FitWindow gives the client area this less the frame, grown as far as the
  // pages need.
  QSize DesignOuterSize;
  // The client area keeps at least these margins right of and below
  // PageControl1, as in the design.
  static constexpr int DesignMarginRight = 6;
  static constexpr int DesignMarginBelow = 5;
  // The area each page gives its controls: PageControl1 is sized so that
  // every page has it, and no smaller than DesignPagesSize.
  static constexpr QSize DesignPageArea{772, 85};
  QSize DesignPagesSize;
  // The size FitWindow last gave the window. Once the window has another
  // size, the user's, SizedByHand is set and that size is kept.
  QSize FittedSize;
  bool SizedByHand = false;
  // Where the help window first opens while the main window has the design's
  // size, frame included: just below it. Lower by as much as the main window
  // is taller.
  static constexpr QPoint DesignHelpPosition{92, 168};
};
