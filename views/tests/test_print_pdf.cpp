// Printed sheets written as PDF files without windows and read back with
// poppler's tools: the page count equals the job's, the text of every page
// equals a reviewed golden text, the Japanese face is embedded, and
// the pages of the table and ruled-line fixtures look like reviewed golden
// images. ZN_UPDATE_GOLDEN=1 writes the goldens instead of comparing.

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/ui/znviewprint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

int argc = 1;
char arg0[] = "views_test_print_pdf";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

QString goldenDir()
{
    return QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/print/");
}

bool updateGolden()
{
    return qEnvironmentVariableIntValue("ZN_UPDATE_GOLDEN") == 1;
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : out.split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Trailing blanks of every line dropped.
QString normalised(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
    }
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n') + u'\n';
}

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Fraction of pixels that differ by more than a small amount.
double imageDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            if (std::abs(qGray(p[c]) - qGray(q[c])) > 64)
                ++differing;
    }
    return double(differing) / (double(x.width()) * x.height());
}

QString lines(int count, const QString &prefix)
{
    QString s;
    for (int i = 1; i <= count; ++i)
        s += prefix.arg(i) + u'\n';
    return s;
}

struct SPdfFixture {
    const char *name;
    const char *type;
    QString text;
    std::function<void(CTypeSettings &)> setUp;
    int pages;
    bool image;       // compare a golden image of page 1
    QString partner;  // text of a comparison partner
};

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        if (!havePoppler())
            GTEST_SKIP() << "poppler-utils not installed";
        qputenv("TZ", "UTC");
        tzset();
        ASSERT_TRUE(m_dir.isValid());
    }

    void check(const SPdfFixture &f)
    {
        SCOPED_TRACE(f.name);
        CGlobalSettings globals;
        CTypeSettings ts(QString::fromLatin1(f.type), &globals);
        ts.setBuiltinDefaults();
        if (f.setUp)
            f.setUp(ts);
        CEditEngine engine(&ts);
        engine.appendMultiline(f.text);
        std::unique_ptr<CEditEngine> partner;
        CZnViewPrint print(&engine);
        if (!f.partner.isEmpty()) {
            partner = std::make_unique<CEditEngine>(&ts);
            partner->appendMultiline(f.partner);
            print.partnerEngine = partner.get();
        }
        print.doc.title = QString::fromLatin1(f.name) + QStringLiteral(".txt");
        print.doc.path = QStringLiteral("/home/user/印刷/") + print.doc.title;
        print.doc.hasFileTime = true;
        print.doc.fileTime = 978393598;     // 2001/01/01 23:59:58
        print.fixedPrintTime = 1714986487;  // 2024/05/06 09:08:07
        const QString pdf = m_dir.filePath(QString::fromLatin1(f.name) + QStringLiteral(".pdf"));
        QString message;
        ASSERT_TRUE(print.printToPdf(pdf, &message)) << message.toStdString();
        ASSERT_EQ(pdfPages(pdf), f.pages);

        const QString text =
            normalised(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        const QString golden = goldenDir() + QString::fromLatin1(f.name) + QStringLiteral(".txt");
        if (updateGolden())
            writeFile(golden, text);
        else
            EXPECT_EQ(text.toStdString(), normalised(readFile(golden)).toStdString());

        if (f.image) {
            const QString prefix = m_dir.filePath(QString::fromLatin1(f.name));
            run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"),
                 QStringLiteral("40"),
                 QStringLiteral("-f"),
                 QStringLiteral("1"),
                 QStringLiteral("-l"),
                 QStringLiteral("1"),
                 QStringLiteral("-png"),
                 QStringLiteral("-singlefile"),
                 pdf,
                 prefix});
            const QImage page(prefix + QStringLiteral(".png"));
            ASSERT_FALSE(page.isNull());
            const QString goldenImage = goldenDir() + QString::fromLatin1(f.name) + QStringLiteral(".png");
            if (updateGolden())
                page.save(goldenImage);
            else
                EXPECT_LT(imageDifference(page, QImage(goldenImage)), 0.002);
        }
        m_lastPdf = pdf;
        // ZN_PRINT_PDF_DIR=folder keeps the PDF files for a look.
        const QString keep = qEnvironmentVariable("ZN_PRINT_PDF_DIR");
        if (!keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QFileInfo(pdf).fileName()));
    }

    QTemporaryDir m_dir;
    QString m_lastPdf;
};

