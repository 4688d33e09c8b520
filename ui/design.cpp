#include "design.h"

#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "colour_rule.h"

namespace {

void InstallFontSubstitutes() {
  static const bool installed = [] {
    // IPA fonts are metric-compatible with the Windows gothic faces, so the
    // design widths hold; the generic families are the last resort.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ ゴシック"),
        {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"), QStringLiteral("monospace")});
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

constexpr char DesignColourProperty[] = "designColour";

bool IsAutoSized(const QLabel* label) { return label->property("autoSize").toBool(); }

// The room a caption has: its label's width, or, for a label that sizes
// itself to its caption, up to the next control of its row or its page's
// inner edge, whichever comes first.
qreal CaptionRoom(const QLabel* label) {
  if (!IsAutoSized(label)) return label->width();
  const QWidget* page = label->parentWidget();
  const int row = label->geometry().center().y();
  int end = page->contentsRect().right() + 1;
  for (const QWidget* other : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (other != label && other->x() > label->x() && other->y() <= row &&
        row <= other->geometry().bottom())
      end = std::min(end, other->x());
  }
  return end - label->x();
}

// The widest stretch below Unstretched at which `caption` fits `room`, given
// its width unstretched, or UltraCondensed where none does. Qt scales each
// advance by the stretch, so one division finds it; where a family's own
// condensed face takes over, the width jumps, and a division from the width
// at the stretch found corrects it. Qt rounds each advance, which may leave
// room for the stretch above.
int FittingStretch(QFont font, const QString& caption, qreal room, qreal natural) {
  const auto widthAt = [&](int stretch) {
    font.setStretch(stretch);
    return QFontMetricsF(font).horizontalAdvance(caption);
  };
  const auto scaled = [&](int stretch, qreal width) {
    return static_cast<int>(std::clamp(std::floor(stretch * room / width),
                                       qreal{QFont::UltraCondensed}, qreal{QFont::Unstretched}));
  };
  int stretch = scaled(QFont::Unstretched, natural);
  qreal width = widthAt(stretch);
  for (int correction = 0; correction < 2 && width > room && stretch > QFont::UltraCondensed;
       ++correction) {
    stretch = std::min(stretch - 1, scaled(stretch, width));
    width = widthAt(stretch);
  }
  if (width <= room && stretch + 1 < QFont::Unstretched && widthAt(stretch + 1) <= room) ++stretch;
  return stretch;
}

// The design measured its captions in its own font. A face that is wider
// is condensed for the caption that does not fit its room, as little as
// fits, so that every control keeps the design's place.
void FitCaption(QLabel* label) {
  QFont font = label->font();
  if (font.resolveMask() & QFont::StretchResolved) {
    font.setStretch(QFont::AnyStretch);
    label->setFont(font);
  }
  if (!label->text().isEmpty()) {
    const qreal room = CaptionRoom(label);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(label->text());
    if (natural > room) font.setStretch(FittingStretch(font, label->text(), room, natural));
  }
  if (font != label->font()) label->setFont(font);
  if (IsAutoSized(label)) label->adjustSize();
}

// Sizing a label lays out its caption in its font, and the first use of a
// font costs a font file and its fallbacks: labels on pages that are not shown
// at start are sized when they are first shown, not before the window maps.
// A page hears of its size when it is first shown and whenever its layout or
// a style changes it, and a caption that ends at its edge follows; a page
// that is not laid out yet is empty.
class TSizeWithPage : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && !static_cast<QResizeEvent*>(event)->size().isEmpty()) {
      for (QLabel* label : watched->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (IsAutoSized(label)) FitCaption(label);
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
  auto* sizer = new TSizeWithPage(root);
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (IsAutoSized(label)) label->parentWidget()->installEventFilter(sizer);
    if (label->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
      label->setProperty(DesignColourProperty,
                         label->palette().color(QPalette::Active, QPalette::WindowText));
  }
}

void FollowColourScheme(QWidget* root, const QPalette& scheme,
                        const std::function<QColor()>& pageColour) {
  const QColor window = scheme.color(QPalette::Active, QPalette::Window);
  QColor page;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    const auto design = label->property(DesignColourProperty).value<QColor>();
    if (!design.isValid()) continue;
    // The page is painted no darker than the window: a colour darker than
    // a window on which it reads as designed reads so on the page too.
    QColor colour = design;
    if (!(ReadsAsDesigned(design, window) && Luminance(design) < Luminance(window))) {
      if (!page.isValid()) page = pageColour();
      colour = ReadableColour(design, page, scheme.color(QPalette::Active, QPalette::WindowText));
    }
    // Only the text colour is the label's own; the rest follows the window.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(palette);
  }
}

void SetCaption(QLabel* label, const QString& caption) {
  label->setText(caption);
  FitCaption(label);
}
