#pragma once
// STrie: a compact trie of words that renders them as one regular
// expression. Each node holds a key (a run of characters) and children; a
// word that ends at an inner node is marked by a child with an empty key.
// The root starts with an empty key.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct STrie {
    QString key;
    std::vector<std::shared_ptr<STrie>> children;

    STrie() = default;
    explicit STrie(const QString &k) : key(k) {}

    void insert(const QString &word);
    // The form for searching: single characters become a class and words
    // that only extend a shorter inserted word disappear.
    QString nodeRegexText() const;
    // The same form for a regular-expression syntax: the keys are raw text,
    // and each fragment is passed through escape when rendered (inClass: a
    // character inside a bracket class). viParen writes the groups as
    // "\(" and "\)".
    using Escape = std::function<QString(const QString &fragment, bool inClass)>;
    QString nodeRegexText(const Escape &escape, bool viParen) const;
    // The full alternation with "?" for an optional tail.
    QString regexText() const;
};

// Number of leading characters a and b share (a surrogate pair is never split).
int commonPrefixLength(const QString &a, const QString &b);