TEST_F(PrintPdf, AsciiTextOverTwoSheets)
{
    check({"ascii",
           "TEXT",
           lines(70, QStringLiteral("line %1: the quick brown fox jumps over the lazy dog")),
           nullptr,
           2,
           false,
           {}});
}

TEST_F(PrintPdf, JapaneseTextEmbedsTheJapaneseFace)
{
    const QString text = QStringLiteral("// 日本語のコメント：印刷のテスト\n"
                                        "int main()\n{\n"
                                        "\tconst char *s = \"漢字とかな\";\t// 全角　空白\n"
                                        "\treturn 0;\n}\n");
    check({"japanese", "CPP", text, nullptr, 1, false, {}});
    const QString fonts = run(QStringLiteral("pdffonts"), {m_lastPdf});
    bool embedded = false;
    for (const QString &line : fonts.split(u'\n'))
        if (line.contains(QLatin1String("CJK")) && line.contains(QLatin1String(" yes ")))
            embedded = true;
    EXPECT_TRUE(embedded) << fonts.toStdString();
}

// The non-blank lines of a PDF's text layer, trimmed.
QStringList pdfLines(const QString &pdf)
{
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\\n\\f]")))) {
        const QString l = line.trimmed();
        if (!l.isEmpty())
            lines.push_back(l);
    }
    return lines;
}

// Prints a text without line numbers, header, footer or joined ruled lines
// and reads its text layer back.
QStringList printedLines(const QString &text, const QString &pdf, bool englishFace = true,
                         const QString &englishFamily = QString())
{
    CGlobalSettings globals;
    CTypeSettings ts(QStringLiteral("TEXT"), &globals);
    ts.setBuiltinDefaults();
    ts.bools[TB::printLineNumber] = false;
    ts.bools[TB::printConnectKeisen] = false;  // box-drawing characters stay text
    ts.bools[TB::printUseANSIFont] = englishFace;
    if (!englishFamily.isEmpty())
        ts.strings[TS::printEFontFace] = englishFamily;
    ts.strings[TS::printHeader].clear();
    ts.strings[TS::printFooter].clear();
    CEditEngine engine(&ts);
    engine.appendMultiline(text);
    CZnViewPrint print(&engine);
    QString message;
    if (!print.printToPdf(pdf, &message)) {
        ADD_FAILURE() << message.toStdString();
        return {};
    }
    // ZN_PRINT_PDF_DIR=folder keeps the PDF files for a look.
    const QString keep = qEnvironmentVariable("ZN_PRINT_PDF_DIR");
    if (!keep.isEmpty())
        QFile::copy(pdf, QDir(keep).filePath(QFileInfo(pdf).fileName()));
    return pdfLines(pdf);
}

// A Japanese text read back from the PDF's text layer: every line of the
// corpus (prose, code, each kanji that a Kangxi radical, a radicals-
// supplement form or a compatibility ideograph shares its glyph with, those
// forms themselves, kana, full-width and half-width forms, symbols, Greek and
// Cyrillic, ASCII, and every double-byte character of Shift_JIS in the BMP)
// comes back as it stands, without normalisation. An ideographic space is
// left blank on the sheet, so it reads back as a blank.
TEST_F(PrintPdf, JapaneseCorpusReadsBackAsItsText)
{
    const QString corpus = readFile(QStringLiteral(ZN_SOURCE_DIR "/views/tests/data/print_corpus_ja.txt"));
    ASSERT_FALSE(corpus.isEmpty());
    QStringList want = corpus.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : want)
        line = line.replace(QChar(0x3000), u' ').trimmed();
    // ASCII in the English face, everything in the Japanese one, and ASCII
    // in the Japanese face set as the English one too (a smaller size on the
    // same cells: the face has two sets of copies).
    struct SVariant {
        const char *pdf;
        bool englishFace;
        QString englishFamily;
    };
    for (const SVariant &v : {SVariant{"corpus.pdf", true, {}},
                              SVariant{"corpus-j.pdf", false, {}},
                              SVariant{"corpus-jj.pdf", true, printJapaneseFamily(QString())}}) {
        SCOPED_TRACE(v.pdf);
        const QStringList got =
            printedLines(corpus, m_dir.filePath(QString::fromLatin1(v.pdf)), v.englishFace, v.englishFamily);
        int same = 0;
        for (qsizetype i = 0; i < want.size() && i < got.size(); ++i) {
            if (got[i] == want[i])
                ++same;
            else
                ADD_FAILURE() << "line " << i + 1 << "\n want " << want[i].toStdString() << "\n  got "
                              << got[i].toStdString();
        }
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(same, want.size());
    }
}

