#pragma once
// Text encryption: a document replaced by an encrypted form of itself that
// is plain text (so it can be saved, mailed and pasted), and back.
//
//   Zuno encrypted text ver 3.0
//   argon2id ops=<passes> mem=<KiB> salt=<Base64 16 bytes> nonce=<Base64 24 bytes>
//   ------------------------------------------------------------------------
//   <Base64 of the XChaCha20-Poly1305 ciphertext and tag, 72 symbols a line>
//   ------------------------------------------------------------------------
//
// Lines end with CR LF. The key is Argon2id (libsodium crypto_pwhash, one
// lane) of the password's UTF-8 bytes with a random salt; the cipher runs
// over the text's exact UTF-16 units, low byte first, and authenticates the
// two header lines. A wrong password or any change to the header or body is
// detected and nothing is decrypted. The older versions 1 and 2 are
// recognised and refused.

#include <QByteArray>
#include <QString>

struct SCryptParams {
    quint32 opsLimit = 3;         // Argon2 passes
    quint32 memLimitKiB = 65536;  // Argon2 memory
};

// The parameters a reader accepts (a damaged or hostile header cannot ask
// for unbounded work).
bool cryptParamsInRange(const SCryptParams &p);

enum class ECryptHeader { NotEncrypted, BadVersion, Damaged, Ok };

struct SCryptHeader {
    SCryptParams params;
    QByteArray salt, nonce;
};

// Reads the header of an encrypted text.
ECryptHeader readCryptHeader(const QString &text, SCryptHeader &header);

// The 32-byte key; false when libsodium refuses (out of memory).
bool deriveCryptKey(const QString &password, const QByteArray &salt, const SCryptParams &params, QByteArray &key);

// A fresh random salt.
QByteArray newCryptSalt();

// The encrypted form of plain under a key derived with the header's salt and
// parameters (a fresh nonce is drawn).
QString encryptText(const QString &plain, const QByteArray &key, const SCryptParams &params, const QByteArray &salt);
// The plain text; false when the key is wrong or the text was changed.
bool decryptText(QString &plain, const QString &encrypted, const QByteArray &key);

// Wipes a secret held in memory.
void wipeSecret(QByteArray &bytes);
void wipeSecret(QString &text);

// Messages of the commands.
inline const QString kCryptNotEncrypted = QStringLiteral("この文書は Zuno により暗号化されたものではないようです。");
inline const QString kCryptBadVersion = QStringLiteral("暗号化テキストバージョンが不正です。");
inline const QString kCryptWrongPassword = QStringLiteral("パスワードが違うか、暗号化テキストが壊れています。");
