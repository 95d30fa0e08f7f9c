/*
 * Builds a compact trie from words and turns it into a regular expression. insert() follows shared
 * leading characters downwards and splits a node where the new word parts from its key;
 * insertBelow() picks or adds the child that takes the remaining tail. Rendering then recurses
 * over the finished tree: renderNode() gives the search form, regexText() the full alternation.
 * Both read a child that renders as empty text as the end of a word.
 */
#include "engine/strie.h"

#include <QStringList>

int commonPrefixLength(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype p = 0;
    while (p < n && a[p] == b[p])
        ++p;
    // Different pairs can share a high surrogate, as D83D DE00 and D83D DE01 do: the loop stops at
    // 1, inside the pair, and the step back gives 0.
    if (p > 0 && p < n && a[p - 1].isHighSurrogate())
        --p;
    return int(p);
}

namespace {

// Compares one unit, so characters sharing only a high surrogate match here; insert() on that
// child then finds a common prefix of 0 and splits it under an empty key.
bool sameFirst(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && a[0] == b[0];
}

bool isOneCharacter(const QString &s)
{
    return s.size() == 1 || (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate());
}

// Inserts rest below node: into the first child sharing its first
// character, else as a new child.
void insertBelow(STrie &node, const QString &rest)
{
    for (const auto &child : node.children) {
        if (sameFirst(child->key, rest)) {
            child->insert(rest);
            return;
        }
    }
    // The test for no children is needed because an empty key can also belong to a split node that
    // holds words.
    if (rest.isEmpty())
        for (const auto &child : node.children)
            if (child->key.isEmpty() && child->children.empty())
                return;  // already marked as a word end
    node.children.push_back(std::make_shared<STrie>(rest));
}

}  // namespace

void STrie::insert(const QString &w)
{
    if (children.empty()) {
        if (key == w)
            return;
        if (key.isEmpty()) {
            key = w;
            return;
        }
    }
    if (key.isEmpty()) {
        insertBelow(*this, w);
        return;
    }
    const int p = commonPrefixLength(w, key);
    // The old node moves whole into a copy, and this one becomes the empty-key parent of both. If
    // w is empty, the second child is the word-end mark.
    if (p == 0) {
        auto copy = std::make_shared<STrie>(key);
        copy->children = std::move(children);
        children.clear();
        children.push_back(copy);
        children.push_back(std::make_shared<STrie>(w));
        key.clear();
        return;
    }
    if (w == key) {
        insertBelow(*this, QString());
        return;
    }
    // A leaf splits into the prefix and two tails, one of which may be empty: for, then format,
    // gives the key for with the children "" and mat.
    if (children.empty()) {
        const QString prefix = key.left(p);
        children.push_back(std::make_shared<STrie>(key.mid(p)));
        children.push_back(std::make_shared<STrie>(w.mid(p)));
        key = prefix;
        return;
    }
    if (p == key.size()) {
        insertBelow(*this, w.mid(p));
        return;
    }
    // The rest of the key takes over the old children, so the words below keep their spelling once
    // this key is shortened.
    auto copy = std::make_shared<STrie>(key.mid(p));
    copy->children = std::move(children);
    children.clear();
    children.push_back(copy);
    key.truncate(p);
    insertBelow(*this, w.mid(p));
}

QString STrie::nodeRegexText() const
{
    return nodeRegexText(nullptr, false);
}

namespace {

// Renders node; raw receives the node's one raw character when the rendering
// is that character alone (so that it can join a bracket class).
QString renderNode(const STrie &node, const STrie::Escape &escape, bool viParen, QString &raw)
{
    const auto esc = [&escape](const QString &s, bool inClass) { return escape ? escape(s, inClass) : s; };
    raw.clear();
    const auto alone = [&]() {
        if (isOneCharacter(node.key))
            raw = node.key;
        return esc(node.key, false);
    };
    if (node.children.empty())
        return alone();
    QStringList chars;
    QStringList alternatives;
    for (const auto &child : node.children) {
        QString childRaw;
        const QString r = renderNode(*child, escape, viParen, childRaw);
        // Children collected so far are dropped too: for and format render as for.
        if (r.isEmpty())
            return alone();  // the node ends a word: longer words need not be listed
        if (!childRaw.isEmpty())
            chars << childRaw;
        else
            alternatives << r;
    }
    QString charPart;
    if (chars.size() == 1) {
        charPart = esc(chars.first(), false);
    } else if (!chars.isEmpty()) {
        charPart = QLatin1Char('[');
        for (const QString &c : chars)
            charPart += esc(c, true);
        charPart += QLatin1Char(']');
    }
    const QString open = viParen ? QStringLiteral("\\(") : QStringLiteral("(");
    const QString close = viParen ? QStringLiteral("\\)") : QStringLiteral(")");
    const QString head = esc(node.key, false);
    // Single characters alone need no group: cat, car and cab give ca[trb].
    if (alternatives.isEmpty()) {
        if (node.key.isEmpty() && chars.size() == 1)
            raw = chars.first();
        return head + charPart;
    }
    if (chars.isEmpty())
        return head + open + alternatives.join(QLatin1Char('|')) + close;
    return head + open + charPart + QLatin1Char('|') + alternatives.join(QLatin1Char('|')) + close;
}

}  // namespace

QString STrie::nodeRegexText(const Escape &escape, bool viParen) const
{
    QString raw;
    return renderNode(*this, escape, viParen, raw);
}

QString STrie::regexText() const
{
    QStringList parts;
    bool optional = false;
    for (const auto &child : children) {
        const QString r = child->regexText();
        if (r.isEmpty())
            optional = true;
        else
            parts << r;
    }
    QString out = key;
    // The group lets a following ? cover all tails: for, format and forty give for(mat|ty)?.
    if (parts.size() >= 2)
        out += QLatin1Char('(') + parts.join(QLatin1Char('|')) + QLatin1Char(')');
    else if (parts.size() == 1)
        out += parts.first();
    if (optional)
        out += QLatin1Char('?');
    return out;
}
