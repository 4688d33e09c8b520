// The TAG panel, left of the divider on the TAG/CSS page.
#include <array>

#include "design.h"
#include "element_catalogue.h"
#include "form1.h"
#include "text.h"

void TForm1::InitTagPanel() {
  for (const markquill::TElementEntry& entry : markquill::ElementCatalogue)
    ComboBox3->addItem(FromUtf8(entry.Name));
  ComboBox3->setCurrentIndex(-1);
}

void TForm1::ComboBox3Change() {
  // Slot k of a row is captioned by the k-th label and typed into the k-th
  // edit; the fifth pair serves the table's summary.
  const std::array<QLabel*, 5> labels{Label27, Label28, Label29, Label30, Label36};
  const std::array<QLineEdit*, 5> edits{Edit20, Edit21, Edit22, Edit23, Edit26};
  for (QLabel* label : labels) SetCaption(label, QString());
  for (QLineEdit* edit : edits) edit->clear();
  for (QLineEdit* edit : edits) edit->hide();

  const auto& entry = markquill::ElementCatalogue[static_cast<std::size_t>(
      std::max(0, ComboBox3->currentIndex()))];
  Label23->setText(FromUtf8(entry.Description));
  for (std::size_t k = 0; k < entry.Slots.size(); ++k) SetCaption(labels[k], FromUtf8(entry.Slots[k].Caption));
  for (std::size_t k = 0; k < entry.Slots.size(); ++k) edits[k]->show();
}

void TForm1::Button3Click() {
  markquill::TTagFields f;
  f.Row = std::max(0, ComboBox3->currentIndex());
  f.ClassValue = Edit17->text().toStdString();
  f.IdValue = Edit18->text().toStdString();
  f.StyleValue = Edit19->text().toStdString();
  f.Extra1 = Edit20->text().toStdString();
  f.Extra2 = Edit21->text().toStdString();
  f.Extra3 = Edit22->text().toStdString();
  f.Extra4 = Edit23->text().toStdString();
  f.Extra5 = Edit26->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::ComposeTag(f)));
}

void TForm1::Button4Click() {
  ComboBox3->setCurrentIndex(0);
  Label23->clear();
  for (QLabel* label : {Label27, Label28, Label29, Label30, Label36}) SetCaption(label, QString());
  for (QLineEdit* edit : {Edit17, Edit18, Edit19, Edit20, Edit21, Edit22, Edit23, Edit26})
    edit->clear();
  for (QLineEdit* edit : {Edit20, Edit21, Edit22, Edit23, Edit26}) edit->hide();
}
