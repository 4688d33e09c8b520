// The CLIPBOARD page: the output view and the clipboard transfer.
#include "form1.h"

void TForm1::SetClipboard(std::unique_ptr<TClipboard> clipboard) {
  Clipboard = std::move(clipboard);
}

std::optional<QString> TForm1::KeepClipboardText() { return Clipboard->KeepText(); }

void TForm1::PublishOutput(const QString& text) {
  TPageWidgets& pages = Pages();
  pages.Memo1->SetText(text);
  Clipboard->WriteText(pages.Memo1->Text());
  PageControl1->SetActivePage(TabSheet4);
}

// A clipboard without text (nothing, or only a picture) empties the view and
// is left as it was; so does an owner that fails, or does not deliver in
// time, or offers too large a text. A long text's start is shown while
// the rest comes.
void TForm1::RefreshFromClipboard() {
  TOutputMemo* view = Pages().Memo1;
  view->SetText(Clipboard->ReadText(ClipboardReadDeadline, [this, view](const QString& start) {
    view->SetText(start);
    // The event loop waits for the read to end: the start is painted now.
    PageControl1->repaint();
  }));
}

void TForm1::PageControl1Change() { RefreshFromClipboard(); }

void TForm1::Button7Click() { RefreshFromClipboard(); }

void TForm1::Button8Click() { Clipboard->WriteText(Pages().Memo1->Text()); }

void TForm1::Button9Click() {
  TPageWidgets& pages = Pages();
  pages.Memo1->SetText(QString());
  Clipboard->WriteText(pages.Memo1->Text());
}
