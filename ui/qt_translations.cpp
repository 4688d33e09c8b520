#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallQtTranslations() {
  // Owned by the application, which Qt's texts are looked up through until it ends.
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Tries each of the user's languages in turn, then gives up without a warning.
  if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}
