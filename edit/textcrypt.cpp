/*
 * Wraps a text's encrypted bytes in printable lines and unwraps them again, with libsodium
 * deriving the key and running the cipher. Writing goes through newCryptSalt, deriveCryptKey and
 * encryptText; the last two need the same salt and parameters, because encryptText only records
 * them in the header and cannot tell whether the key was made from them. Reading goes through
 * readCryptHeader, deriveCryptKey with the values found there, and decryptText, which parses the
 * header again to get the nonce. The parameter line is authenticated character by character, so
 * its spelling is part of the format.
 */
#include "edit/textcrypt.h"

#include <QMap>
#include <QStringList>
#include <sodium.h>

namespace {

// The trailing space belongs to the prefix: readCryptHeader takes the character right after it as
// the version digit.
const QString kPrefix = QStringLiteral("Zuno encrypted text ver ");
const QString kRuler = QString(72, QLatin1Char('-'));
const QString kCrLf = QStringLiteral("\r\n");

bool sodiumReady()
{
    // sodium_init answers 0 on the first call, 1 when already initialised and -1 on failure, hence
    // the test for >= 0. The static runs it once and remembers a failure too.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Splits each unit by hand instead of using a codec, so even an unpaired surrogate comes back
// unchanged. U+3042 becomes the bytes 42 30.
QByteArray unitsToBytes(const QString &text)
{
    QByteArray b;
    b.reserve(text.size() * 2);
    for (QChar c : text) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

QString paramsLine(const SCryptParams &p, const QByteArray &salt, const QByteArray &nonce)
{
    return QStringLiteral("argon2id ops=%1 mem=%2 salt=%3 nonce=%4")
        .arg(p.opsLimit)
        .arg(p.memLimitKiB)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(nonce.toBase64()));
}

// The header's two lines as the cipher authenticates them.
QByteArray associatedData(const QString &paramsText)
{
    // Encryption passes the line it is about to write and decryption the line it has read. The CR
    // LF is added here and not taken from the text, so a document whose line ends were changed to
    // LF still authenticates.
    return (kPrefix + QStringLiteral("3.0") + kCrLf + paramsText + kCrLf).toUtf8();
}

QStringList textLines(const QString &text)
{
    QString t = text;
    // CR LF has to go first. If lone CRs were replaced before it, each CR LF would turn into two
    // line ends and put an empty line after every real one.
    t.replace(kCrLf, QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

}  // namespace

bool cryptParamsInRange(const SCryptParams &p)
{
    // The upper memory bound is 1048576 KiB, which is 1 GiB; the lower one, 8 KiB, is the least
    // that crypto_pwhash takes.
    return p.opsLimit >= 1 && p.opsLimit <= 16 && p.memLimitKiB >= 8 && p.memLimitKiB <= 1024 * 1024;
}

// The header may be partly filled when the answer is Damaged, so its fields count only after Ok.
ECryptHeader readCryptHeader(const QString &text, SCryptHeader &header)
{
    if (!text.startsWith(kPrefix))
        return ECryptHeader::NotEncrypted;
    const QChar version = text.size() > kPrefix.size() ? text[kPrefix.size()] : QChar();
    const QStringList lines = textLines(text);
    // value() answers an empty string for a line that does not exist, so a text cut short ends in
    // a refusal and not in an out-of-range access.
    if (version != u'3' || lines.value(0) != kPrefix + QStringLiteral("3.0"))
        return ECryptHeader::BadVersion;
    const QStringList fields = lines.value(1).split(QLatin1Char(' '));
    if (fields.size() != 5 || fields[0] != QLatin1String("argon2id"))
        return ECryptHeader::Damaged;
    QMap<QString, QString> values;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        // The first '=' is the separator. Base64 padding also uses it: 16 salt bytes give 24
        // symbols ending in "==", which must stay in the value. A field without '=' or without a
        // name is refused.
        const qsizetype eq = fields[i].indexOf(QLatin1Char('='));
        if (eq <= 0)
            return ECryptHeader::Damaged;
        // Fields are found by name, so their order is free here. A repeated name replaces the
        // earlier value and, with the field count fixed, leaves another name missing; that one
        // then fails its check below.
        values.insert(fields[i].left(eq), fields[i].mid(eq + 1));
    }
    bool okOps = false, okMem = false;
    header.params.opsLimit = values.value(QStringLiteral("ops")).toUInt(&okOps);
    header.params.memLimitKiB = values.value(QStringLiteral("mem")).toUInt(&okMem);
    const auto decode = [](const QString &s, QByteArray &out, qsizetype size) {
        const auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        out = r.decoded;
        return bool(r) && out.size() == size;
    };
    if (!okOps || !okMem || !cryptParamsInRange(header.params)
        || !decode(values.value(QStringLiteral("salt")), header.salt, crypto_pwhash_SALTBYTES)
        || !decode(values.value(QStringLiteral("nonce")), header.nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES))
        return ECryptHeader::Damaged;
    return ECryptHeader::Ok;
}

// On false the key is either untouched, when the preconditions fail, or empty, when the derivation
// itself fails.
bool deriveCryptKey(const QString &password, const QByteArray &salt, const SCryptParams &params, QByteArray &key)
{
    if (!sodiumReady() || salt.size() != crypto_pwhash_SALTBYTES || !cryptParamsInRange(params))
        return false;
    QByteArray pw = password.toUtf8();
    key = QByteArray(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
    // The limit is passed in bytes: the default 65536 KiB becomes 67108864. The product is taken
    // in size_t because 1 GiB and more should not depend on 32-bit arithmetic.
    const int rc = crypto_pwhash(reinterpret_cast<unsigned char *>(key.data()),
                                 quint64(key.size()),
                                 pw.constData(),
                                 quint64(pw.size()),
                                 reinterpret_cast<const unsigned char *>(salt.constData()),
                                 params.opsLimit,
                                 size_t(params.memLimitKiB) * 1024,
                                 crypto_pwhash_ALG_ARGON2ID13);
    wipeSecret(pw);
    if (rc != 0)
        wipeSecret(key);
    return rc == 0;
}

QByteArray newCryptSalt()
{
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    if (sodiumReady())
        randombytes_buf(salt.data(), size_t(salt.size()));
    return salt;
}

// Answers an empty string when libsodium is not ready or the key has the wrong length. A
// successful result is never empty, since even an empty text yields the header, the rulers and a
// tag.
QString encryptText(const QString &plain, const QByteArray &key, const SCryptParams &params, const QByteArray &salt)
{
    if (!sodiumReady() || key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        return QString();
    // Drawn anew for each call, because the same key may encrypt several texts and a nonce must
    // not repeat under one key.
    QByteArray nonce(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    const QString header2 = paramsLine(params, salt, nonce);
    const QByteArray ad = associatedData(header2);
    QByteArray message = unitsToBytes(plain);
    // The tag adds 16 bytes. A text of 3 units gives 6 + 16 = 22 bytes, which Base64 turns into 32
    // symbols, a single body line.
    QByteArray cipher(message.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long cipherLen = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char *>(cipher.data()),
                                               &cipherLen,
                                               reinterpret_cast<const unsigned char *>(message.constData()),
                                               quint64(message.size()),
                                               reinterpret_cast<const unsigned char *>(ad.constData()),
                                               quint64(ad.size()),
                                               nullptr,
                                               reinterpret_cast<const unsigned char *>(nonce.constData()),
                                               reinterpret_cast<const unsigned char *>(key.constData()));
    wipeSecret(message);
    cipher.resize(qsizetype(cipherLen));
    const QString body = QString::fromLatin1(cipher.toBase64());
    QString out = kPrefix + QStringLiteral("3.0") + kCrLf + header2 + kCrLf + kRuler + kCrLf;
    for (qsizetype i = 0; i < body.size(); i += 72)
        out += body.mid(i, 72) + kCrLf;
    out += kRuler + kCrLf;
    return out;
}

// Leaves plain as it was on every false answer, since it is cleared only after the tag and the
// length have been checked.
bool decryptText(QString &plain, const QString &encrypted, const QByteArray &key)
{
    SCryptHeader header;
    if (!sodiumReady() || readCryptHeader(encrypted, header) != ECryptHeader::Ok
        || key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        return false;
    const QStringList lines = textLines(encrypted);
    // The body: every line between the first two rulers after the header.
    qsizetype i = 2;
    if (lines.value(i) != kRuler)
        return false;
    QString body;
    // A body line cannot be mistaken for the ruler, because '-' is not in the standard Base64
    // alphabet. Joining the lines makes their length irrelevant, so a rewrapped body still
    // decodes.
    for (++i; i < lines.size() && lines[i] != kRuler; ++i)
        body += lines[i];
    if (i >= lines.size())
        return false;
    // Empty lines must be allowed here: the CR LF after the closing ruler already leaves one at
    // the end of the split.
    for (++i; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            return false;  // text after the closing ruler
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A body shorter than the tag would make the message size below negative.
    if (!decoded || decoded.decoded.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
        return false;
    const QByteArray &cipher = decoded.decoded;
    const QByteArray ad = associatedData(lines.value(1));
    QByteArray message(cipher.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long messageLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(message.data()),
                                                   &messageLen,
                                                   nullptr,
                                                   reinterpret_cast<const unsigned char *>(cipher.constData()),
                                                   quint64(cipher.size()),
                                                   reinterpret_cast<const unsigned char *>(ad.constData()),
                                                   quint64(ad.size()),
                                                   reinterpret_cast<const unsigned char *>(header.nonce.constData()),
                                                   reinterpret_cast<const unsigned char *>(key.constData()))
            != 0
        || messageLen % 2 != 0)
        return false;
    plain.clear();
    plain.reserve(qsizetype(messageLen / 2));
    // The casts to quint8 keep a byte of 0x80 or more from being sign-extended into the other
    // half. 42 30 gives 0x42 | 0x30 << 8 = 0x3042.
    for (qsizetype k = 0; k + 1 < qsizetype(messageLen); k += 2)
        plain += QChar(char16_t(quint8(message[k]) | (quint8(message[k + 1]) << 8)));
    wipeSecret(message);
    return true;
}

void wipeSecret(QByteArray &bytes)
{
    // The zeros must be written before clear(), which only lets go of the buffer and does not
    // overwrite it.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipeSecret(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}
