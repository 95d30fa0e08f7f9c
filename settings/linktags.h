#pragma once
// Opening and closing tags of wiki links and shell links, taken apart from the
// global strings wikiLinkTag and shellLinkTag when those are read or set.

#include <QString>

extern QString wikiLinkOpenTag, wikiLinkCloseTag, shellLinkOpenTag, shellLinkCloseTag;
