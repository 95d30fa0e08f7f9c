#pragma once
// What the running program says about itself: its version stamp (the
// release check, the web services' requests, the crash log and the About
// box), the date it was built and the checksum of its file.

#include <QString>

namespace ZnApp {
constexpr const char16_t *kVersionStamp = u"4.02.001 Dev";
}  // namespace ZnApp

// Build date split from the compiler's "Mmm dd yyyy".
struct SBuildDate {
    int year = 0, month = 0, day = 0;
};
int monthFromName(const QString &name);  // "Jan" 1 ... "Dec" 12, 0 for anything else
SBuildDate parseBuildDate(const QString &text);
SBuildDate programBuildDate();

// XOR over the 32-bit words after the first 64 bytes, each word XOR its
// 1-based index; -1 when the file cannot be read.
qint64 programFileChecksum(const QString &path);
