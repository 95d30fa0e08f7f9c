#pragma once
// A project document: the files it gathers, the symbol table of
// preprocessor definitions that the text documents of its members use, and
// the tags file in its folder. Only these are kept so far: no document
// belongs to a project until projects can be opened (getDocumentProject
// answers null).

#include "settings/ppeval.h"

#include <QHash>
#include <QString>

#include <memory>

class CProjectDoc {
public:
    // The project's preprocessor symbols.
    std::unique_ptr<CMapStringToDefInfo> symbolTable = std::make_unique<CSimpleDefineMap>();
    // The project file.
    QString pathName;
    // Members' tags are regenerated into the project's tags file after a save.
    bool autoUpdateTags = true;

    // The project file's folder with a trailing '/'; empty without a path.
    QString projectFolder() const;
    // After a member was saved: its tags are generated in the project folder
    // and merged into the project's "tags" (the generator is the setting
    // tagsexe). True when the project took it on (*message set when that
    // failed); false when it does not (no path, updates off, no generator).
    bool updateMemberTags(const QString &path, QString *message = nullptr);

    // A member's mark (a letter or digit; anything else clears it) and the
    // marks kept, by member path with '/' separators.
    void setMemberMark(const QString &memberPath, QChar mark);
    QChar memberMark(const QString &memberPath) const { return memberMarks.value(memberPath); }
    QHash<QString, QChar> memberMarks;
};
