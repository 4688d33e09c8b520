#pragma once

#include <QString>

class QWidget;

// The application's title: the main window's caption, the task bar entry and
// the caption of error reports.
QString ApplicationTitle();

// Shows a failure that escaped a handler; the application then goes on.
void ReportError(QWidget* parent, const QString& message);
