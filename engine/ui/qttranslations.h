#pragma once
// Qt's own Japanese texts (message-box buttons, the file dialog), shared by
// the editor and the updater program.

// Loads them into the application once; false when the translation files
// are not installed.
bool installQtJapaneseTranslations();
