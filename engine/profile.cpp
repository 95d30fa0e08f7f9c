#include "engine/profile.h"

#include "engine/profilewrites.h"
#include "engine/serialworker.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>

namespace {

// The writes of writeProfileIntAside, one at a time in their order on a
// thread of their own, each through a settings object of its own on the
// profile's file; the worker's end at exit writes what is still queued.
CSerialWorker &asideWriter()
{
    static CSerialWorker writer;
    return writer;
}

// A settings object writes its changes of itself at the event loop's next
// turn (an update request it posts to itself); while the writes are held
// the request is dropped: the release writes what it would have.
class CHeldWritesFilter : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::UpdateRequest && CProfileStore::instance().writesHeld();
    }
};

void watchWrites(QSettings &s)
{
    static CHeldWritesFilter *filter = new CHeldWritesFilter;
    if (filter->thread() == s.thread())
        s.installEventFilter(filter);
}

}  // namespace

void SProfileViewEnd::operator()(QSettings *view) const
{
    CProfileStore::instance().endView(view);
}

CProfileStore &CProfileStore::instance()
{
    static CProfileStore store;
    return store;
}

void CProfileStore::useNative(const QString &organization, const QString &application)
{
    // Deferred values belong to the store they were changed in.
    flushDeferredProfileWrites();
    waitForProfileWritesAside();
    if (m_profile)
        m_profile->sync();
    if (m_registry)
        m_registry->sync();
    m_profile = makeStore(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization, application));
    m_registry = makeStore(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization, application));
    m_iniMode = false;
    m_iniPath.clear();
}

void CProfileStore::useIni(const QString &iniPath)
{
    useNative();
    m_profile = makeStore(std::make_unique<QSettings>(iniPath, QSettings::IniFormat));
    m_iniMode = true;
    m_iniPath = iniPath;
}

void CProfileStore::useFiles(const QString &profileIni, const QString &registryIni)
{
    flushDeferredProfileWrites();
    waitForProfileWritesAside();
    if (m_profile)
        m_profile->sync();
    if (m_registry)
        m_registry->sync();
    m_profile = makeStore(std::make_unique<QSettings>(profileIni, QSettings::IniFormat));
    m_registry = makeStore(std::make_unique<QSettings>(registryIni, QSettings::IniFormat));
    m_iniMode = true;
    m_iniPath = profileIni;
}

bool CProfileStore::chooseAtStartup(const QString &programDir, bool useRegistryOption)
{
    const QString ini = QDir(programDir).filePath(QStringLiteral("zuno.ini"));
    if (!useRegistryOption && QFileInfo(ini).isFile()) {
        useIni(ini);
        return true;
    }
    useNative();
    return false;
}

QSettings &CProfileStore::profile()
{
    if (!m_profile)
        useNative();
    return *m_profile;
}

QSettings &CProfileStore::registry()
{
    if (!m_registry)
        useNative();
    return *m_registry;
}

bool CProfileStore::sync()
{
    return syncFailure().isEmpty();
}

// QSettings keeps the system's reason for a failed write to itself: a small
// file written the same way beside the store shows it (a full disk, a
// folder that cannot be written or created).
static QString writeFailureReason(const QSettings &s)
{
    const QFileInfo info(s.fileName());
    QSaveFile probe(info.absoluteDir().filePath(QStringLiteral(".zuno-write-check")));
    // Unbuffered, so that the write itself reports what the disk refused.
    const QByteArray block(4096, ' ');
    if (probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write(block) == block.size()
        && probe.commit()) {
        QFile::remove(probe.fileName());
        return s.status() == QSettings::FormatError ? QStringLiteral("形式が不正です")
                                                    : QStringLiteral("書き込みできません");
    }
    return probe.errorString();
}

QString settingsWriteFailure(const QSettings &s)
{
    if (s.status() == QSettings::NoError && s.isWritable())
        return {};
    return QDir::toNativeSeparators(s.fileName()) + QStringLiteral(": ") + writeFailureReason(s);
}

QString settingsNotSavedMessage(const QString &failure)
{
    return QStringLiteral("設定を保存できませんでした。\n") + failure;
}

QString CProfileStore::syncFailure()
{
    if (m_holds > 0)
        return {};
    flushDeferredProfileWrites();
    waitForProfileWritesAside();
    QString failure;
    for (QSettings *s : {m_profile.get(), m_registry.get()}) {
        if (!s)
            continue;
        s->sync();
        if (failure.isEmpty())
            failure = settingsWriteFailure(*s);
    }
    return failure;
}

