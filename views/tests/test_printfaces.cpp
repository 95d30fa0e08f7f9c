// The faces printed glyphs are drawn from, read back by FreeType through
// QRawFont: in every face a glyph is named by one BMP character only, each
// character is drawn with the glyph its own face gives it, the outlines are
// the face's, and a glyph narrower than its cells gets their advance. Also
// the character map's writer against its reader and the ranks of a small
// map.

#include "engine/charwidth.h"
#include "views/printfaceset.h"
#include "views/ui/printfaces.h"
#include "views/ui/znviewprint.h"

#include <QApplication>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

int argc = 1;
char arg0[] = "views_test_printfaces";
char *argv[] = {arg0, nullptr};

void app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    (void)a;
}

TEST(PrintFaceSet, BmpCmapReadsBackAsWritten)
{
    const std::vector<std::vector<SCmapEntry>> cases = {
        {},
        {{0x41, 3}},
        {{0x41, 3}, {0x42, 4}, {0x43, 5}, {0x45, 9}},          // a run and a lone one
        {{0x2F00, 0x10}, {0x2F2D, 0x22}, {0xF900, 0xFFF0}},    // deltas that wrap
        {{0x20, 1}, {0xFFFE, 2}, {0x10000, 3}, {0x2F800, 4}},  // beyond the BMP left out
    };
    for (const auto &entries : cases) {
        std::vector<SCmapEntry> bmp;
        for (const SCmapEntry &e : entries)
            if (e.code < 0xFFFF)
                bmp.push_back(e);
        EXPECT_EQ(readUnicodeCmap(writeBmpCmap(entries)), bmp) << entries.size();
    }
}

TEST(PrintFaceSet, RanksHoldTheSharersOfAGlyphInCodePointOrder)
{
    // 一 with the Kangxi radical and the stroke that share its glyph, 山 with
    // its radical, A alone, and a sharer beyond the BMP that no rank takes.
    const std::vector<SCmapEntry> map = {
        {0x41, 1}, {0x2F00, 7}, {0x2F2D, 5}, {0x31D0, 7}, {0x4E00, 7}, {0x5C71, 5}, {0x20000, 7}};
    const std::vector<std::vector<SCmapEntry>> want = {
        {{0x2F00, 7}, {0x2F2D, 5}},
        {{0x31D0, 7}, {0x5C71, 5}},
        {{0x4E00, 7}},
    };
    EXPECT_EQ(sharedGlyphRanks(map), want);
}

class PrintFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        const QString family = printJapaneseFamily(QString());
        if (!family.contains(QLatin1String("CJK")))
            GTEST_SKIP() << "no CJK face installed";
        m_font = QFont(family);
        m_font.setPixelSize(200);
        m_font.setStyleHint(QFont::Monospace);
        m_font.setHintingPreference(QFont::PreferNoHinting);
    }
    QFont m_font;
};

TEST_F(PrintFaces, EachGlyphIsNamedByOneCharacterOfItsFace)
{
    for (int weight : {400, 700}) {
        SCOPED_TRACE(weight);
        QFont font(m_font);
        font.setWeight(QFont::Weight(weight));
        CPrintFaces faces(font, font.pixelSize() / 2.0);
        ASSERT_TRUE(faces.isValid());
        const QRawFont &face = faces.face();
        // Which characters each face draws, and with which glyph.
        std::map<QString, std::map<quint32, char16_t>> drawn;
        std::map<QString, QRawFont> byFamily;
        int fromCopies = 0;
        for (char32_t c = 1; c < 0x10000; ++c) {
            const char16_t u = char16_t(c);
            if (QChar::isSurrogate(u))
                continue;
            const QChar ch(u);
            quint32 g = 0;
            int n = 1;
            if (!face.glyphIndexesForChars(&ch, 1, &g, &n) || g == 0)
                continue;
            const QRawFont &from = faces.faceFor(u);
            quint32 there = 0;
            n = 1;
            ASSERT_TRUE(from.glyphIndexesForChars(&ch, 1, &there, &n));
            ASSERT_EQ(there, g) << std::hex << unsigned(c);
            const auto [at, fresh] = drawn[from.familyName()].insert({g, u});
            ASSERT_TRUE(fresh) << std::hex << unsigned(c) << " and " << unsigned(at->second) << " share glyph " << g
                               << " in " << from.familyName().toStdString();
            byFamily[from.familyName()] = from;
            fromCopies += from.familyName() != face.familyName();
        }
        EXPECT_GT(fromCopies, 214) << "the kanji of the Kangxi radicals at least";
        // A copy maps no other character than those it draws (Qt gives a tab
        // and a no-break space the space's glyph where the face has none of
        // its own: blanks are never drawn).
        for (const auto &[family, raw] : byFamily) {
            if (family == face.familyName())
                continue;
            std::set<quint32> glyphs;
            for (char32_t c = 1; c < 0x10000; ++c) {
                const QChar ch{char16_t(c)};
                quint32 g = 0;
                int n = 1;
                if (c == 0x09 || c == 0xA0)
                    continue;
                if (!QChar::isSurrogate(char16_t(c)) && raw.glyphIndexesForChars(&ch, 1, &g, &n) && g) {
                    EXPECT_TRUE(glyphs.insert(g).second) << family.toStdString() << std::hex << " " << unsigned(c);
                    EXPECT_EQ(drawn[family].count(g), 1u) << std::hex << unsigned(c);
                }
            }
        }
    }
}

