#include "design.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace {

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

// The first of a design family and its stand-ins that this system has. A
// font asked for by a family that is missing makes Qt sort every font on the
// system for fallbacks before it tries the stand-ins: that sort, once for
// each family and style, would be most of the fonts' cost at start.
QString InstalledFamily(const QString& designFamily) {
  static QHash<QString, QString> installed;
  auto known = installed.constFind(designFamily);
  if (known != installed.constEnd()) return *known;
  QString family = designFamily;
  for (const QString& candidate : QStringList{designFamily} + QFont::substitutes(designFamily)) {
    if (QFontDatabase::hasFamily(candidate)) {
      family = candidate;
      break;
    }
  }
  installed.insert(designFamily, family);
  return family;
}

constexpr char PixelSizeProperty[] = "fontPixelSize";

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

TDesignFonts::TDesignFonts() {
  InstallFontSubstitutes();
  QCoreApplication::instance()->installEventFilter(this);
}

TDesignFonts::~TDesignFonts() { QCoreApplication::instance()->removeEventFilter(this); }

// setupUi sets a widget's font, then at once its pixel height, before it
// creates the widget's children: they inherit the final height.
bool TDesignFonts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType() &&
      static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == PixelSizeProperty) {
    auto* widget = static_cast<QWidget*>(watched);
    QFont font = widget->font();
    font.setFamilies({InstalledFamily(font.families().value(0))});
    font.setPixelSize(widget->property(PixelSizeProperty).toInt());
    widget->setFont(font);
  }
  return false;
}

void ApplyDesignValues(QWidget* root) {
  auto* sizer = new TSizeWhenShown(root);
  for (QLabel* label : root->findChildren<QLabel*>())
    if (IsAutoSized(label)) label->installEventFilter(sizer);
}

void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  if (IsAutoSized(label)) label->adjustSize();
}
