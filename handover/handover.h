#pragma once
// Requests between running processes of the editor. A request is a list of
// tokens, each a key character, '=' and a value ("f=/home/a.txt", "l=12",
// "o=/path"), carried as UTF-16 units each ended by a NUL, the list ended by
// an empty token. Between processes the data travels over the local servers
// of the processes (only the same user may connect), framed as below; the
// receiver's answer is one 32-bit number. The sockets are in ui/.
//
// Frame of a request (little-endian): kind (u32), byte count n (u32), n
// bytes. Kind 0 is a token list; kind 1 is a command id (4 bytes) that the
// receiving main frame runs (only the new-document command is taken); the
// messages between the main frames travel as kinds of their own: 2 the
// recent files changed (no bytes), 3 the drop source of a dragged tab (the
// u32 process number of the instance that took the drop), 4 close a dragged
// tab (the u32 tab index), 5 fetch a text block that the receiver of an
// "m=" token takes from its sender (the block's name in Latin-1; the answer
// is the block's byte count (u32) and its bytes). Every other answer is a
// 32-bit signed number.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct SHandoverToken {
    char16_t key = 0;
    QString value;
};

// The tokens as the receiver reads them: up to an empty token or the end of
// the data; a value whose NUL is missing ends with the data; an odd last
// byte is ignored; a token whose second unit is not '=' is skipped.
std::vector<SHandoverToken> parseHandoverTokens(const QByteArray &data);
// The wire form of a token list ("f=/a", "l=3", …): each token and one more
// NUL, in UTF-16 little-endian.
QByteArray encodeHandoverTokens(const QStringList &tokens);

enum class EHandoverKind : quint32 {
    Tokens = 0,
    Command = 1,
    ReloadRecentFiles = 2,
    SetDropSource = 3,
    CloseDraggedTab = 4,
    FetchBlock = 5,
    // A token list of a second start, whose sender only needs to know that
    // the request will be carried out: the answer (0) goes out as it starts
    // to run, before any message box it may show.
    StartupTokens = 6,
    Last = StartupTokens
};
// Whether the kind carries a token list.
inline bool isTokenKind(EHandoverKind kind)
{
    return kind == EHandoverKind::Tokens || kind == EHandoverKind::StartupTokens;
}
// Whether a payload of n bytes fits the kind.
bool handoverPayloadFits(EHandoverKind kind, quint64 n);

// A whole frame, and the reader of one from a growing buffer: true when the
// buffer holds a complete frame (it is taken off the buffer). A frame of an
// unknown kind, larger than kMaxHandoverBytes or of the wrong length for its
// kind, or a token list of an odd byte count or without its closing NUL, is
// refused whole (the buffer is cleared, ok set false).
constexpr quint32 kMaxHandoverBytes = 16u * 1024u * 1024u;
QByteArray handoverFrame(EHandoverKind kind, const QByteArray &payload);
bool takeHandoverFrame(QByteArray &buffer, EHandoverKind &kind, QByteArray &payload, bool &ok);

// The tokens that send an open request for a file another process holds:
// "l=" (line above 0), "f=", "j=" (tags address when given) and "r=" (the
// jump-back position in this process when given: process, document id,
// line and offset).
struct SJumpBackOrigin {
    bool valid = false;
    quint32 process = 0;
    quint32 view = 0;
    int line = 0;
    int offset = 0;
};
QStringList openHandoverTokens(const QString &path, int line, const QString &tagsAddress,
                               const SJumpBackOrigin &origin);
// The value of a received "r=" token ("%08x%08x %d %d": the sending
// process, its view, line and offset); false when it is malformed.
bool parseJumpBackText(const QString &text, SJumpBackOrigin &out);

// The local server name of one process (every process listens on its own,
// so that a held-file query reaches every running editor of the user) and
// the pid a name carries (0 for other names).
QString processServerFileName(qint64 pid);

// Whether a received token may run: "f=" and "c=" an absolute path or an
// http(s) or file address, "t=" a safe type name, "l=" a line within
// bounds, "j=" a search pattern or a line number, "m=" a block name, "v="
// and "r=" positions; no value holds a line break or, for paths, any
// other control character.
bool handoverTokenAcceptable(const SHandoverToken &token);

// The name of a text block handed to another process: the sending process
// in eight hex digits and a tick count ("%08x%u"); the process a name
// carries, 0 for a malformed name.
QString sharedBlockName(qint64 pid, quint32 tick);
qint64 pidOfSharedBlock(const QString &name);
qint64 pidOfProcessServer(const QString &fileName);
