#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "page_control.h"

namespace {
enum Page { EditPage, ComboPage, LabelPage, MemoPage };

// A window with something focusable outside the page control and four pages:
// two line edits; a pick-only combo box; only a label; a push button and a
// plain text edit, the edit first in tab order though created second.
struct TFixture {
  QWidget Window;
  QLineEdit* Outside = new QLineEdit(&Window);
  TPageControl* Pages = new TPageControl(&Window);
  QLineEdit* Edit = new QLineEdit;
  QLineEdit* Edit2 = new QLineEdit;
  QComboBox* Combo = new QComboBox;
  QPushButton* Button = new QPushButton(QStringLiteral("READ"));
  QPlainTextEdit* Memo = new QPlainTextEdit;

  TFixture() {
    auto* layout = new QVBoxLayout(&Window);
    layout->addWidget(Outside);
    layout->addWidget(Pages);
    Outside->setObjectName("Outside");
    Edit->setObjectName("Edit");
    Edit2->setObjectName("Edit2");
    Combo->setObjectName("Combo");
    Button->setObjectName("Button");
    Memo->setObjectName("Memo");
    Combo->addItems(
        {QString(), QStringLiteral("td"), QStringLiteral("table"), QStringLiteral("tr")});

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(Edit);
    pageLayout->addWidget(Edit2);
    Pages->addTab(page, QStringLiteral("TITLE"));

    page = new QWidget;
    (new QVBoxLayout(page))->addWidget(Combo);
    Pages->addTab(page, QStringLiteral("HEADER"));

    page = new QWidget;
    (new QVBoxLayout(page))->addWidget(new QLabel(QStringLiteral("MARKQUILL")));
    Pages->addTab(page, QStringLiteral("TAG/CSS"));

    page = new QWidget;
    pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(Button);
    pageLayout->addWidget(Memo);
    Pages->addTab(page, QStringLiteral("CLIPBOARD"));
    QWidget::setTabOrder(Memo, Button);

    Window.resize(500, 220);
  }

  QWidget* FocusedChildOf(Page page) {
    switch (page) {
      case EditPage:
        return Edit;
      case ComboPage:
        return Combo;
      case LabelPage:
        return Pages->tabBar();
      case MemoPage:
        return Memo;
    }
    return nullptr;
  }
};

QString FocusName() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return QStringLiteral("(none)");
  if (qobject_cast<QTabBar*>(focus)) return QStringLiteral("TabBar");
  return focus->objectName();
}

enum class Action {
  TabClick,
  CtrlTab,
  CtrlShiftTab,
  CtrlShiftBacktab,
  TabBarLeft,
  TabBarRight,
  WheelDown,
  WheelUp
};
}  // namespace

Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(Action)

class TestPageControl : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void UserChangeEmitsChangeOnce_data();
  void UserChangeEmitsChangeOnce();
  void ClickOnActiveTabChangesNothing();
  void ProgramChangeEmitsNothing();
  void FocusGoesToFirstControlInTabOrder();
  void FocusPassesOverDisabledAndHiddenControls();
  void FocusOnPageWithoutControlGoesToTabBar();
  void FocusElsewhereStays();

 private:
  void Activate(Page page, QWidget* focus);

  TFixture* F = nullptr;
};

void TestPageControl::init() {
  F = new TFixture;
  F->Window.show();
  F->Window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&F->Window));
}

void TestPageControl::cleanup() {
  delete F;
  F = nullptr;
}

void TestPageControl::Activate(Page page, QWidget* focus) {
  F->Pages->SetActivePage(F->Pages->widget(page));
  focus->setFocus();
  QCOMPARE(F->Pages->currentIndex(), int(page));
  QCOMPARE(QApplication::focusWidget(), focus);
}

