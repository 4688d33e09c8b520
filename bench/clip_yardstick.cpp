#include "clip_yardstick.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Puts each control added in the next cell of the page, down four rows and
// then across.
class TGrid {
 public:
  explicit TGrid(QWidget* page) : Page(page) {}

  template <typename T>
  T* Add(bool shown = true) {
    auto* control = new T(Page);
    control->setGeometry(8 + Cell / 4 * 76, 6 + Cell % 4 * 20, 70, 18);
    control->setVisible(shown);
    ++Cell;
    return control;
  }

  void AddLabels(int count) {
    for (int i = 0; i < count; ++i) Add<QLabel>()->setText(QStringLiteral("Label"));
  }
  void AddEdits(int count, int hidden = 0) {
    for (int i = 0; i < count; ++i) Add<QLineEdit>(i >= hidden);
  }

 private:
  QWidget* Page;
  int Cell = 0;
};

}  // namespace

// The main window's pages hold: TITLE 5 labels; HEADER 18 labels, 2 editable
// lists, 16 edits, 2 buttons; TAG/CSS 15 labels, 3 lists (one hidden), 10
// edits (five hidden with the td row picked), 4 buttons, a bevel; CLIPBOARD
// the output view and 3 buttons.
TClipYardstick::TClipYardstick() {
  resize(800, 164);
  Pages = new QTabWidget(this);
  Pages->setGeometry(6, 0, 780, 113);

  auto* title = new QWidget;
  TGrid(title).AddLabels(5);

  auto* header = new QWidget;
  TGrid headerGrid(header);
  headerGrid.AddLabels(18);
  for (int i = 0; i < 2; ++i) {
    auto* list = headerGrid.Add<QComboBox>();
    list->setEditable(true);
    list->addItems({QStringLiteral("UTF-8"), QStringLiteral("EUC-JP")});
  }
  headerGrid.AddEdits(16);
  HeaderClip = headerGrid.Add<QPushButton>();
  headerGrid.Add<QPushButton>();

  auto* tag = new QWidget;
  TGrid tagGrid(tag);
  tagGrid.AddLabels(15);
  tagGrid.Add<QComboBox>();
  tagGrid.Add<QComboBox>();
  tagGrid.Add<QComboBox>(false);
  tagGrid.AddEdits(10, 5);
  TagClip = tagGrid.Add<QPushButton>();
  for (int i = 0; i < 3; ++i) tagGrid.Add<QPushButton>();
  tagGrid.Add<QFrame>()->setFrameShape(QFrame::Box);

  auto* output = new QWidget;
  Memo = new QPlainTextEdit(output);
  Memo->setGeometry(8, 8, 705, 73);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The output view's design font: painting the same text costs the same.
  QFont font;
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("monospace")});
  font.setPixelSize(12);
  Memo->setFont(font);
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(QStringLiteral("CLIP"), output);
    button->setGeometry(720, 16 + 24 * i, 43, 17);
  }

  Pages->addTab(title, QStringLiteral("TITLE"));
  Pages->addTab(header, QStringLiteral("HEADER"));
  Pages->addTab(tag, QStringLiteral("TAG/CSS"));
  Pages->addTab(output, QStringLiteral("CLIPBOARD"));
  for (QPushButton* clip : {HeaderClip, TagClip}) {
    clip->setText(QStringLiteral("CLIP"));
    connect(clip, &QPushButton::clicked, this, &TClipYardstick::Publish);
  }
}

void TClipYardstick::Publish() {
  Memo->setPlainText(Text);
  Pages->setCurrentIndex(OutputPage);
  QGuiApplication::clipboard()->setText(Text);
}
