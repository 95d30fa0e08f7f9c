#include "engine/timeformat.h"

#include <clocale>
#include <ctime>
#include <locale.h>
#include <vector>

namespace {

locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

QString formatCTime(const QString &format, const QDateTime &when)
{
    if (format.isEmpty())
        return QString();
    const QDate d = when.date();
    const QTime t = when.time();
    std::tm tm{};
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    tm.tm_wday = d.dayOfWeek() % 7;
    tm.tm_yday = d.dayOfYear() - 1;
    tm.tm_isdst = -1;
    const QByteArray f = format.toUtf8();
    // A result may be empty ("%p" in some locales), so the size grows until
    // the text fits or is clearly beyond any sane format.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::vector<char> buf(size);
        const size_t n = strftime_l(buf.data(), size, f.constData(), &tm, cLocale());
        if (n > 0 || size >= 65536)
            return QString::fromUtf8(buf.data(), qsizetype(n));
    }
    return QString();
}
