/*
 * Scans once from left to right, building the value digit by digit; text before the first digit is
 * passed over, except that a point or an adjoining minus there already counts.
 */
#include "view/textnumber.h"

double parseNumberText(const QChar *first, const QChar *last, bool *digitSeen)
{
    double value = 0, scale = 0;
    bool digits = false, negative = false, point = false;
    for (const QChar *p = first; p && p < last; ++p) {
        const char16_t c = p->unicode();
        if (isAsciiDigit(c)) {
            if (point) {
                // The scale shrinks before it is used: in "2.75" the 7 adds 0.7, then the 5 adds
                // 0.05.
                scale /= 10;
                value += (c - u'0') * scale;
            } else {
                value = value * 10 + (c - u'0');
            }
            digits = true;
        } else if (c == u',' && digits && p + 1 < last && isAsciiDigit(p[1].unicode())) {
            continue;
        } else if (c == u'.') {
            if (point)
                break;
            point = true;
            scale = 1;
        } else if (c == u'-' && !digits && p + 1 < last && isAsciiDigit(p[1].unicode())) {
            negative = true;
        } else if (digits) {
            break;
        }
    }
    if (digitSeen)
        *digitSeen = digits;
    return negative ? -value : value;
}
