#pragma once

// Installs Qt's own catalogue, qtbase (the standard context menus and dialogs,
// the names of keys), in the user's UI languages, LANGUAGE first, from Qt's
// translations folder. Where there is none for them, or the locale is C, Qt's
// English stays, without a word. The design's own texts are not translated.
// Call once the application exists and before any widget is built.
void InstallQtTranslations();
