// Reply bodies of the web services through every reader: no crash, no read
// past a short fixed-column line, counts and totals never negative.

#include "online/releasecheck.h"
#include "online/webservices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = replyLines(body);
    parseBoardMessages(lines);
    parseTipList(lines);
    parseTipText(lines);
    parseTipComments(lines);
    parseQuestionnaires(lines);
    const SAnswerTable t = parseAnswers(lines);
    if (t.total < 0)
        std::abort();
    for (const SAnswerRow &r : t.rows)
        if (r.count < 0)
            std::abort();
    if (decodeInfoText(body).size() > kInfoTextBytes / 2)
        std::abort();
    parseReleaseReply(lines);
    return 0;
}
