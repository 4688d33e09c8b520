// What the main window's widget tests share: a fresh window per test, and
// helpers that act and look as a user does.
#pragma once

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "form1.h"
#include "output_memo.h"
#include "page_control.h"

// Shows every line break and non-ASCII character when whole texts differ.
inline QString Escaped(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
      out += c;
    else
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
  return out;
}

// Latin-1 text is typed key by key; Japanese arrives as an input method's commit.
inline void Type(QWidget* widget, const QString& text) {
  const bool latin1 =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
  if (latin1) {
    QTest::keyClicks(widget, text);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
  }
}

inline QString FocusName() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return QStringLiteral("(none)");
  if (qobject_cast<QTabBar*>(focus)) return QStringLiteral("TabBar");
  // An editable list's own edit counts as the list.
  if (focus->objectName().isEmpty() && qobject_cast<QComboBox*>(focus->parentWidget()))
    return focus->parentWidget()->objectName();
  return focus->objectName();
}

// What a user can see of each control on the page's left (TAG) or right (CSS)
// part, so that a change of any of them shows up as one differing line.
inline QStringList PanelState(QWidget* page, bool tagPanel) {
  QStringList state;
  for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if ((w->x() < 520) != tagPanel) continue;
    QString line = w->objectName() + (w->isHidden() ? QStringLiteral(" hidden") : QString());
    if (auto* label = qobject_cast<QLabel*>(w)) line += QStringLiteral(" '%1'").arg(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) line += QStringLiteral(" '%1'").arg(edit->text());
    if (auto* list = qobject_cast<QComboBox*>(w)) {
      QStringList items;
      for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
      line += QStringLiteral(" #%1 '%2' [%3]")
                  .arg(list->currentIndex())
                  .arg(list->currentText(), items.join('|'));
    }
    state << line;
  }
  return state;
}

// The helpers report failures through QTest; these stop the test there.
#define PICK(list, entry)                   \
  do {                                      \
    Pick(list, entry);                      \
    if (QTest::currentTestFailed()) return; \
  } while (false)

#define EXPECT_PUBLISHED(text)              \
  do {                                      \
    ExpectPublished(text);                  \
    if (QTest::currentTestFailed()) return; \
  } while (false)

// Base of the test classes. No Q_OBJECT: it has no slots, and QtTest runs
// the private slots of each test class itself, init() and cleanup() too.
class TForm1Fixture : public QObject {
 protected:
  template <typename T>
  T* Find(const char* name) const {
    T* widget = Form->findChild<T*>(QString::fromLatin1(name));
    if (!widget) qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return widget;
  }

  // For init(): a shown, active window and an empty clipboard. Check
  // QTest::currentTestFailed() afterwards.
  void OpenForm() {
    QGuiApplication::clipboard()->clear();
    Form = new TForm1;
    Form->show();
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form));
    Pages = Find<TPageControl>("PageControl1");
    Memo = Find<TOutputMemo>("Memo1");
  }

  void ShowPage(QWidget* page) {
    ClickTab(page);
    QCOMPARE(Pages->currentWidget(), page);
  }

  // For cleanup().
  void CloseForm() {
    delete Form;
    Form = nullptr;
    TypedAt.clear();
  }

  // Picks as a user does: type-ahead on the focused list (which emits
  // activated), Home for the empty first entry. Type-ahead joins keys typed
  // within the keyboard input interval, so a later pick on the same list waits
  // that interval out.
  void Pick(QComboBox* list, const QString& entry) {
    list->setFocus(Qt::OtherFocusReason);
    if (entry.isEmpty()) {
      QTest::keyClick(list, Qt::Key_Home);
    } else {
      auto last = TypedAt.find(list);
      if (last != TypedAt.end()) {
        const qint64 rest = QApplication::keyboardInputInterval() + 50 - last->elapsed();
        if (rest > 0) QTest::qWait(int(rest));
      }
      QTest::keyClicks(list, entry);
      TypedAt[list].start();
    }
    QCOMPARE(list->currentText(), entry);
  }

  void ClickTab(QWidget* page) {
    QTabBar* bar = Pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Pages->indexOf(page)).center());
  }

  // CLIP's outcome: the text in the output view and on the clipboard, the
  // output page shown with the view focused.
  void ExpectPublished(const QString& text) {
    QCOMPARE(Escaped(Memo->Text()), Escaped(text));
    QCOMPARE(Escaped(QGuiApplication::clipboard()->text()), Escaped(text));
    QCOMPARE(Pages->currentWidget()->objectName(), QStringLiteral("TabSheet4"));
    QCOMPARE(FocusName(), QStringLiteral("Memo1"));
  }

  TForm1* Form = nullptr;
  TPageControl* Pages = nullptr;
  TOutputMemo* Memo = nullptr;

 private:
  QHash<QComboBox*, QElapsedTimer> TypedAt;
};
