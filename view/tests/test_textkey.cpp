// The key of a row's text tells every small change apart and equal text
// alike, wherever it lies.

#include "view/textkey.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

uint64_t keyOf(const std::u16string &s)
{
    return textKey(s.data(), s.size());
}

}  // namespace

TEST(TextKey, SmallChangesGiveOtherKeys)
{
    // Lengths around the blocks and words the key reads at once.
    for (const size_t length : {0u, 1u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 100u, 2000u}) {
        SCOPED_TRACE(length);
        std::u16string base;
        for (size_t i = 0; i < length; ++i)
            base.push_back(char16_t(0x3042 + i % 80));  // kana, as a long Japanese line has
        std::vector<std::u16string> variants = {base, base + u'a', base + u'\0'};
        if (!base.empty())
            variants.push_back(base.substr(0, length - 1));
        for (size_t i = 0; i < length; ++i) {
            std::u16string one = base;
            one[i] = char16_t(one[i] ^ 1);  // one bit of one unit
            variants.push_back(one);
            std::u16string high = base;
            high[i] = char16_t(high[i] ^ 0x8000);
            variants.push_back(high);
            if (i + 1 < length && base[i] != base[i + 1]) {
                std::u16string swapped = base;
                std::swap(swapped[i], swapped[i + 1]);
                variants.push_back(swapped);
            }
        }
        std::set<uint64_t> keys;
        for (const std::u16string &v : variants)
            keys.insert(keyOf(v));
        EXPECT_EQ(keys.size(), variants.size());
    }
    // Zeros of different lengths.
    std::set<uint64_t> zeros;
    for (size_t n = 0; n < 70; ++n)
        zeros.insert(keyOf(std::u16string(n, u'\0')));
    EXPECT_EQ(zeros.size(), 70u);
}

TEST(TextKey, EqualTextAnywhereGivesEqualKeys)
{
    const std::u16string text = u"日本語の行 with ASCII words\tand a tab、終わり。";
    // The same units at every alignment within a buffer.
    for (size_t shift = 0; shift < 8; ++shift) {
        std::u16string buffer(shift, u'x');
        buffer += text;
        buffer += u"yyyy";
        EXPECT_EQ(textKey(buffer.data() + shift, text.size()), keyOf(text)) << shift;
    }
}
