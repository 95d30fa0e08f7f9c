#pragma once
// SOutlineItem: one entry of a document's outline (a heading, a class or
// structure scope, a function or method), made by the engine's outline pass
// and its parsers and shown by the outline bar. Items are plain values; a
// vector of them owns them.

#include <QString>
#include <QtGlobal>

#include <vector>

struct SOutlineItem {
    enum EKind : quint8 {
        KindHeading = 1,
        KindScope = 2,  // class or struct
        KindFunction = 3
    };
    // Level of the parsers' items (21: the whole-document item of an HTML body).
    static constexpr quint8 ParserLevel = 20;

    SOutlineItem() = default;
    SOutlineItem(quint8 kind, quint8 level, const QString &text, int line, int commentLine, int endLine, quint8 icon)
        : kind(kind), level(level), icon(icon), text(text), line(line), commentLine(commentLine), endLine(endLine)
    {
    }

    quint8 kind = KindHeading;
    quint8 level = ParserLevel;
    quint8 icon = 1;
    // The title; for scopes and functions the scope, "::", the name and the
    // argument list.
    QString text;
    // Line of the declaration or heading (from 1).
    int line = 0;
    // First line of the comment in front of the declaration (0: none).
    int commentLine = 0;
    // Line of the closing "}" of the body (0: not known).
    int endLine = 0;

    friend bool operator==(const SOutlineItem &a, const SOutlineItem &b) = default;
};

using SOutlineItemList = std::vector<SOutlineItem>;
