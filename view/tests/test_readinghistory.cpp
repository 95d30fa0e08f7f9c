// The reading history of input-method results: the last kana preedit
// before a commit is the reading; the steps walk older and newer entries.

#include "view/readinghistory.h"

#include <gtest/gtest.h>

namespace {

struct SEvent {
    const char16_t *preedit;  // null: a commit of `commit`
    const char16_t *commit;
};

TEST(ReadingHistory, LastKanaPreeditBeforeACommitIsTheReading)
{
    const struct {
        std::vector<SEvent> events;
        const char16_t *newest;  // null: nothing recorded
    } rows[] = {
        // Typed, converted, committed: the kana before the conversion.
        {{{u"か", nullptr}, {u"かんじ", nullptr}, {u"漢字", nullptr}, {nullptr, u"漢字"}}, u"かんじ"},
        // Katakana and the long-vowel mark count as a reading.
        {{{u"コーヒー", nullptr}, {nullptr, u"珈琲"}}, u"コーヒー"},
        // Latin text typed straight through has no reading.
        {{{u"abc", nullptr}, {nullptr, u"abc"}}, nullptr},
        // A commit without any composition before it.
        {{{nullptr, u"x"}}, nullptr},
    };
    for (const auto &r : rows) {
        CReadingHistory h;
        for (const SEvent &e : r.events) {
            if (e.preedit)
                h.preeditShown(QString::fromUtf16(e.preedit));
            else
                h.committed(QString::fromUtf16(e.commit));
        }
        if (!r.newest) {
            EXPECT_TRUE(h.isEmpty());
            continue;
        }
        ASSERT_EQ(h.count(), 1);
        EXPECT_EQ(h.at(0), QString::fromUtf16(r.newest));
        EXPECT_EQ(h.chosen(), -1);
    }
}

TEST(ReadingHistory, StepsOlderAndNewerStopAtTheEnds)
{
    CReadingHistory h;
    for (const char16_t *reading : {u"いち", u"に", u"さん"}) {
        h.preeditShown(QString::fromUtf16(reading));
        h.committed(QStringLiteral("x"));
    }
    const struct {
        bool older;
        bool found;
        const char16_t *reading;
    } steps[] = {
        {false, false, nullptr},  // nothing newer than "none chosen"
        {true, true, u"さん"},
        {true, true, u"に"},
        {true, true, u"いち"},
        {true, false, nullptr},  // the oldest: stays
        {false, true, u"に"},
        {false, true, u"さん"},
        {false, false, nullptr},
    };
    int n = 0;
    for (const auto &s : steps) {
        QString reading;
        EXPECT_EQ(s.older ? h.stepOlder(reading) : h.stepNewer(reading), s.found) << n;
        if (s.found) {
            EXPECT_EQ(reading, QString::fromUtf16(s.reading)) << n;
        }
        ++n;
    }
    // A new result starts again from the newest.
    h.preeditShown(QStringLiteral("よん"));
    h.committed(QStringLiteral("四"));
    EXPECT_EQ(h.chosen(), -1);
    QString reading;
    ASSERT_TRUE(h.stepOlder(reading));
    EXPECT_EQ(reading, QStringLiteral("よん"));
}

}  // namespace
