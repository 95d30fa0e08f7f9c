// The replacement template with the document's own newline text.

#include "engine/enginetext.h"
#include "search/replacetemplate.h"

void expandReplaceTemplate(const CSearchPattern &pattern, QString &out, const QString &templ, const QString &matched,
                           const ITemplateDocument *view, const CEngineText *engine)
{
    const QString newline = engine ? engine->newlineString() : QStringLiteral("\n");
    expandReplaceTemplate(pattern, out, templ, matched, view, newline);
}
