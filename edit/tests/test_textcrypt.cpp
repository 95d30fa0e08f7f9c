// Text encryption: round trips of awkward texts, fresh nonces, detection of
// a wrong password or any changed byte, refusal of the old versions, and
// the key against the argon2 command for the same inputs.

#include "edit/textcrypt.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Small parameters keep the tests fast; the reader accepts them.
const SCryptParams kFast{1, 64};

// Each call draws its own salt and hands the salt and the cost parameters to encryptText along
// with the key, since decryptWith gets them back from the text alone. A failed derivation is
// recorded by EXPECT_TRUE but does not stop the call.
QString encryptWith(const QString &plain, const QString &password)
{
    const QByteArray salt = newCryptSalt();
    QByteArray key;
    EXPECT_TRUE(deriveCryptKey(password, salt, kFast, key));
    return encryptText(plain, key, kFast, salt);
}

bool decryptWith(const QString &encrypted, const QString &password, QString &plain)
{
    // Salt and cost come from the header and not from kFast, so a damaged header value also leads
    // to a different key or a refusal. The three ways to fail all end in false; a caller that has
    // to tell them apart must use the steps itself.
    SCryptHeader header;
    if (readCryptHeader(encrypted, header) != ECryptHeader::Ok)
        return false;
    QByteArray key;
    return deriveCryptKey(password, header.salt, header.params, key) && decryptText(plain, encrypted, key);
}

TEST(TextCrypt, RoundTrips)
{
    // A high surrogate without its partner, then a low one on its own. A detour through UTF-8
    // would turn both into replacement characters, so the comparison below shows that the code
    // units survive as they are.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
    for (const QString &plain :
         {QString(), QStringLiteral("abcde"), lone, QStringLiteral("日本語\r\nline two\n\ttab 😀")}) {
        const QString enc = encryptWith(plain, QStringLiteral("secret1"));
        EXPECT_TRUE(enc.startsWith(QStringLiteral("Zuno encrypted text ver 3.0\r\n")));
        // Filled beforehand so that the empty text is a real case: an output left untouched would
        // otherwise look like a correct result.
        QString back = QStringLiteral("junk");
        ASSERT_TRUE(decryptWith(enc, QStringLiteral("secret1"), back)) << enc.toStdString();
        EXPECT_EQ(back, plain);
        EXPECT_EQ(back.size(), plain.size());
    }
    // Nested: the outer layer holds the inner encrypted text.
    const QString inner = encryptWith(QStringLiteral("abcde"), QStringLiteral("first!"));
    const QString outer = encryptWith(inner, QStringLiteral("second"));
    QString mid, plain;
    ASSERT_TRUE(decryptWith(outer, QStringLiteral("second"), mid));
    EXPECT_EQ(mid, inner);
    ASSERT_TRUE(decryptWith(mid, QStringLiteral("first!"), plain));
    EXPECT_EQ(plain, QStringLiteral("abcde"));
}

TEST(TextCrypt, TwoEncryptionsDiffer)
{
    // Text, password and cost are equal in both calls, so a difference can only come from values
    // drawn afresh during each encryption.
    const QString a = encryptWith(QStringLiteral("same text"), QStringLiteral("password"));
    const QString b = encryptWith(QStringLiteral("same text"), QStringLiteral("password"));
    EXPECT_NE(a, b);
}