std::unique_ptr<QSettings> CProfileStore::makeStore(std::unique_ptr<QSettings> s)
{
    watchWrites(*s);
    return s;
}

ProfileView CProfileStore::viewOf(const QSettings &store)
{
    // A settings object writes the file's unsaved changes as it is made:
    // while held, a view made when the hold was taken is lent instead.
    if (m_holds > 0)
        for (SHeldView &v : m_heldViews)
            if (!v.lent && v.view->fileName() == store.fileName() && v.view->format() == store.format()) {
                v.lent = true;
                return ProfileView(v.view.get());
            }
    ProfileView view(new QSettings(store.fileName(), store.format()));
    watchWrites(*view);
    return view;
}

void CProfileStore::syncView(QSettings &view)
{
    if (m_holds == 0)
        view.sync();
}

void CProfileStore::endView(QSettings *view)
{
    for (SHeldView &v : m_heldViews)
        if (v.view.get() == view) {
            // Back to its root for the next borrower (a group left open
            // keeps it from being lent again).
            for (int i = 0; i < 16 && !view->group().isEmpty(); ++i)
                view->endGroup();
            v.lent = !view->group().isEmpty();
            return;
        }
    // A view that goes writes its changes: while held it waits for the
    // release, which writes them (the views share the file's contents).
    if (m_holds > 0)
        m_keptViews.emplace_back(view);
    else
        delete view;
}

void CProfileStore::holdWrites()
{
    if (m_holds++ > 0)
        return;
    // Views to lend while held, made now that nothing waits to be written:
    // a view and one inside it (a type read and saved while it is read)
    // for each store.
    for (QSettings *store : {&profile(), &registry()})
        for (int i = 0; i < 2; ++i) {
            auto view = std::make_unique<QSettings>(store->fileName(), store->format());
            watchWrites(*view);
            m_heldViews.push_back({std::move(view), false});
        }
}

void CProfileStore::releaseWrites()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    syncFailure();
    // Their changes were written with the stores': they go without a write.
    m_keptViews.clear();
    // One still lent goes when its borrower ends it.
    for (SHeldView &v : m_heldViews)
        if (v.lent)
            (void)v.view.release();
    m_heldViews.clear();
}

// ---- Profile values ----

namespace {

QString keyOf(const QString &section, const QString &entry)
{
    return section.isEmpty() ? entry : section + QLatin1Char('/') + entry;
}

bool storeOk(QSettings &s)
{
    return s.status() == QSettings::NoError && s.isWritable();
}

// Integer from a stored value: numbers as they are, texts by their leading
// (optionally signed) decimal number.
bool leadingInt(const QVariant &v, qint64 &out)
{
    if (!v.isValid())
        return false;
    const int type = v.typeId();
    if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
        || type == QMetaType::ULongLong) {
        out = v.toLongLong();
        return true;
    }
    if (type == QMetaType::QByteArray)
        return false;
    const QString s = v.toString().trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        neg = s[i++] == QLatin1Char('-');
    const qsizetype digitsStart = i;
    qint64 value = 0;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 0x80 && value < (qint64(1) << 40))
        value = value * 10 + (s[i++].unicode() - '0');
    if (i == digitsStart)
        return false;
    out = neg ? -value : value;
    return true;
}

}  // namespace

int getProfileInt(const QString &section, const QString &entry, int fallback)
{
    qint64 v;
    return leadingInt(CProfileStore::instance().profile().value(keyOf(section, entry)), v) ? int(v) : fallback;
}

QString getProfileString(const QString &section, const QString &entry, const QString &fallback)
{
    const QVariant v = CProfileStore::instance().profile().value(keyOf(section, entry));
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
        return fallback;
    return v.toString();
}

bool getProfileBinary(const QString &section, const QString &entry, QByteArray &out)
{
    const QVariant v = CProfileStore::instance().profile().value(keyOf(section, entry));
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return false;
    out = v.toByteArray();
    return true;
}

bool writeProfileInt(const QString &section, const QString &entry, int value)
{
    // After a write aside of the same entry, never before it.
    waitForProfileWritesAside();
    QSettings &s = CProfileStore::instance().profile();
    s.setValue(keyOf(section, entry), value);
    return storeOk(s);
}

void writeProfileIntAside(const QString &section, const QString &entry, int value)
{
    // While the writes are held nothing is written to the disk: the value
    // goes in with the others at the release (a write of the file now cost
    // the start milliseconds, and a writeProfileInt after it waited for it).
    if (CProfileStore::instance().writesHeld()) {
        CProfileStore::instance().profile().setValue(keyOf(section, entry), value);
        return;
    }
    const QSettings &s = CProfileStore::instance().profile();
    asideWriter().post([file = s.fileName(), format = s.format(), key = keyOf(section, entry), value] {
        QSettings written(file, format);
        written.setValue(key, value);
        written.sync();
    });
}

