#pragma once
// The declared type of a name in C/C++ source, for member completion and
// for jumps to a local declaration.
//
// The outcome of an analysis is the type's last word ("std::string" gives
// "string"), the text between "<" and ">" of a template type and a pointer
// kind: 0 object or reference, 1 pointer, array or iterator, 2 smart
// pointer (a template whose name ends in "_ptr"). Outputs are left as they
// are unless a declaration of the name was found.
//
// In the document the function around the target line is found by the C++
// outline scanner in target-line mode; its parameters and its statements
// up to the target line are walked with block scoping (a variable of a
// closed block is gone; a for statement's variable outlives the loop only
// with the global setting "cppForLongScope"). A name the function does not
// declare is looked up as a member of the function's class in the tags
// files (the global setting "tags").

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class CSourceReader;
class CTagsFileIndex;

// A declaration of the looked-for name: the name, an unused text and the
// position "line|column" of the name token.
struct SDeclarationRecord {
    QString name;
    QString text;
    QString position;
    friend bool operator==(const SDeclarationRecord &, const SDeclarationRecord &) = default;
};
using SDeclarationList = std::vector<SDeclarationRecord>;

enum EPointerKind : quint8 { PointerNone = 0, PointerPlain = 1, PointerSmart = 2 };

// Scans the declaration that starts at the reader's current token, up to
// ";" or ")" (that token is then the current one) or the end of the text.
// Each declarator of name (after a type) is recorded in list (when given)
// and sets the outputs; the result tells whether one was found. With an
// empty name, what was collected is handed out at the end of the text.
bool scanDeclaration(CSourceReader &r, SDeclarationList *list, const QString &name, QString &type,
                     QString &templateArgs, quint8 &pointerKind);

// Walks the function whose name stands on functionLine: its parameters,
// then its body up to targetLine. For "this" in a qualified member
// function, the class with pointer kind 1. True when a type was found.
bool walkFunction(CSourceReader &r, int functionLine, SDeclarationList &list, const QString &name, int targetLine,
                  QString &type, QString &templateArgs, quint8 &pointerKind);

// The type of name as seen at targetLine: the function's declarations,
// else the tags files for a member of the function's class. The class the
// line belongs to goes to classContext when given.
bool findMembersForExpression(CSourceReader &r, const QString &name, int targetLine, QString &type,
                              QString &templateArgs, quint8 &pointerKind, QString *classContext);
// The declarations of name visible at targetLine (no tags lookup); true
// when list holds one.
bool findLocalDeclarations(CSourceReader &r, SDeclarationList &list, const QString &name, int targetLine, QString &type,
                           QString &templateArgs, quint8 &pointerKind, QString *classContext);

// ---- Tags lines ----

// Runs the declaration scan over the search pattern ("/^…$/", or a pattern
// the generator cut short) of a tags line. True whenever the line has a
// pattern; *declared (when given) tells whether the name was found.
bool parseTagLine(const QString &name, const QString &line, QString &type, QString &templateArgs, quint8 &pointerKind,
                  bool *declared = nullptr);
// Looks name up in the tags files of the global "tags" setting: with a
// class name, only rows of a member of that class (kind m) or of a global
// variable (kind v); the first row that declares the name gives the type.
bool findTypeInTags(const QString &className, const QString &name, QString &type, QString &templateArgs,
                    quint8 &pointerKind);
// The same over the given tags files.
//
// A worker thread never touches the tags database: it installs its own
// copy of the tags data for the lifetime of a CTagsSnapshotScope, and
// every lookup on that thread (these two and the row walks of member
// completion) reads the copy instead of the listed files.
bool findTypeInTagsFiles(const QStringList &tagsFiles, const QString &className, const QString &name, QString &type,
                         QString &templateArgs, quint8 &pointerKind);

// The tags data of the calling thread while a scope lives (see above).
class CTagsSnapshotScope {
public:
    explicit CTagsSnapshotScope(const std::vector<CTagsFileIndex> *tags);
    ~CTagsSnapshotScope();
    CTagsSnapshotScope(const CTagsSnapshotScope &) = delete;
    CTagsSnapshotScope &operator=(const CTagsSnapshotScope &) = delete;

private:
    const std::vector<CTagsFileIndex> *m_previous;
};
// The calling thread's copy, or null when lookups go to the database.
const std::vector<CTagsFileIndex> *threadTagsSnapshot();
// Copies of the indexes of the listed files, loaded through the database
// (files that cannot be read are left out); for the user-interface thread.
std::vector<CTagsFileIndex> takeTagsSnapshot(const QStringList &tagsFiles);
