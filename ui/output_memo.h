#pragma once

#include <QBasicTimer>
#include <QPlainTextEdit>
#include <QString>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

// A plain text view whose text reads back exactly as it was set: line breaks
// of every kind, no-break spaces and Unicode separators included. The user's
// edits change only what they edit: Enter breaks the line with CR LF, a paste
// keeps its breaks, and undoing every edit gives back the text as set.
//
// A long text is shown at once and moved into the view a slice per event loop
// turn, so that megabytes never freeze the window; Text() is exact all along,
// and the first edit, selection or context menu finishes the move first.
class TOutputMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TOutputMemo(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);

  // Whether part of the text set is still on its way into the view.
  bool Filling() const { return Filled < ExactText.size(); }
  void FinishFilling();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  QString TextBetween(int from, int to) const;
  void DocumentEdited();
  void ReplaceChangedLines(const QString& before, const QString& after);
  void FillFor(qint64 nanoseconds);
  void Append(qsizetype cut);
  void WrapFor(QStringView inserted);

  // The text last set, valid until the document changes by other means.
  QString ExactText;
  bool ExactTextValid = true;
  bool Setting = false;
  // How much of ExactText the document holds.
  qsizetype Filled = 0;
  QBasicTimer FillTimer;
};