void waitForProfileWritesAside()
{
    asideWriter().waitIdle();
}

bool writeProfileString(const QString &section, const QString &entry, const QString &value)
{
    QSettings &s = CProfileStore::instance().profile();
    s.setValue(keyOf(section, entry), value);
    return storeOk(s);
}

bool writeProfileBinary(const QString &section, const QString &entry, const QByteArray &value)
{
    QSettings &s = CProfileStore::instance().profile();
    s.setValue(keyOf(section, entry), value);
    return storeOk(s);
}

void removeProfileEntry(const QString &section, const QString &entry)
{
    CProfileStore::instance().profile().remove(keyOf(section, entry));
}

// ---- Registry ----

QString regKeyPath(const QString &pathIn)
{
    QString p = pathIn;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString prefix = QStringLiteral("Software/Kelto/zuno4");
    if (p.compare(prefix, Qt::CaseInsensitive) == 0)
        return QString();
    if (p.startsWith(prefix + QLatin1Char('/'), Qt::CaseInsensitive))
        p = p.mid(prefix.size() + 1);
    return p;
}

bool regKeyExists(const QString &path)
{
    const QString p = regKeyPath(path);
    if (p.isEmpty())
        return true;
    QSettings &s = CProfileStore::instance().registry();
    s.beginGroup(p);
    const bool exists = !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
    s.endGroup();
    return exists;
}

bool regOpenKey(const QString &path, CRegKey &key, bool create)
{
    const QString p = regKeyPath(path);
    if (p.isEmpty())
        return false;
    if (!create && !regKeyExists(p))
        return false;
    key.path = p;
    return true;
}

void regDeleteKey(const QString &path)
{
    const QString p = regKeyPath(path);
    if (!p.isEmpty())
        CProfileStore::instance().registry().remove(p);
}

// Deletes the key parent/name with every key below it, deepest first; false
// when the key is missing or the store could not drop it.
bool deleteRegistryTree(const QString &parent, const QString &name)
{
    if (name.isEmpty())
        return false;
    const QString key = parent.isEmpty() ? name : parent + u'/' + name;
    if (!regKeyExists(key))
        return false;
    QSettings &reg = CProfileStore::instance().registry();
    reg.beginGroup(key);
    const QStringList subkeys = reg.childGroups();
    reg.endGroup();
    for (const QString &sub : subkeys)
        if (!deleteRegistryTree(key, sub))
            return false;
    reg.remove(key);
    reg.sync();
    return reg.status() == QSettings::NoError && !regKeyExists(key);
}

namespace {
QVariant regValue(const CRegKey &key, const QString &name)
{
    if (!key.isOpen() || name.isEmpty())
        return QVariant();
    return CProfileStore::instance().registry().value(key.path + QLatin1Char('/') + name);
}
bool regSet(const CRegKey &key, const QString &name, const QVariant &v)
{
    if (!key.isOpen() || name.isEmpty())
        return false;
    QSettings &s = CProfileStore::instance().registry();
    s.setValue(key.path + QLatin1Char('/') + name, v);
    return storeOk(s);
}
}  // namespace

bool regReadString(const CRegKey &key, const QString &name, QString &out)
{
    const QVariant v = regValue(key, name);
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray || !v.canConvert<QString>())
        return false;
    QString s = v.toString();
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0)
        s.truncate(nul);
    out = s;
    return true;
}

bool regReadBinary(const CRegKey &key, const QString &name, QByteArray &out)
{
    const QVariant v = regValue(key, name);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return false;
    out = v.toByteArray();
    return true;
}

bool regReadDword(const CRegKey &key, const QString &name, quint32 &out)
{
    const QVariant v = regValue(key, name);
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
        return false;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok || n < -qint64(0x80000000LL) || n > qint64(0xFFFFFFFFLL))
        return false;
    out = quint32(n);
    return true;
}

bool regWriteString(const CRegKey &key, const QString &name, const QString &text)
{
    return regSet(key, name, text);
}
bool regWriteBinary(const CRegKey &key, const QString &name, const QByteArray &data)
{
    return regSet(key, name, QVariant(data));
}
bool regWriteDword(const CRegKey &key, const QString &name, quint32 value)
{
    return regSet(key, name, value);
}
