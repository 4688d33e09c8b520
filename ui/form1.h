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
  // For the end of the program, once the event loop has ended: the
  // clipboard's text outlives us where the platform lets it. The step that
  // failed when it is lost.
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
  // The design's size includes the window manager's frame, which Qt leaves
  // out and which is known only once the window is framed.
  QSize DesignOuterSize;
  // The design's frame (a 4 px border, 19 px caption and 19 px menu bar) left
  // these margins right of and below PageControl1.
  static constexpr int DesignMarginRight = 6;
  static constexpr int DesignMarginBelow = 5;
  // Windows' page control of the design's size leaves each page this area,
  // which every page's controls need.
  static constexpr QSize DesignPageArea{772, 85};
  QSize DesignPagesSize;
  // The size FitWindow last gave the window; once the window has another,
  // the user's, that one is kept.
  QSize FittedSize;
  bool SizedByHand = false;
  // 4 px below the main window as designed.
  static constexpr QPoint DesignHelpPosition{92, 168};
};
