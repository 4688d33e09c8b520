// The HEADER page.
#include <QCompleter>
#include <QLineEdit>

#include "form1.h"
#include "header_composer.h"

void TForm1::InitHeaderPage() {
  // The list shows its second entry's text with no entry picked, so that
  // only an explicit pick of the first entry turns the script line on.
  ComboBox2->setCurrentIndex(-1);
  ComboBox2->setEditText(ComboBox2->itemText(1));
  // A typed charset is written as typed: a case-blind completer would turn
  // "utf-8" into the listed "UTF-8" when the list loses the focus.
  ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
  ShowStartOfCharsetLists();
}

void TForm1::Button1Click() {
  markquill::THeaderFields f;
  f.Charset = ComboBox1->currentText().toStdString();
  // Only a pick of the first entry counts; the list's text is not looked at.
  f.UseJavaScript = ComboBox2->currentIndex() == 0;
  f.MetaAuthor = Edit1->text().toStdString();
  f.MetaDescription = Edit2->text().toStdString();
  f.MetaKeyword = Edit3->text().toStdString();
  f.ContactAddress = Edit4->text().toStdString();
  f.StyleSheetUrl = Edit5->text().toStdString();
  f.DocumentTitle = Edit6->text().toStdString();
  f.BaseUrl = Edit7->text().toStdString();
  f.ContentsUrl = Edit8->text().toStdString();
  f.IndexUrl = Edit9->text().toStdString();
  f.ParentUrl = Edit10->text().toStdString();
  f.StartUrl = Edit11->text().toStdString();
  f.NextUrl = Edit12->text().toStdString();
  f.PreviousUrl = Edit13->text().toStdString();
  f.LinkColor = Edit14->text().toStdString();
  f.VisitedColor = Edit15->text().toStdString();
  f.ActiveColor = Edit16->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::JoinHeaderLines(markquill::ComposeHeader(f))));
}

// The lists are narrower than their texts; like an unfocused edit they show
// the start, not the end where Qt leaves the cursor.
void TForm1::ShowStartOfCharsetLists() {
  ComboBox1->lineEdit()->setCursorPosition(0);
  ComboBox2->lineEdit()->setCursorPosition(0);
}

void TForm1::Button2Click() {
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(1);
  ShowStartOfCharsetLists();
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10,
                          Edit11, Edit12, Edit13, Edit14, Edit15, Edit16})
    edit->clear();
}
