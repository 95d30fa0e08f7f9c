// Decode then encode in every code: the bytes come back, unless the text
// holds a character read in two forms (which a save asks about). JIS also
// reads escapes it writes otherwise (ESC $ @, ESC ( J, redundant ones): its
// text must come back the same through a second round.

#include "engine/codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int code = 1 + data[0] % 6;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    CCodecForms forms;
    const SDecodeResult d = decodeText(bytes, code, &forms);
    const SEncodeResult e = encodeText(d.text, code, false, code, &forms);
    if (e.unmappableCount != 0)
        std::abort();  // everything read can be written back
    if (code != CharCodeJis) {
        if (e.ambiguousCount == 0 && e.bytes != bytes)
            std::abort();
    } else {
        CCodecForms again;
        const SDecodeResult d2 = decodeText(e.bytes, code, &again);
        if (e.ambiguousCount == 0 && d2.text != d.text)
            std::abort();
    }
    // Pieces decode as the whole does.
    CTextDecoder pieces(code);
    QString out;
    const qsizetype half = bytes.size() / 2;
    pieces.decode(bytes.data(), bytes.data() + half, out, false);
    pieces.decode(bytes.data() + half, bytes.data() + bytes.size(), out, true);
    if (out != d.text)
        std::abort();
    return 0;
}