void TestPageControl::UserChangeEmitsChangeOnce_data() {
  QTest::addColumn<Page>("from");
  QTest::addColumn<bool>("focusTabBar");
  QTest::addColumn<Action>("action");
  QTest::addColumn<Page>("to");
  QTest::addColumn<QString>("focusAfter");

  QTest::newRow("tab click from line edit")
      << EditPage << false << Action::TabClick << MemoPage << "Memo";
  QTest::newRow("tab click from combo box")
      << ComboPage << false << Action::TabClick << EditPage << "Edit";
  QTest::newRow("tab click to page without control")
      << MemoPage << false << Action::TabClick << LabelPage << "TabBar";
  QTest::newRow("tab click with focus on tab bar")
      << EditPage << true << Action::TabClick << ComboPage << "TabBar";

  QTest::newRow("ctrl+tab from line edit")
      << EditPage << false << Action::CtrlTab << ComboPage << "Combo";
  QTest::newRow("ctrl+tab from combo box")
      << ComboPage << false << Action::CtrlTab << LabelPage << "TabBar";
  QTest::newRow("ctrl+tab from tab bar")
      << LabelPage << true << Action::CtrlTab << MemoPage << "TabBar";
  QTest::newRow("ctrl+tab from plain text edit wraps")
      << MemoPage << false << Action::CtrlTab << EditPage << "Edit";

  QTest::newRow("ctrl+shift+tab from line edit wraps")
      << EditPage << false << Action::CtrlShiftTab << MemoPage << "Memo";
  QTest::newRow("ctrl+shift+tab from combo box")
      << ComboPage << false << Action::CtrlShiftTab << EditPage << "Edit";
  QTest::newRow("ctrl+shift+tab from plain text edit")
      << MemoPage << false << Action::CtrlShiftTab << LabelPage << "TabBar";
  QTest::newRow("ctrl+shift+backtab from line edit wraps")
      << EditPage << false << Action::CtrlShiftBacktab << MemoPage << "Memo";
  QTest::newRow("ctrl+shift+backtab from combo box")
      << ComboPage << false << Action::CtrlShiftBacktab << EditPage << "Edit";
  QTest::newRow("ctrl+shift+backtab from plain text edit")
      << MemoPage << false << Action::CtrlShiftBacktab << LabelPage << "TabBar";

  QTest::newRow("tab bar right arrow")
      << ComboPage << true << Action::TabBarRight << LabelPage << "TabBar";
  QTest::newRow("tab bar left arrow")
      << ComboPage << true << Action::TabBarLeft << EditPage << "TabBar";
  QTest::newRow("wheel down on tab bar")
      << ComboPage << false << Action::WheelDown << LabelPage << "TabBar";
  QTest::newRow("wheel up on tab bar")
      << ComboPage << false << Action::WheelUp << EditPage << "Edit";
}

void TestPageControl::UserChangeEmitsChangeOnce() {
  QFETCH(Page, from);
  QFETCH(bool, focusTabBar);
  QFETCH(Action, action);
  QFETCH(Page, to);
  QFETCH(QString, focusAfter);

  QTabBar* tabBar = F->Pages->tabBar();
  Activate(from, focusTabBar ? tabBar : F->FocusedChildOf(from));
  QWidget* focused = QApplication::focusWidget();
  QSignalSpy changes(F->Pages, &TPageControl::Change);
  int indexAtChange = -1;
  connect(F->Pages, &TPageControl::Change, this, [&] { indexAtChange = F->Pages->currentIndex(); });

  switch (action) {
    case Action::TabClick:
      QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(to).center());
      break;
    case Action::CtrlTab:
      QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier);
      break;
    case Action::CtrlShiftTab:
      QTest::keyClick(focused, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
      break;
    case Action::CtrlShiftBacktab:  // what X11 delivers for Ctrl+Shift+Tab
      QTest::keyClick(focused, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
      break;
    case Action::TabBarLeft:
      QTest::keyClick(tabBar, Qt::Key_Left);
      break;
    case Action::TabBarRight:
      QTest::keyClick(tabBar, Qt::Key_Right);
      break;
    case Action::WheelDown:
    case Action::WheelUp: {
      const QPoint at = tabBar->tabRect(from).center();
      const int delta = action == Action::WheelDown ? -120 : 120;
      QWheelEvent wheel(at, tabBar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(tabBar, &wheel);
      break;
    }
  }

  QCOMPARE(F->Pages->currentIndex(), int(to));
  QCOMPARE(F->Pages->ActivePage(), F->Pages->widget(to));
  QCOMPARE(changes.count(), 1);
  QCOMPARE(indexAtChange, int(to));
  QCOMPARE(FocusName(), focusAfter);
}

void TestPageControl::ClickOnActiveTabChangesNothing() {
  Activate(ComboPage, F->Combo);
  QSignalSpy changes(F->Pages, &TPageControl::Change);
  QTabBar* tabBar = F->Pages->tabBar();
  QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(ComboPage).center());
  QCOMPARE(F->Pages->currentIndex(), int(ComboPage));
  QCOMPARE(changes.count(), 0);
  QCOMPARE(FocusName(), QStringLiteral("Combo"));
}

