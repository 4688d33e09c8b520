#include "input_method.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QPointer>

namespace {

class TCompositionGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::InputMethod:
        return InputMethod(receiver, *static_cast<QInputMethodEvent*>(event));
      case QEvent::FocusOut: {
        // A popup or the menu bar takes the focus without Qt committing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (receiver == committedOnLeaving_ && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
          left_ = receiver;
          secondCommit_ = composition_;
        }
        committedOnLeaving_ = nullptr;
        break;
      }
      case QEvent::KeyPress:
        // Qt delivers a key once the input method has answered it, and IBus
        // answers in order: a second commit would have come before.
        secondCommit_.clear();
        [[fallthrough]];
      case QEvent::KeyRelease:
        committedOnLeaving_ = nullptr;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool InputMethod(QObject* receiver, const QInputMethodEvent& event) {
    const bool commitOnly = event.preeditString().isEmpty() && event.replacementLength() == 0;
    if (!secondCommit_.isEmpty() && receiver != left_ && commitOnly &&
        event.commitString() == secondCommit_) {
      secondCommit_.clear();
      return true;
    }
    if (!event.preeditString().isEmpty()) {
      composing_ = receiver;
      composition_ = event.preeditString();
      secondCommit_.clear();
    } else if (receiver == composing_ && commitOnly) {
      // Either the input method's own commit or Qt's before the focus
      // moves; the focus leaving right after tells which.
      committedOnLeaving_ = event.commitString() == composition_ ? receiver : nullptr;
      composing_ = nullptr;
    }
    return false;
  }

  QPointer<QObject> composing_;
  QString composition_;
  QPointer<QObject> committedOnLeaving_;
  QPointer<QObject> left_;
  QString secondCommit_;
};

}  // namespace

void GuardCompositionsOnFocusChange(QApplication& app) {
  app.installEventFilter(new TCompositionGuard(&app));
}
