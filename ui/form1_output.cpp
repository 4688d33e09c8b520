// The CLIPBOARD page: the output view and the clipboard transfer.
#include <QClipboard>
#include <QGuiApplication>

#include "clipboard_reader.h"
#include "form1.h"

namespace {

// Replaces everything on the clipboard. An empty text stays an empty text,
// not "no text": other programs then paste nothing rather than something old.
void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace

void TForm1::PublishOutput(const QString& text) {
  Memo1->SetText(text);
  SetClipboardText(Memo1->Text());
  PageControl1->SetActivePage(TabSheet4);
}

// A clipboard without text (nothing, or only a picture) empties the view and
// is left as it was; so does an owner that does not deliver in time.
void TForm1::RefreshFromClipboard() { Memo1->SetText(ReadClipboardText(*this)); }

void TForm1::PageControl1Change() { RefreshFromClipboard(); }

void TForm1::Button7Click() { RefreshFromClipboard(); }

void TForm1::Button8Click() { SetClipboardText(Memo1->Text()); }

void TForm1::Button9Click() {
  Memo1->SetText(QString());
  SetClipboardText(Memo1->Text());
}