TEST(TextCrypt, WrongPasswordOrChangedTextIsDetected)
{
    const QString enc = encryptWith(QStringLiteral("a secret line"), QStringLiteral("password"));
    QString out;
    EXPECT_FALSE(decryptWith(enc, QStringLiteral("passwore"), out));
    EXPECT_FALSE(decryptWith(enc, QString(), out));
    // Every symbol of the body and of the header's values, changed in turn.
    const qsizetype bodyStart = enc.indexOf(QString(72, QLatin1Char('-'))) + 74;
    const qsizetype saltAt = enc.indexOf(QStringLiteral("salt=")) + 5;
    // The 74 above is the 72 dashes plus CR LF. From the closing rule, 4 back skips its CR LF and
    // the body's last symbol. "nonce=" has 6 characters, so 7 on is the second symbol of its
    // value.
    for (qsizetype i : {bodyStart,
                        bodyStart + 5,
                        enc.lastIndexOf(QString(72, QLatin1Char('-'))) - 4,
                        saltAt,
                        enc.indexOf(QStringLiteral("nonce=")) + 7}) {
        QString damaged = enc;
        // An 'A' becomes 'B' and any other symbol becomes 'A', so the text changes in each case
        // yet stays within the base64 alphabet.
        damaged[i] = damaged[i] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(decryptWith(damaged, QStringLiteral("password"), out)) << i;
    }
    // A changed cost parameter is authenticated too.
    QString ops = enc;
    ops.replace(QStringLiteral("ops=1 "), QStringLiteral("ops=2 "));
    EXPECT_FALSE(decryptWith(ops, QStringLiteral("password"), out));
    // One flipped bit of the ciphertext.
    SCryptHeader h;
    ASSERT_EQ(readCryptHeader(enc, h), ECryptHeader::Ok);
    QByteArray key;
    ASSERT_TRUE(deriveCryptKey(QStringLiteral("password"), h.salt, h.params, key));
    // Split at CR LF, entry 3 is the body: the version line, the line of values and the rule come
    // before it.
    const QStringList lines = enc.split(QStringLiteral("\r\n"));
    // The bit is flipped in the decoded bytes and encoded again, so the base64 stays well formed
    // and only the check of the contents can notice.
    QByteArray cipher = QByteArray::fromBase64(lines[3].toLatin1());
    cipher[2] = char(cipher[2] ^ 0x01);
    QString flipped = enc;
    flipped.replace(lines[3], QString::fromLatin1(cipher.toBase64()));
    EXPECT_FALSE(decryptText(out, flipped, key));
    // The same key still opens the untouched text, which ties the failure above to the one bit.
    EXPECT_TRUE(decryptText(out, enc, key));
}

TEST(TextCrypt, HeadersOfOtherTextsAndVersions)
{
    SCryptHeader h;
    EXPECT_EQ(readCryptHeader(QStringLiteral("hello"), h), ECryptHeader::NotEncrypted);
    EXPECT_EQ(readCryptHeader(QStringLiteral("Zuno encrypted text ver 1.0\r\ntext length = 5\n"), h),
              ECryptHeader::BadVersion);
    EXPECT_EQ(readCryptHeader(QStringLiteral("Zuno encrypted text ver 2.0\r\ntext length = 5\n"), h),
              ECryptHeader::BadVersion);
    EXPECT_EQ(readCryptHeader(QStringLiteral("Zuno encrypted text ver 4.0\r\n"), h), ECryptHeader::BadVersion);
    // Limits a hostile header might ask for are refused before any work.
    QString greedy = encryptWith(QStringLiteral("x"), QStringLiteral("password"));
    greedy.replace(QStringLiteral("mem=64 "), QStringLiteral("mem=99999999 "));
    EXPECT_EQ(readCryptHeader(greedy, h), ECryptHeader::Damaged);
    // 64 is the memory value of kFast, which the reader accepts, so the first number alone causes
    // these two refusals.
    EXPECT_FALSE(cryptParamsInRange({0, 64}));
    EXPECT_FALSE(cryptParamsInRange({100, 64}));
    EXPECT_TRUE(cryptParamsInRange(SCryptParams()));
}

TEST(TextCrypt, KeyEqualsTheArgon2Command)
{
    if (QStandardPaths::findExecutable(QStringLiteral("argon2")).isEmpty())
        GTEST_SKIP() << "argon2 missing";
    // Plain ASCII, because the salt also has to travel as a command line argument.
    const QByteArray salt("saltsaltsaltsalt");
    for (const QString &pw : {QStringLiteral("password"), QStringLiteral("パスワード123")}) {
        QByteArray key;
        ASSERT_TRUE(deriveCryptKey(pw, salt, kFast, key));
        QProcess p;
        p.start(QStringLiteral("argon2"),
                {QString::fromLatin1(salt), "-id", "-t", "1", "-k", "64", "-p", "1", "-l", "32", "-r"});
        ASSERT_TRUE(p.waitForStarted());
        p.write(pw.toUtf8());
        // The command reads the password up to the end of its input; left open, it would go on
        // waiting and waitForFinished would run into its timeout.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished());
        EXPECT_EQ(QString::fromLatin1(key.toHex()), QString::fromLatin1(p.readAllStandardOutput().trimmed()));
    }
}

}  // namespace
