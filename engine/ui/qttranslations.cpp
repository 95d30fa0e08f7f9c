#include "engine/ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace {

// Texts of Qt's file dialog that the installed catalogue leaves in English
// (it translates the older context names of these strings only).
class CQtGapTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        static const struct {
            const char *context, *source;
            const char16_t *text;
        } kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", u"フォルダー"},
            {"QAbstractFileIconProvider", "File Folder", u"ファイル フォルダー"},
            {"QAbstractFileIconProvider", "Drive", u"ドライブ"},
            {"QAbstractFileIconProvider", "File", u"ファイル"},
            {"QAbstractFileIconProvider", "%1 File", u"%1 ファイル"},
        };
        for (const auto &t : kTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf16(t.text);
        return QString();
    }
};

}  // namespace

CJapaneseQtLocale::CJapaneseQtLocale() : m_had(qEnvironmentVariableIsSet("LC_ALL")), m_saved(qgetenv("LC_ALL"))
{
    qputenv("LC_ALL", "ja_JP.UTF-8");
}

void CJapaneseQtLocale::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    (void)QLocale::system();  // read now, while the environment says Japanese
    if (m_had)
        qputenv("LC_ALL", m_saved);
    else
        qunsetenv("LC_ALL");
    // The C library's locale as the user's environment has it (the
    // application object set it from the one above).
    std::setlocale(LC_ALL, "");
}

bool installQtJapaneseTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Japanese, QLocale::Japan),
                 QStringLiteral("qtbase"),
                 QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    QCoreApplication::installTranslator(new CQtGapTranslator(QCoreApplication::instance()));
    installed = t;
    return true;
}