// The copies of the faces are in the font database only while a print job
// lives: no font list offers them afterwards, and the next job finds them.
TEST_F(PrintPdf, FaceCopiesLeaveTheFontListWithTheLastJob)
{
    auto copies = [] {
        QStringList found;
        for (const QString &family : QFontDatabase::families())
            if (family.contains(QLatin1String(" Print")))
                found.push_back(family);
        return found;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(copies().join(u','), QString());
        EXPECT_EQ(printedLines(QStringLiteral("山と日\n"), m_dir.filePath(QStringLiteral("copies.pdf"))),
                  QStringList{QStringLiteral("山と日")});
        EXPECT_EQ(copies().join(u','), QString());
    }
}

// The PDF writer maps glyphs back to BMP characters only, so a character
// beyond the BMP (drawn through the text layout with the face's fallbacks)
// has no text; the characters beside it in the same run still read back.
TEST_F(PrintPdf, CharactersBesideOnesBeyondTheBmpReadBack)
{
    const QStringList got =
        printedLines(QStringLiteral("𠮷野家の山と日本一の𩸽定食\n"), m_dir.filePath(QStringLiteral("beyond.pdf")));
    ASSERT_EQ(got.size(), 1);
    QString text = got.front();
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_EQ(text.toStdString(), "野家の山と日本一の定食");
}

TEST_F(PrintPdf, TwoColumnsAndAWrappedLine)
{
    const QString text = lines(125, QStringLiteral("row %1")) + QString(100, u'w') + u'\n';
    check({"twocolumns", "TEXT", text, [](CTypeSettings &ts) { ts.bools[TB::print2Column] = true; }, 2, false, {}});
}

TEST_F(PrintPdf, HeaderAndFooterTokens)
{
    check({"tokens",
           "TEXT",
           lines(3, QStringLiteral("本文 %1")),
           [](CTypeSettings &ts) {
               ts.strings[TS::printHeader] = QStringLiteral("&l&f&c&p/&P&r&D &t");
               ts.strings[TS::printFooter] = QStringLiteral("&F (&u &v)&r&&end");
           },
           1,
           false,
           {}});
}

TEST_F(PrintPdf, FormFeedsStartNewSheets)
{
    const QString ff(QChar(0x0C));
    check({"formfeed",
           "TEXT",
           QStringLiteral("first sheet\n") + ff + QStringLiteral("\nsecond sheet\n") + ff
               + QStringLiteral("third sheet opens with the feed\nstill third\n"),
           nullptr,
           3,
           false,
           {}});
}

TEST_F(PrintPdf, CsvTable)
{
    check({"csv",
           "CSV",
           QStringLiteral("#品名,数量,単価\nりんご,12,150\nみかん,1200,30\n\"梨, 大\",3,420\nぶどう,45,1980\n"
                          "\"柿 \"\"次郎\"\"\",7,'1,5'\n続き\\,8,9\n\n後書き\n"),
           [](CTypeSettings &ts) {
               ts.bools[TB::ViewCSVMode] = true;
               ts.bools[TB::drawCSVTableBorderTop] = true;
               ts.bools[TB::drawCSVTableBorderLeft] = true;
               ts.strings[TS::CSVHeaderStartChar] = QStringLiteral("#");
           },
           1,
           true,
           {}});
}

TEST_F(PrintPdf, RuledLinesJoin)
{
    check({"ruled",
           "TEXT",
           QStringLiteral("┌─┬──┐\n│表│罫線│\n├─┼──┤\n│線│　　│\n└─┴──┘\n←──  ──→\n↑\n│\n━━━━\n┏━┓\n┗━┛\n"),
           nullptr,
           1,
           true,
           {}});
}

TEST_F(PrintPdf, ComparisonPrintsBothDocuments)
{
    check({"comparison",
           "TEXT",
           QStringLiteral("alpha\nbeta\ngamma\ndelta\n"),
           nullptr,
           1,
           false,
           QStringLiteral("alpha\nBETA\nbeta2\ngamma\ndelta\n")});
}

}  // namespace
