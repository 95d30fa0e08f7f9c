// The hand-over frame reader over a buffer that grows in pieces, the token
// reader over each frame, and the command-line parser over the tokens; the
// whole input is also read as one token list and parsed as a command line.

#include "shell/commandline.h"
#include "shell/handover.h"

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
        while (takeHandoverFrame(buffer, kind, payload, ok))
            parseAsCommandLine(payload);
        if (!ok && !buffer.isEmpty())
            std::abort();  // a refused frame clears the buffer
    }
    return 0;
}
