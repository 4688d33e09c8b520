#pragma once

#include <QWidget>

#include "ui_form2.h"

// The help window: a fixed-size dialog with the read-only help text. Closing
// it only hides it; shown again, it keeps its text and scroll position.
class TForm2 : public QWidget, private Ui::TForm2 {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  void setVisible(bool visible) override;

 private:
  bool HelpCursorPlaced = false;
};
