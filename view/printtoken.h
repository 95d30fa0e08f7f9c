#pragma once
// Header and footer texts of printed sheets, and the token iterator that
// cuts printed text into runs of printable characters and single control
// characters.
//
// A template is copied character by character; "&" and one character form a
// token: &f title, &F full path, &d / &D print date (yy/mm/dd, yyyy/mm/dd),
// &t print time, &p sheet, &P sheet count, &u / &U / &v the file's stored
// date and time (nothing when it has none), &l / &c / &r switch the target
// text (left, centre, right). "&" before any other character gives that
// character; a lone "&" at the end gives "&".

#include <QChar>
#include <QString>
#include <QtGlobal>

// Reads a text as tokens: a run of characters from U+0020 up, or one
// character below U+0020. Past the end current is null and token empty.
struct print_token_iterator {
    const QChar *current = nullptr;
    const QChar *end = nullptr;
    const QChar *next = nullptr;
    QString token;

    print_token_iterator(const QChar *first, const QChar *last);
    print_token_iterator &operator++();
    bool valid() const { return current != nullptr; }

private:
    void read();
};

// What the templates read of the document.
struct SPrintDocInfo {
    QString title;  // without the modified mark
    QString path;   // empty for a document never saved
    bool hasFileTime = false;
    qint64 fileTime = 0;  // seconds since 1970
};

// The sheet being printed and the job's sheet range.
struct SPrintInfo {
    int currentPage = 1;
    int minPage = 1;
    int maxPage = 1;
};

// Time stamp of the running print job (seconds since 1970), taken once when
// the job begins printing so that every sheet shows the same date and time.
extern qint64 printTime;

void expandPrintTemplate(const SPrintDocInfo &doc, const SPrintInfo &info, const QString &templ, QString &left,
                         QString &centre, QString &right);

// strftime of a time stamp in local time.
QString formatPrintTime(qint64 time, const char *format);
