// Documents' file types from the type-settings manager.
#include "document/doctypes.h"

#include "document/docenv.h"
#include "settings/typesettingsmgr.h"

#include <QStringList>

#include <memory>

namespace {

// Adapter that passes lookups on to the manager, which it points to but does not own.
class CManagerTypes final : public IDocTypeProvider {
public:
    explicit CManagerTypes(CTypeSettingsMgr *mgr) : m_mgr(mgr) {}
    CTypeSettings *typeByName(const QString &name) override
    {
        return m_mgr->typeSettings(name.isEmpty() ? QStringLiteral("Default") : name);
    }
    CTypeSettings *typeForExt(const QString &ext) override
    {
        // A path without extension is looked up as ".".
        return m_mgr->typeSettingsForExt(ext.isNull() ? QStringLiteral("") : ext);
    }
    QString typeNameOfExt(const QString &ext) override
    {
        QString type;
        return m_mgr->typeOfExt(ext.isEmpty() ? QStringLiteral(".") : ext, type) ? type : QString();
    }
    bool typeDefined(const QString &name) override { return m_mgr->isTypeDefined(name); }

private:
    CTypeSettingsMgr *m_mgr;
};

std::unique_ptr<CManagerTypes> g_managerTypes;

}  // namespace

void takeDocumentTypesFrom(CTypeSettingsMgr *mgr)
{
    // The new provider is installed before the assignment destroys the previous one, so the
    // installed pointer does not refer to a deleted object in between.
    auto next = std::make_unique<CManagerTypes>(mgr);
    setDocTypeProvider(next.get());
    g_managerTypes = std::move(next);
}

QString qtFilterOf(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    // Names and patterns alternate. "Text(*.txt)|*.txt;*.log||" splits into two filled parts and
    // two empty ones; the empty name ends the loop, and the result is "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString pats = parts[i + 1];
        pats.replace(u';', u' ');
        if (pats == QLatin1String("*.*"))
            pats = QStringLiteral("*");
        QString name = parts[i];
        // A pattern already written in the name is cut, since the patterns are added in
        // parentheses below. A parenthesis in first place stays, so the name never becomes empty.
        const qsizetype paren = name.indexOf(u'(');
        if (paren > 0)
            name = name.left(paren);
        out << QStringLiteral("%1 (%2)").arg(name, pats);
    }
    return out.join(QStringLiteral(";;"));
}
