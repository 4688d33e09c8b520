#pragma once

#include <QPlainTextEdit>
#include <QString>

class QKeyEvent;

// A plain text view whose text reads back exactly as it was set: line breaks
// of every kind, no-break spaces and Unicode separators included. Enter typed
// by the user breaks the line with CR LF.
class TOutputMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TOutputMemo(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void DocumentEdited();

  // The text last set, valid until the document changes by other means.
  QString ExactText;
  bool ExactTextValid = true;
  bool Setting = false;
};