TEST_F(PrintFaces, CopiesKeepTheOutlinesAndFitNarrowGlyphsToTheirCells)
{
    CPrintFaces faces(m_font, m_font.pixelSize() / 2.0);
    ASSERT_TRUE(faces.isValid());
    const QRawFont &face = faces.face();
    // 山 shares its glyph with a radical; Α, ‘ and ° are narrower than the
    // two cells they take; あ is drawn from the face itself.
    struct SCase {
        char16_t u;
        bool copied;
    };
    for (const SCase &c : {SCase{u'山', true}, SCase{u'Α', true}, SCase{u'‘', true}, SCase{u'°', true},
                           SCase{u'あ', false}}) {
        SCOPED_TRACE(int(c.u));
        const QRawFont &from = faces.faceFor(c.u);
        EXPECT_EQ(from.familyName() != face.familyName(), c.copied) << from.familyName().toStdString();
        const QChar ch(c.u);
        quint32 g = 0;
        int n = 1;
        ASSERT_TRUE(face.glyphIndexesForChars(&ch, 1, &g, &n));
        EXPECT_EQ(from.pathForGlyph(g), face.pathForGlyph(g));
        const QPointF advance = from.advancesForGlyphIndexes(QList<quint32>{g}).value(0);
        const double cells = getCharWidth(c.u) * from.pixelSize() / 2;
        EXPECT_GE(advance.x(), cells - 0.01);
        if (c.copied && c.u != u'山') {
            EXPECT_LT(face.advancesForGlyphIndexes(QList<quint32>{g}).value(0).x(), cells - 1);
        }
    }
}

// One face on two cells (as the Japanese face and, smaller, as the English
// one): each has copies of its own, whose advances fit its own cells.
TEST_F(PrintFaces, OneFaceOnTwoCellsHasTwoSetsOfCopies)
{
    const double cells[] = {m_font.pixelSize() / 2.0, m_font.pixelSize() / 1.8};
    // The second round finds both sets made (a later print job).
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(round * 10 + int(k));
            CPrintFaces faces(m_font, cells[k]);
            for (char16_t u : {u'Α', u'‘', u'°'}) {
                const QChar ch(u);
                quint32 g = 0;
                int n = 1;
                ASSERT_TRUE(faces.face().glyphIndexesForChars(&ch, 1, &g, &n));
                const QRawFont &from = faces.faceFor(u);
                EXPECT_NEAR(from.advancesForGlyphIndexes(QList<quint32>{g}).value(0).x(),
                            getCharWidth(u) * cells[k],
                            0.5)
                    << int(u);
            }
        }
    }
}

// The English face: a glyph that a character of two cells shares with an
// ASCII one (the hyphen with the soft hyphen) keeps its own advance in the
// copy that draws the ASCII character, which takes one cell.
TEST_F(PrintFaces, AsciiKeepsItsAdvancesInTheEnglishFace)
{
    QFont font(printEnglishFamily(QStringLiteral("Courier New")));
    font.setPixelSize(180);  // 0.9 of two cells of 100
    font.setHintingPreference(QFont::PreferNoHinting);
    CPrintFaces faces(font, 100);
    ASSERT_TRUE(faces.isValid());
    for (char16_t u = 0x21; u < 0x7F; ++u) {
        const QChar ch(u);
        quint32 g = 0;
        int n = 1;
        ASSERT_TRUE(faces.face().glyphIndexesForChars(&ch, 1, &g, &n));
        const QRawFont &from = faces.faceFor(u);
        const double own = faces.face().advancesForGlyphIndexes(QList<quint32>{g}).value(0).x();
        const double drawn = from.advancesForGlyphIndexes(QList<quint32>{g}).value(0).x();
        EXPECT_NEAR(drawn, std::max(own, 100.0), 0.5) << char(u) << " from " << from.familyName().toStdString();
    }
}

}  // namespace
