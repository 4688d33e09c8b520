// The TAG panel, left of the divider on the TAG/CSS page.
#include <array>

#include "design.h"
#include "element_catalogue.h"
#include "form1.h"
#include "text.h"

void TForm1::InitTagPanel() {
  TPageWidgets& pages = Pages();
  for (const markquill::TElementEntry& entry : markquill::ElementCatalogue)
    pages.ComboBox3->addItem(FromUtf8(entry.Name));
  pages.ComboBox3->setCurrentIndex(-1);
}

void TForm1::ComboBox3Change() {
  TPageWidgets& pages = Pages();
  // Slot k of a row is captioned by the k-th label and typed into the k-th
  // edit; the fifth pair serves the table's summary.
  const std::array<QLabel*, markquill::MaxExtraSlots> labels{
      pages.Label27, pages.Label28, pages.Label29, pages.Label30, pages.Label36};
  const std::array<QLineEdit*, markquill::MaxExtraSlots> edits{
      pages.Edit20, pages.Edit21, pages.Edit22, pages.Edit23, pages.Edit26};
  for (QLabel* label : labels) SetCaption(label, QString());
  for (QLineEdit* edit : edits) edit->clear();
  for (QLineEdit* edit : edits) edit->hide();

  const auto& entry = markquill::ElementCatalogue[static_cast<std::size_t>(
      std::max(0, pages.ComboBox3->currentIndex()))];
  SetCaption(pages.Label23, FromUtf8(entry.Description));
  for (std::size_t k = 0; k < entry.Slots.size(); ++k)
    SetCaption(labels[k], FromUtf8(entry.Slots[k].Caption));
  for (std::size_t k = 0; k < entry.Slots.size(); ++k) edits[k]->show();
}

void TForm1::Button3Click() {
  TPageWidgets& pages = Pages();
  markquill::TTagFields f;
  f.Row = std::max(0, pages.ComboBox3->currentIndex());
  f.ClassValue = pages.Edit17->text().toStdString();
  f.IdValue = pages.Edit18->text().toStdString();
  f.StyleValue = pages.Edit19->text().toStdString();
  f.Extra1 = pages.Edit20->text().toStdString();
  f.Extra2 = pages.Edit21->text().toStdString();
  f.Extra3 = pages.Edit22->text().toStdString();
  f.Extra4 = pages.Edit23->text().toStdString();
  f.Extra5 = pages.Edit26->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::ComposeTag(f)));
}

void TForm1::Button4Click() {
  TPageWidgets& pages = Pages();
  pages.ComboBox3->setCurrentIndex(0);
  pages.Label23->clear();
  for (QLabel* label : {pages.Label27, pages.Label28, pages.Label29, pages.Label30, pages.Label36})
    SetCaption(label, QString());
  for (QLineEdit* edit : {pages.Edit17, pages.Edit18, pages.Edit19, pages.Edit20, pages.Edit21,
                          pages.Edit22, pages.Edit23, pages.Edit26})
    edit->clear();
  for (QLineEdit* edit : {pages.Edit20, pages.Edit21, pages.Edit22, pages.Edit23, pages.Edit26})
    edit->hide();
}
