#pragma once
// Registering the editor as the program for files of an extension, in the
// desktop's own places (freedesktop.org): a desktop entry per extension and
// verb in the user's applications folder, a MIME type of the user's own for
// an extension the desktop does not know, and for the verb "open" the
// default application of the type in the user's mimeapps.list (other verbs
// are added there as further applications).

#include <QString>

struct SAssociationPlaces {
    QString programPath;  // the editor's executable
    QString dataHome;     // $XDG_DATA_HOME (applications/, mime/packages/)
    QString configHome;   // $XDG_CONFIG_HOME (mimeapps.list)
    QString iconPath;     // an icon file for the entry; empty: none
};

struct SAssociationResult {
    bool ok = false;
    QString message;           // the report, or the failure's message
    QString mimeType;          // the type the extension was registered under
    QString desktopFile;       // the desktop entry written
    bool newMimeType = false;  // a type of our own was written (the database needs an update)
};

// The places of the current user and program.
SAssociationPlaces currentAssociationPlaces();

// The verb for an extension: "edit" for "bat" (case ignored), else "open".
QString associationVerbFor(const QString &ext);

// Registers the extension (without dot, at most 64 units) for the verb;
// `arguments` go between the program and the file (empty: none). Failures:
// "キーの作成に失敗しました。" when an extension, verb or file cannot be
// used or written, "レジストリの内容が不正です。" when mimeapps.list cannot
// be read. The report: "verb = '%s' で" for verbs other than "open", then
// "関連付けを行いました。".
SAssociationResult registerFileAssociation(const QString &ext, const QString &verb, const QString &arguments,
                                           const SAssociationPlaces &places);

// The Exec value of a desktop entry: the program quoted and escaped as the
// desktop entry format asks, the arguments, and "%f".
QString desktopExecLine(const QString &programPath, const QString &arguments);

// Sets `key=value` in a section of a key file's text (the section and the
// key are added when missing); with `append` the value joins the key's
// ';'-separated list instead of replacing it.
QString setKeyFileValue(const QString &text, const QString &section, const QString &key, const QString &value,
                        bool append);
