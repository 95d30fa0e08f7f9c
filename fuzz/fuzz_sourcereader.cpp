// The outline parsers' source reader: any text, read in C mode and outside
// it, ends after finitely many tokens, every token lies within its line and
// never runs past the text, and a push back gives the same token again.

#include "engine/editengine.h"
#include "outline/sourcereader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void readAll(CEditEngine *engine, const QString &text, bool cMode)
{
    CSourceReader *r = nullptr;
    if (engine)
        CSourceReader::openOnEngine(r, engine, cMode);
    else
        CSourceReader::openOnText(r, text, cMode);
    const int lines = engine ? engine->lineCount() : 1;
    long long budget = 4LL * (text.size() + 4);
    int kind = 0;
    while ((kind = r->nextToken()) != CSourceReader::TokenEnd) {
        if (--budget < 0 || r->tokenText().isEmpty() || r->tokenLine() < 1 || r->tokenLine() > lines
            || r->tokenColumn() < 0)
            std::abort();
        const QString token = r->tokenText();
        r->peekChar();
        r->pushBack();
        if (r->nextToken() != kind || r->tokenText() != token)
            std::abort();
    }
    r->seekLine(1);
    while (r->nextToken() != CSourceReader::TokenEnd && --budget > -(text.size() + 8)) {
    }
    CSourceReader::close(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CEditEngine engine(text.constData(), int(text.size()));
    for (bool cMode : {true, false}) {
        readAll(&engine, text, cMode);
        readAll(nullptr, text, cMode);
    }
    return 0;
}
