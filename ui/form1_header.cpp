// The HEADER page.
#include <QCompleter>
#include <QLineEdit>

#include "form1.h"
#include "header_composer.h"

void TForm1::InitHeaderPage() {
  TPageWidgets& pages = Pages();
  // The list shows its second entry's text with no entry picked, so that
  // only an explicit pick of the first entry turns the script line on.
  pages.ComboBox2->setCurrentIndex(-1);
  pages.ComboBox2->setEditText(pages.ComboBox2->itemText(1));
  // A typed charset is written as typed: a case-blind completer would turn
  // "utf-8" into the listed "UTF-8" when the list loses the focus.
  pages.ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
  ShowStartOfCharsetLists();
}

void TForm1::Button1Click() {
  TPageWidgets& pages = Pages();
  markquill::THeaderFields f;
  f.Charset = pages.ComboBox1->currentText().toStdString();
  // Only a pick of the first entry counts; the list's text is not looked at.
  f.UseJavaScript = pages.ComboBox2->currentIndex() == 0;
  f.MetaAuthor = pages.Edit1->text().toStdString();
  f.MetaDescription = pages.Edit2->text().toStdString();
  f.MetaKeyword = pages.Edit3->text().toStdString();
  f.ContactAddress = pages.Edit4->text().toStdString();
  f.StyleSheetUrl = pages.Edit5->text().toStdString();
  f.DocumentTitle = pages.Edit6->text().toStdString();
  f.BaseUrl = pages.Edit7->text().toStdString();
  f.ContentsUrl = pages.Edit8->text().toStdString();
  f.IndexUrl = pages.Edit9->text().toStdString();
  f.ParentUrl = pages.Edit10->text().toStdString();
  f.StartUrl = pages.Edit11->text().toStdString();
  f.NextUrl = pages.Edit12->text().toStdString();
  f.PreviousUrl = pages.Edit13->text().toStdString();
  f.LinkColor = pages.Edit14->text().toStdString();
  f.VisitedColor = pages.Edit15->text().toStdString();
  f.ActiveColor = pages.Edit16->text().toStdString();
  PublishOutput(QString::fromStdString(markquill::JoinHeaderLines(markquill::ComposeHeader(f))));
}

// The lists are narrower than their texts; like an unfocused edit they show
// the start, not the end where Qt leaves the cursor.
void TForm1::ShowStartOfCharsetLists() {
  TPageWidgets& pages = Pages();
  pages.ComboBox1->lineEdit()->setCursorPosition(0);
  pages.ComboBox2->lineEdit()->setCursorPosition(0);
}

void TForm1::Button2Click() {
  TPageWidgets& pages = Pages();
  pages.ComboBox1->setCurrentIndex(0);
  pages.ComboBox2->setCurrentIndex(1);
  ShowStartOfCharsetLists();
  for (QLineEdit* edit :
       {pages.Edit1, pages.Edit2, pages.Edit3, pages.Edit4, pages.Edit5, pages.Edit6, pages.Edit7,
        pages.Edit8, pages.Edit9, pages.Edit10, pages.Edit11, pages.Edit12, pages.Edit13,
        pages.Edit14, pages.Edit15, pages.Edit16})
    edit->clear();
}
