#pragma once
// The release check's texts and numbers, decided without windows:
// the release reply, candidate builds, display versions and archive names.
//
// Release reply: lines "build = <text>", "date = <text>" and
// "sha256 = <64 hex digits>" (the digest of that build's archive); each line
// is trimmed of trailing white space, other lines are ignored and a later
// line of a kind wins.
//
// A candidate build is the build text without ".", cut before its first
// space when that space is not the first character. It goes into a URL and
// a file name, so only 1 to 8 hexadecimal digits are accepted.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

struct SReleaseInfo {
    QString build;
    QString date;
    QString sha256;  // lowercase, empty when absent or malformed
};

// Reply body bytes → lines: split after LF, CR dropped, decoded from CP932.
QStringList replyLines(const QByteArray &body);
SReleaseInfo parseReleaseReply(const QStringList &lines);

QString candidateBuild(const QString &buildText);
bool isValidCandidate(const QString &candidate);
// The hexadecimal digits at the start, accumulated in 32 bits and read as a
// signed value (only the last eight digits of a longer run count).
int32_t buildValue(const QString &text);
// c0 "." c1 c2 "." c3 c4, then c5 when it is a decimal digit.
QString displayVersion(const QString &candidate);
// "zn" + candidate + ".za.gz".
QString updateArchiveName(const QString &candidate);

// The running version's forms: "4.02.001 Dev" → first word "4.02.001",
// build digits "402001".
QString versionFirstWord(const QString &versionText);
QString versionBuildDigits(const QString &versionText);

// "/zuno/release.txt?build=<digits>&c=<freq>" and "&a=1" when automatic.
QString releaseQueryPath(const QString &buildDigits, int checkReleaseFreq, bool automatic);

// The text of the manual check when nothing newer was released.
QString notNewerMessage(const SReleaseInfo &info, int32_t candidateValue);

// A ".sha256" file: its first word, when it is 64 hexadecimal digits
// (lowercase); empty otherwise.
QString parseDigestFile(const QByteArray &body);
