#include "application.h"

#include <QMessageBox>

QString ApplicationTitle() {
  return QStringLiteral("XHTML作成支援ソフト「MARKQUILL for XHTML1.1 / CSS1」 Ver.2.02");
}

void ReportError(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, ApplicationTitle(), message);
}
