#pragma once
// Qt's own Japanese texts (message-box buttons, the file dialog), shared by
// the editor and the updater program.

#include <QByteArray>

// Loads them into the application once; false when the translation files
// are not installed.
bool installQtJapaneseTranslations();

// Qt writes sizes and dates in its dialogs (the file dialog's "72 バイト",
// its dates) in the form of the locale it read from the environment when
// the application object was made. The editor speaks Japanese whatever
// that says: made before the application object, this has Qt read a
// Japanese locale; restore(), right after, puts the environment back as it
// was, for the C library and for every program the editor starts.
class CJapaneseQtLocale {
public:
    CJapaneseQtLocale();
    ~CJapaneseQtLocale() { restore(); }
    CJapaneseQtLocale(const CJapaneseQtLocale &) = delete;
    CJapaneseQtLocale &operator=(const CJapaneseQtLocale &) = delete;
    void restore();

private:
    bool m_had = false;
    bool m_restored = false;
    QByteArray m_saved;
};
