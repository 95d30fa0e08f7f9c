#pragma once
// C++ completion helpers: the type of the expression before "." or "->"
// (casts, call chains, members found in the tags data), the rows of the
// tags files read by their fields, and the member-operator check.

#include "engine/textpos.h"

#include <QString>
#include <QStringList>

#include "search/tags.h"

#include <functional>
#include <vector>

class CEditEngine;
class CEngineLines;
class CTypeSettings;

// One row of a tags file, read by its fields: the name, the kind letter and
// the scope fields (class:, struct:, union:, enum:, namespace:).
struct STagRowFields {
    QString name;
    QChar kind;
    QString classScope;  // class:, struct: or union: value
    QString enumScope;   // enum: value
    bool parse(QStringView row);
};

// True when scope names the class: equal to it or ending with "::" + it.
bool scopeNamesClass(const QString &scope, const QString &className);

struct SExpressionType {
    QString type;
    QString templateArgument;
    bool isPointer = false;
    bool isIterator = false;
    QString exprName;
    bool exprIsCall = false;
};

// The type of the expression that ends at pos (just before the operator) on
// its line, from the declarations of the text and the given tags files.
bool resolveExpressionType(CEditEngine &engine, const STextPos &pos, const QStringList &tagsFiles,
                           SExpressionType &out);

// Type, template argument and pointer flag of a declaration text such as a
// cast's "CFoo *"; false when no type is found.
bool parseDeclarationText(const QString &text, QString &type, QString &templateArgument, bool &isPointer);

// The tags rows of every file, in order; stops when visit returns false.
void forEachTagRow(const QStringList &tagsFiles, const std::function<bool(QStringView)> &visit);

// The candidate lists of the tags data.
void addClassMembersFromTags(QStringList &list, const QStringList &tagsFiles, const QString &className,
                             const QString &prefix);
void addScopeMembersFromTags(QStringList &list, const QStringList &tagsFiles, const QString &scope,
                             const QString &prefix);
void addMemberVariablesFromTags(QStringList &list, const QStringList &tagsFiles, const QString &className);

// Whether an operator fits the resolved expression: true when a warning is
// due ("." on a pointer, "->" on what is not one); an iterator takes both.
bool memberOperatorMismatch(const SExpressionType &t, bool isArrow);

// The text of the lines 1 .. last of an engine, for a worker's own copy.
QString engineSnapshot(const CEngineLines &engine, int lastLine);

// The member-operator check as a worker runs it: everything it reads is
// copied on the user-interface thread when the operator is typed (the
// document's lines up to 100 below the operator, the tags data); the type
// settings are only read.
struct SMemberLookupJob {
    QString text;
    STextPos pos;  // just before the operator ("-" of "->")
    bool isArrow = false;
    std::vector<CTagsFileIndex> tags;
    CTypeSettings *typeSettings = nullptr;
};
// True when the operator does not fit the expression; result then names it.
bool runMemberLookup(const SMemberLookupJob &job, SExpressionType &result);
// The warning shown for a mismatch.
QString memberOperatorWarningText(const SExpressionType &t, bool isArrow);
