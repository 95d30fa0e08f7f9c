// Command catalogue and key-name table: the vocabulary of commands and keys
// shared by menus, key maps, their files and the customisation dialogs.
#pragma once

#include <QString>
#include <QtGlobal>

#include <span>

// One command of the catalogue.
struct SCommandEntry {
    quint32 id;            // WM_COMMAND id (16 bits used)
    const char16_t *name;  // Japanese display name

    QString nameText() const { return QString::fromUtf16(name); }
};

// One category: its name and its commands in catalogue order.
struct SCommandCategory {
    const char16_t *name;
    const SCommandEntry *entries;
    int count;

    QString nameText() const { return QString::fromUtf16(name); }
    std::span<const SCommandEntry> commands() const { return {entries, size_t(count)}; }
};

// One key of the key-name table.
struct SKeyName {
    quint8 flags;  // bit 0: virtual key (set) or character code (clear)
    quint16 code;  // virtual-key code or character code
    const char16_t *name;

    bool isVirtual() const { return flags & 1; }
    QString nameText() const { return QString::fromUtf16(name); }
};

struct SKeyNameGroup {
    const char16_t *name;
    const SKeyName *rows;
    int count;

    QString nameText() const { return QString::fromUtf16(name); }
    std::span<const SKeyName> keys() const { return {rows, size_t(count)}; }
};

// The 19 categories in catalogue order, each with the rows that features
// register (settings/menucmdregistry.h) after its built-in rows.
std::span<const SCommandCategory> commandCatalogue();
// The built-in table alone.
std::span<const SCommandCategory> builtinCommandCatalogue();
// The 6 key-name groups in order.
std::span<const SKeyNameGroup> keyNameTable();

// Name of the first entry with this id; a null QString when the id is unknown.
QString commandNameFromId(quint32 id);
// The commands that no catalogue row lists and that the program still
// names, in no particular order.
std::span<const SCommandEntry> commandNamesOutsideCatalogue();
// The name shown for a command where the program lists commands it ran
// (the command history): its catalogue name; else, for an id of a dynamic
// menu's block, the name of the block's first id; else its name from
// commandNamesOutsideCatalogue. A null QString when it has none. Only the
// low 16 bits of the id count.
QString commandDisplayName(quint32 id);
// The command's description for the customisation dialogs: its prompt's
// first line, or for a command without a prompt of its own its catalogue
// name; empty for an id the catalogue does not hold.
QString commandPromptText(quint32 id);
// First entry whose id matches in its low 16 bits; categoryIndex gets its
// category (from 0), or -1 with a null result.
const SCommandEntry *findCommandById(quint32 id, int *categoryIndex = nullptr);
// First entry whose name equals the text exactly.
const SCommandEntry *findCommandByName(const QString &name);

// Row with the given virtual-key flag and code; null when none.
const SKeyName *findKeyName(bool isVirtual, quint16 code);
// Name of that row; a null QString when none.
QString keyNameOf(bool isVirtual, quint16 code);
// Row whose name equals the text exactly (case-sensitive); null when none.
const SKeyName *findKeyByName(const QString &name);
