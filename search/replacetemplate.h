#pragma once
// The replacement text of a match built from a template: what the template
// reads of the view's document, and the expansion itself.

#include <QString>

class CEngineText;
class CSearchPattern;

// What a replacement template reads of the view's document ("\F", "\P").
class ITemplateDocument {
public:
    virtual ~ITemplateDocument() = default;
    virtual QString templateDocumentTitle() const = 0;
    virtual QString templateDocumentPath() const = 0;
};

// Builds the replacement text of one match: "&" the match, "\1".."\9" the
// groups, "\u&" "\l&" "\U&" "\L&" case changes, "\n" the document's newline
// (LF without an engine), "\r" "\t" "\f" "\b", "\F" and "\P" the document's
// title and path (nothing without a view), "\xHH" a character, "\&" "&".
void expandReplaceTemplate(const CSearchPattern &pattern, QString &out, const QString &templ, const QString &matched,
                           const ITemplateDocument *view, const CEngineText *engine);
// The same, with the document's newline given directly.
void expandReplaceTemplate(const CSearchPattern &pattern, QString &out, const QString &templ, const QString &matched,
                           const ITemplateDocument *view, const QString &newline);
