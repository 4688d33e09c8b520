// The CSS panel, right of the divider on the TAG/CSS page.
#include "design.h"
#include "form1.h"
#include "property_catalogue.h"
#include "text.h"

void TForm1::InitCssPanel() {
  TPageWidgets& pages = Pages();
  for (const markquill::TPropertyEntry& entry : markquill::PropertyCatalogue)
    pages.ComboBox4->addItem(FromUtf8(entry.Name));
  pages.ComboBox4->setCurrentIndex(-1);
}

void TForm1::ValueReset() {
  TPageWidgets& pages = Pages();
  pages.Label32->clear();
  pages.ComboBox5->hide();
  pages.Edit24->hide();
  pages.Edit25->hide();
  pages.Edit24->clear();
  pages.Edit25->clear();
  SetCaption(pages.Label33, QString());
  SetCaption(pages.Label34, QString());
  pages.ComboBox5->clear();
}

void TForm1::ComboBox4Change() {
  TPageWidgets& pages = Pages();
  using enum markquill::TValueKind;
  ValueReset();
  const int row = pages.ComboBox4->currentIndex();
  if (row <= 0) return;
  const markquill::TPropertyEntry& entry =
      markquill::PropertyCatalogue[static_cast<std::size_t>(row)];
  SetCaption(pages.Label32, FromUtf8(entry.Description));

  const auto fillKeywords = [&] {
    pages.ComboBox5->addItem(QString());
    for (std::string_view keyword : entry.Keywords) pages.ComboBox5->addItem(FromUtf8(keyword));
    // Adding to an empty list picks its first entry; nothing is picked yet.
    pages.ComboBox5->setCurrentIndex(-1);
  };
  switch (entry.Kind) {
    case vkNone:
      break;
    case vkChoice:
      pages.ComboBox5->show();
      fillKeywords();
      break;
    case vkVerbatim:
    case vkPixels:
      pages.Edit24->show();
      SetCaption(pages.Label33, FromUtf8(entry.FirstCaption));
      break;
    case vkPosition:
      pages.Edit24->show();
      pages.Edit25->show();
      SetCaption(pages.Label33, FromUtf8(entry.FirstCaption));
      SetCaption(pages.Label34, FromUtf8(entry.SecondCaption));
      break;
    case vkFontSize:
      pages.ComboBox5->show();
      pages.Edit25->show();
      SetCaption(pages.Label34, FromUtf8(entry.SecondCaption));
      fillKeywords();
      break;
  }
}

void TForm1::Button5Click() {
  TPageWidgets& pages = Pages();
  markquill::TDeclarationFields f;
  f.Row = std::max(0, pages.ComboBox4->currentIndex());
  // A pick-only list's text is its picked entry's, empty while nothing is picked.
  f.Keyword = pages.ComboBox5->currentText().toStdString();
  f.FirstValue = pages.Edit24->text().toStdString();
  f.SecondValue = pages.Edit25->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::ComposeDeclaration(f)));
}

void TForm1::Button6Click() {
  TPageWidgets& pages = Pages();
  pages.ComboBox4->setCurrentIndex(0);
  ValueReset();
}