void TestPageControl::ProgramChangeEmitsNothing() {
  QSignalSpy changes(F->Pages, &TPageControl::Change);
  QSignalSpy currentChanges(F->Pages, &QTabWidget::currentChanged);
  for (int page : {MemoPage, EditPage, LabelPage, ComboPage, MemoPage}) {
    F->Pages->SetActivePage(F->Pages->widget(page));
    QCOMPARE(F->Pages->currentIndex(), page);
    QCOMPARE(F->Pages->ActivePage(), F->Pages->widget(page));
  }
  QCOMPARE(currentChanges.count(), 5);

  F->Pages->SetActivePage(F->Pages->widget(MemoPage));
  F->Pages->SetActivePage(nullptr);
  QCOMPARE(F->Pages->currentIndex(), int(MemoPage));
  QCOMPARE(currentChanges.count(), 5);
  QCOMPARE(changes.count(), 0);

  // A user change after program changes is still reported.
  F->Memo->setFocus();
  QTest::keyClick(F->Memo, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(changes.count(), 1);
}

// Qt alone would return to the control that last had the focus on that page.
void TestPageControl::FocusGoesToFirstControlInTabOrder() {
  Activate(MemoPage, F->Button);
  Activate(ComboPage, F->Combo);
  F->Pages->SetActivePage(F->Pages->widget(MemoPage));
  QCOMPARE(FocusName(), QStringLiteral("Memo"));

  Activate(EditPage, F->Edit2);
  Activate(MemoPage, F->Memo);
  QTest::keyClick(F->Memo, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(FocusName(), QStringLiteral("Edit"));
}

void TestPageControl::FocusPassesOverDisabledAndHiddenControls() {
  F->Edit->setEnabled(false);
  Activate(MemoPage, F->Memo);
  F->Pages->SetActivePage(F->Pages->widget(EditPage));
  QCOMPARE(FocusName(), QStringLiteral("Edit2"));

  F->Memo->hide();
  Activate(EditPage, F->Edit2);
  F->Pages->SetActivePage(F->Pages->widget(MemoPage));
  QCOMPARE(FocusName(), QStringLiteral("Button"));
}

void TestPageControl::FocusOnPageWithoutControlGoesToTabBar() {
  Activate(ComboPage, F->Combo);
  F->Pages->SetActivePage(F->Pages->widget(LabelPage));
  QCOMPARE(QApplication::focusWidget(), F->Pages->tabBar());
  // From the tab bar onwards the focus stays there.
  F->Pages->SetActivePage(F->Pages->widget(MemoPage));
  QCOMPARE(QApplication::focusWidget(), F->Pages->tabBar());
}

void TestPageControl::FocusElsewhereStays() {
  Activate(EditPage, F->Edit);
  F->Outside->setFocus();
  F->Pages->SetActivePage(F->Pages->widget(MemoPage));
  QCOMPARE(FocusName(), QStringLiteral("Outside"));
  QTest::keyClick(F->Outside, Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(F->Pages->currentIndex(), int(EditPage));
  QCOMPARE(FocusName(), QStringLiteral("Outside"));
}

QTEST_MAIN(TestPageControl)
#include "tst_page_control.moc"
