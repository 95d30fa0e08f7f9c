// The hand-over frame reader over a buffer that grows in pieces, the token
// reader and the token rules over each frame, a text block read from each
// payload, and the command-line parser over the tokens; the whole input is
// also read as one token list and parsed as a command line.

#include "shell/commandline.h"
#include "handover/handover.h"
#include "shell/sharedmemfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void parseAsCommandLine(const QByteArray &payload)
{
    QStringList args;
    for (const SHandoverToken &t : parseHandoverTokens(payload))
        args << t.value;
    CZCommandLineInfo info;
    SCommandLineEnv env;
    env.message = [](const QString &) {};
    parseCommandLine(args, info, env);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    parseAsCommandLine(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray buffer;
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t step = 1 + data[pos] % 64;
        const std::size_t n = std::min(step, size - pos);
        buffer.append(reinterpret_cast<const char *>(data + pos), qsizetype(n));
        pos += n;
        EHandoverKind kind;
        QByteArray payload;
        bool ok = true;
        while (takeHandoverFrame(buffer, kind, payload, ok)) {
            if (!handoverPayloadFits(kind, quint64(payload.size())))
                std::abort();  // a frame of the wrong length for its kind got through
            parseAsCommandLine(payload);
            for (const SHandoverToken &t : parseHandoverTokens(payload)) {
                if (!handoverTokenAcceptable(t))
                    continue;
                if (t.value.contains(u'\n') || t.value.contains(u'\r'))
                    std::abort();
                if ((t.key == u'f' || t.key == u'c') && !t.value.startsWith(u'/') && !t.value.contains(u':'))
                    std::abort();
                if (t.key == u'm' && pidOfSharedBlock(t.value) <= 0)
                    std::abort();
            }
            CSharedMemFile block;
            if (block.open(QStringLiteral("fuzz"), payload) && 8 + 2 * qsizetype(block.length) != payload.size())
                std::abort();  // a block is only taken at its stated length
        }
        if (!ok && !buffer.isEmpty())
            std::abort();  // a refused frame clears the buffer
    }
    return 0;
}
