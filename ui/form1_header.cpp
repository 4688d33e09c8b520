// The HEADER page.
#include "form1.h"
#include "header_composer.h"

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

void TForm1::Button2Click() {
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(1);
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10,
                          Edit11, Edit12, Edit13, Edit14, Edit15, Edit16})
    edit->clear();
}
