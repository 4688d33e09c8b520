// Qt's own texts in the user's language: the context menus that a right click
// opens on the pages' edits and on the output view. ctest runs this under
// several locales and names, in MARKQUILL_EXPECTED_QT_LANGUAGE, the language
// the menus must then be in: ja or en.
#include <QContextMenuEvent>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>

#include "form1_fixture.h"
#include "qt_translations.h"

namespace {

// Undo, Redo, Cut, Copy, Paste, Delete, Select All, as Qt's catalogues give
// them; a shortcut after a tab is left out.
const QStringList EnglishItems{QStringLiteral("&Undo"),     QStringLiteral("&Redo"),
                               QStringLiteral("Cu&t"),      QStringLiteral("&Copy"),
                               QStringLiteral("&Paste"),    QStringLiteral("Delete"),
                               QStringLiteral("Select All")};
const QStringList JapaneseItems{QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直す(&R)"),
                                QStringLiteral("切り取り(&T)"), QStringLiteral("コピー(&C)"),
                                QStringLiteral("貼り付け(&P)"), QStringLiteral("削除"),
                                QStringLiteral("すべてを選択")};

}  // namespace

class TestQtTranslations : public TForm1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { OpenForm(); }
  void cleanup() { CloseForm(); }
  void ContextMenusInTheUsersLanguage_data();
  void ContextMenusInTheUsersLanguage();

 private:
  QStringList ExpectedItems;
};

void TestQtTranslations::initTestCase() {
  const QString language = qEnvironmentVariable("MARKQUILL_EXPECTED_QT_LANGUAGE");
  if (language.isEmpty())
    QSKIP("MARKQUILL_EXPECTED_QT_LANGUAGE is not set: ctest sets it with the locale of each case");
  QVERIFY2(language == u"ja" || language == u"en", qPrintable(language));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (language == u"ja" && !QFile::exists(folder + QStringLiteral("/qtbase_ja.qm")))
    QSKIP(
        qPrintable(QStringLiteral("Qt's Japanese catalogue is not installed: no qtbase_ja.qm in ") +
                   folder + QStringLiteral(" (Debian's qt6-translations-l10n)")));
  ExpectedItems = language == u"ja" ? JapaneseItems : EnglishItems;
  // A locale without a catalogue keeps Qt's English silently.
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
  InstallQtTranslations();
}

void TestQtTranslations::ContextMenusInTheUsersLanguage_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("property");
  QTest::addColumn<QString>("widget");
  QTest::newRow("HEADER edit") << QStringLiteral("TabSheet2") << QString()
                               << QStringLiteral("Edit1");
  QTest::newRow("HEADER editable list")
      << QStringLiteral("TabSheet2") << QString() << QStringLiteral("ComboBox1");
  QTest::newRow("TAG edit") << QStringLiteral("TabSheet3") << QString() << QStringLiteral("Edit17");
  QTest::newRow("CSS size edit") << QStringLiteral("TabSheet3") << QStringLiteral("font-size")
                                 << QStringLiteral("Edit25");
  QTest::newRow("CLIPBOARD view") << QStringLiteral("TabSheet4") << QString()
                                  << QStringLiteral("Memo1");
}

void TestQtTranslations::ContextMenusInTheUsersLanguage() {
  QFETCH(QString, page);
  QFETCH(QString, property);
  QFETCH(QString, widget);
  ShowPage(Find<QWidget>(qPrintable(page)));
  if (!property.isEmpty()) PICK(Find<QComboBox>("ComboBox4"), property);

  // Where a right click lands: an editable list's own edit, the view's viewport.
  QWidget* target = Find<QWidget>(qPrintable(widget));
  if (auto* list = qobject_cast<QComboBox*>(target)) target = list->lineEdit();
  if (auto* view = qobject_cast<QAbstractScrollArea*>(target)) target = view->viewport();
  QVERIFY(target && target->isVisible());
  const QPoint at = target->rect().center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &click);

  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY2(menu, "no context menu opened");
  QStringList items;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) items << action->text().section(u'\t', 0, 0);
  menu->close();
  QCOMPARE(items, ExpectedItems);
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
