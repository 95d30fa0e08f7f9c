/*
 * Adds a signed 64-bit number to a whole number written as text, digit by digit, so the length of
 * the text sets no limit. The sign is split off first, and the helpers work on bare digit strings,
 * adding or subtracting depending on the two signs. They rely on strings without leading zeros,
 * which is why every result passes through stripZeros. Padding to a width is a separate last step
 * on the finished text.
 */
#include "edit/decimaltext.h"

#include <algorithm>
#include <string>

namespace {

// Magnitudes are digit strings, most significant first, without leading zeros
// ("0" for zero).
std::string stripZeros(std::string s)
{
    const size_t k = s.find_first_not_of('0');
    return k == std::string::npos ? std::string("0") : s.substr(k);
}

int compareMagnitudes(const std::string &a, const std::string &b)
{
    // Without leading zeros the longer string is the larger number, so "99" is below "100"
    // although its first digit is higher.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string addMagnitudes(const std::string &a, const std::string &b)
{
    std::string out;
    int carry = 0;
    // The loop goes on while a carry is left, so 999 + 1 gets its fourth digit.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size())
            d += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            d += b[b.size() - 1 - i] - '0';
        out.push_back(char('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(out.begin(), out.end());
    return stripZeros(out);
}

// a - b with a >= b.
std::string subtractMagnitudes(const std::string &a, const std::string &b)
{
    std::string out;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - borrow;
        if (i < b.size())
            d -= b[b.size() - 1 - i] - '0';
        // For 100 - 1 the digits come out as 9, 9, 0 from the right, and stripZeros leaves "99".
        borrow = d < 0 ? 1 : 0;
        out.push_back(char('0' + (d + 10) % 10));
    }
    std::reverse(out.begin(), out.end());
    return stripZeros(out);
}

}  // namespace

QString addToDecimal(QStringView value, qint64 delta)
{
    bool negative = false;
    std::string a;
    for (QChar c : value) {
        if (c == QChar(u'-') && a.empty())
            negative = !negative;
        else if (c.unicode() >= u'0' && c.unicode() <= u'9')
            a.push_back(char(c.unicode()));
    }
    a = stripZeros(a);
    // The magnitude of delta without overflow for the smallest value.
    const bool deltaNegative = delta < 0;
    const unsigned long long mag =
        deltaNegative ? 0ULL - static_cast<unsigned long long>(delta) : static_cast<unsigned long long>(delta);
    const std::string b = std::to_string(mag);
    std::string r;
    bool rNegative;
    // With different signs the smaller magnitude is taken from the larger, whose sign wins: "5"
    // and -7 give "-2".
    if (negative == deltaNegative) {
        r = addMagnitudes(a, b);
        rNegative = negative;
    } else if (compareMagnitudes(a, b) >= 0) {
        r = subtractMagnitudes(a, b);
        rNegative = negative;
    } else {
        r = subtractMagnitudes(b, a);
        rNegative = deltaNegative;
    }
    if (r == "0")
        rNegative = false;
    return (rNegative ? QStringLiteral("-") : QString()) + QString::fromLatin1(r.data(), qsizetype(r.size()));
}

QString padDecimal(const QString &value, int width)
{
    if (width <= 0 || value.size() >= width)
        return value;
    // "-5" at width 4 becomes "-005": the sign counts towards the width.
    const bool negative = value.startsWith(QChar(u'-'));
    const QString digits = negative ? value.mid(1) : value;
    return (negative ? QStringLiteral("-") : QString()) + QString(width - value.size(), QChar(u'0')) + digits;
}
