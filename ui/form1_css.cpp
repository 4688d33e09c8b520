// The CSS panel, right of the divider on the TAG/CSS page.
#include "design.h"
#include "form1.h"
#include "text.h"
#include "property_catalogue.h"

void TForm1::InitCssPanel() {
  for (const markquill::TPropertyEntry& entry : markquill::PropertyCatalogue)
    ComboBox4->addItem(FromUtf8(entry.Name));
  ComboBox4->setCurrentIndex(-1);
}

void TForm1::ValueReset() {
  Label32->clear();
  ComboBox5->hide();
  Edit24->hide();
  Edit25->hide();
  Edit24->clear();
  Edit25->clear();
  SetCaption(Label33, QString());
  SetCaption(Label34, QString());
  ComboBox5->clear();
}

void TForm1::ComboBox4Change() {
  using enum markquill::TValueKind;
  ValueReset();
  const int row = ComboBox4->currentIndex();
  if (row <= 0) return;
  const markquill::TPropertyEntry& entry =
      markquill::PropertyCatalogue[static_cast<std::size_t>(row)];
  Label32->setText(FromUtf8(entry.Description));

  const auto fillKeywords = [&] {
    ComboBox5->addItem(QString());
    for (std::string_view keyword : entry.Keywords) ComboBox5->addItem(FromUtf8(keyword));
    // Adding to an empty list picks its first entry; nothing is picked yet.
    ComboBox5->setCurrentIndex(-1);
  };
  switch (entry.Kind) {
    case vkNone:
      break;
    case vkChoice:
      ComboBox5->show();
      fillKeywords();
      break;
    case vkVerbatim:
    case vkPixels:
      Edit24->show();
      SetCaption(Label33, FromUtf8(entry.FirstCaption));
      break;
    case vkPosition:
      Edit24->show();
      Edit25->show();
      SetCaption(Label33, FromUtf8(entry.FirstCaption));
      SetCaption(Label34, FromUtf8(entry.SecondCaption));
      break;
    case vkFontSize:
      ComboBox5->show();
      Edit25->show();
      SetCaption(Label34, FromUtf8(entry.SecondCaption));
      fillKeywords();
      break;
  }
}

void TForm1::Button5Click() {
  markquill::TDeclarationFields f;
  f.Row = std::max(0, ComboBox4->currentIndex());
  // A pick-only list's text is its picked entry's, empty while nothing is picked.
  f.Keyword = ComboBox5->currentText().toStdString();
  f.FirstValue = Edit24->text().toStdString();
  f.SecondValue = Edit25->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::ComposeDeclaration(f)));
}

void TForm1::Button6Click() {
  ComboBox4->setCurrentIndex(0);
  ValueReset();
}
