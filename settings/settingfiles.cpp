#include "settings/settingfiles.h"

#include "settings/colorrules.h"

namespace {

struct SFileSetting {
    const char *name;
    bool list;             // a comma-separated list of files (else one)
    bool programRelative;  // relative names lie in the program folder (else
                           // they are taken as the reader takes them)
};

const SFileSetting kFileSettings[] = {
    {"abbrevFile", true, true},
    {"funcArgsFile", true, true},
    {"tagHelpFile", true, true},
    {"cssHelpFile", true, true},
    {"abFile", true, true},
    {"tags", true, false},
    {"romajiSearchDic", false, false},
    // Folders: the completion lists their names, the tag jump opens files
    // in them.
    {"includePath", true, false},
    {"htdocsPath", true, false},
};

const SFileSetting *fileSetting(const QString &name)
{
    for (const SFileSetting &f : kFileSettings)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

}  // namespace

bool namesReadFiles(const QString &settingName)
{
    return fileSetting(settingName) != nullptr;
}

QStringList filesReadBySetting(const QString &settingName, const QString &value)
{
    const SFileSetting *f = fileSetting(settingName);
    if (!f)
        return {};
    QStringList out;
    for (const QString &n : f->list ? splitFieldList(value) : QStringList{value})
        if (!n.trimmed().isEmpty())
            out << (f->programRelative ? programRelativePath(n.trimmed()) : n.trimmed());
    return out;
}

QString keywordFileOfRule(const QString &ruleText)
{
    int pos = 0;
    readEscapedField(ruleText, pos);  // the colour
    const QString flags = readEscapedField(ruleText, pos);
    if (!flags.contains(u'f'))
        return QString();
    const QString target = pos < ruleText.size() ? ruleText.mid(pos).trimmed() : QString();
    return target.isEmpty() ? QString() : programRelativePath(target);
}
