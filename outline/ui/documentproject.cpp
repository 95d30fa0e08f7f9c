// The lookup of the open project a text document belongs to.
#include "outline/ui/documentproject.h"

namespace {
std::function<CProjectDoc *(const CZnDoc *)> &documentProjectLookup()
{
    static std::function<CProjectDoc *(const CZnDoc *)> lookup;
    return lookup;
}
}  // namespace

CProjectDoc *getDocumentProject(const CZnDoc *doc)
{
    const auto &lookup = documentProjectLookup();
    return doc && lookup ? lookup(doc) : nullptr;
}

void setDocumentProjectLookup(std::function<CProjectDoc *(const CZnDoc *)> lookup)
{
    documentProjectLookup() = std::move(lookup);
}
