#include "design.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QWidget>

void InstallFontSubstitutes() {
  static const bool installed = [] {
    // IPA fonts are metric-compatible with the Windows gothic faces, so the
    // design widths hold; the generic families are the last resort.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                               {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                                QStringLiteral("monospace")});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
    return true;
  }();
  (void)installed;
}

namespace {

void ApplyPixelSize(QWidget* widget) {
  const QVariant pixelSize = widget->property("fontPixelSize");
  if (!pixelSize.isValid()) return;
  QFont font = widget->font();
  font.setPixelSize(pixelSize.toInt());
  widget->setFont(font);
}

bool IsAutoSized(const QLabel* label) { return label->property("autoSize").toBool(); }

// Sizing a label lays out its caption in its font, and the first use of a
// font costs a font file and its fallbacks: labels on pages that are not shown
// at start are sized when they are first shown, not before the window maps.
class TSizeWhenShown : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      static_cast<QLabel*>(watched)->adjustSize();
    }
    return false;
  }
};

}  // namespace

void ApplyDesignValues(QWidget* root) {
  // Parents first, so that children without a font of their own inherit the
  // parent's pixel height.
  ApplyPixelSize(root);
  const auto children = root->findChildren<QWidget*>();
  for (QWidget* child : children) ApplyPixelSize(child);
  auto* sizer = new TSizeWhenShown(root);
  for (QLabel* label : root->findChildren<QLabel*>())
    if (IsAutoSized(label)) label->installEventFilter(sizer);
}

void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  if (IsAutoSized(label)) label->adjustSize();
}
