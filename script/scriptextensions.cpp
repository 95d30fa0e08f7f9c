/*
 * Loads script extension libraries, keeps them in an ordered list and lets scripts call their
 * functions. A load collects paths, filters and resolves each library, and stores an entry only
 * once its exports and function table are in hand. The broadcasts and the stop query then walk
 * that list in load order. A script call takes two steps: a lookup by name yields a list index and
 * an address, and the call marshals arguments into C records, runs the function and gathers what
 * it changed. A later load can replace the list, so an index and address hold only until then.
 */
#include "script/scriptextensions.h"

#include "script/extzns.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstring>

SExtDllEntry::SExtDllEntry() = default;
SExtDllEntry::~SExtDllEntry()
{
    // QLibrary's own destructor does not unload, so it is done here. The pointer is null after a
    // failed load.
    if (module)
        module->unload();
}

CScriptExtensionLoader::CScriptExtensionLoader() = default;
// Destroying the entries unloads their libraries; no end or exit callback is sent from here.
CScriptExtensionLoader::~CScriptExtensionLoader() = default;

// A path that does not exist gives false, so a missing file passes this test and is caught by the
// loader's isFile() check. Mode 0775 gives true through its group bit, 0755 gives false.
bool writableByOthers(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

int CScriptExtensionLoader::loadExtensionDlls(const QString &folder, const QStringList &extras, bool verbose,
                                              const std::function<void(const QString &)> &output)
{
    auto write = [&](const QString &text) {
        // Calling an empty std::function would throw.
        if (output)
            output(text);
    };
    const QDir dir(folder);
    QStringList candidates;
    if (dir.exists())
        for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
            candidates.append(f.absoluteFilePath());
    for (const QString &extra : extras) {
        // Made absolute and cleaned so that an extra already found in the folder compares equal
        // and is loaded once.
        const QString path = QDir::cleanPath(QFileInfo(extra).absoluteFilePath());
        if (!extra.isEmpty() && !candidates.contains(path))
            candidates.append(path);
    }
    // Returning before the clear keeps the libraries of an earlier load when nothing is found.
    if (candidates.isEmpty())
        return count();
    m_entries.clear();
    for (const QString &path : candidates) {
        if (verbose)
            write(path + u'\n');
        const QString own = QFileInfo(path).absolutePath();
        // Tested before load(), because loading already runs the library's initialisers. For
        // /a/b/c/x.so the file, /a/b/c and /a/b are tested.
        if (writableByOthers(path) || writableByOthers(own) || writableByOthers(QFileInfo(own).absolutePath())) {
            write(QStringLiteral("  *** ERROR writable by others '") + path + QStringLiteral("'\n"));
            continue;
        }
        auto entry = std::make_unique<SExtDllEntry>();
        entry->path = path;
        entry->module = std::make_unique<QLibrary>(path);
        // isFile() comes first because QLibrary may otherwise try variants of the name with a
        // platform prefix or suffix.
        if (!QFileInfo(path).isFile() || !entry->module->load()) {
            write(QStringLiteral("  *** エラー: 拡張ライブラリを読み込めませんでした '") + path
                  + QStringLiteral("'\n"));
            // Keeps the entry's destructor from unloading a library that was never loaded.
            entry->module.reset();
            continue;
        }
        QLibrary &lib = *entry->module;
        QFunctionPointer functionsInfo = nullptr;
        QFunctionPointer slots[7] = {};
        // The order is tied to the casts below, which pick each slot by its index.
        const char *names[7] = {"extzns_init",
                                "extzns_end",
                                "extzns_canStop",
                                "extzns_onStop",
                                "extzns_onContinued",
                                "extzns_onExit",
                                "extzns_getFunctionsInfo"};
        bool complete = true;
        for (int i = 0; i < 7; ++i) {
            slots[i] = lib.resolve(names[i]);
            if (!slots[i]) {
                write(QStringLiteral("  *** ERROR no %1() in '").arg(QLatin1String(names[i])) + path
                      + QStringLiteral("'\n"));
                complete = false;
                break;
            }
        }
        // Leaving the iteration destroys the entry, which unloads the library. Stored entries
        // therefore have every callback set, and the broadcasts call them without a null test.
        if (!complete)
            continue;
        entry->init = reinterpret_cast<void (*)()>(slots[0]);
        entry->end = reinterpret_cast<void (*)()>(slots[1]);
        entry->canStop = reinterpret_cast<unsigned char (*)()>(slots[2]);
        entry->onStop = reinterpret_cast<void (*)()>(slots[3]);
        entry->onContinued = reinterpret_cast<void (*)()>(slots[4]);
        entry->onExit = reinterpret_cast<void (*)()>(slots[5]);
        functionsInfo = slots[6];
        // The library is asked for its table during loading, before this entry can receive its
        // init broadcast.
        const SExtznsFunction *table = reinterpret_cast<const SExtznsFunction *(*)()>(functionsInfo)();
        if (!table) {
            write(QStringLiteral("  *** ERROR extzns_getFunctionsInfo() returrn NULL in '") + path
                  + QStringLiteral("'\n"));
            continue;
        }
        // The table has no count; a row with a null name ends it.
        for (const SExtznsFunction *row = table; row->name; ++row) {
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(row->name));
            if (verbose)
                write(QStringLiteral("    ") + name + QStringLiteral("()\r\n"));
            // A name repeated within one library keeps its last row.
            entry->functions.insert(name, reinterpret_cast<void *>(row->function));
        }
        // Refused libraries take no index: if the first of two paths fails, the second becomes
        // library 0.
        m_entries.push_back(std::move(entry));
    }
    return count();
}

void CScriptExtensionLoader::broadcastExtInit()
{
    for (const auto &e : m_entries)
        e->init();
}
void CScriptExtensionLoader::broadcastExtEnd()
{
    for (const auto &e : m_entries)
        e->end();
}
void CScriptExtensionLoader::broadcastExtOnStop()
{
    for (const auto &e : m_entries)
        e->onStop();
}
void CScriptExtensionLoader::broadcastExtOnContinued()
{
    for (const auto &e : m_entries)
        e->onContinued();
}
void CScriptExtensionLoader::broadcastExtOnExit()
{
    for (const auto &e : m_entries)
        e->onExit();
}
// The first refusal ends the query, so later libraries are not asked. With no libraries the answer
// is true.
bool CScriptExtensionLoader::queryExtCanStop()
{
    for (const auto &e : m_entries)
        if (!e->canStop())
            return false;
    return true;
}

// When two libraries export the same name, the one loaded first wins. The outputs stay untouched
// when nothing is found.
bool CScriptExtensionLoader::findExtensionFunction(const QString &name, int &libraryIndex, void *&address) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        auto it = m_entries[i]->functions.constFind(name);
        if (it != m_entries[i]->functions.constEnd()) {
            libraryIndex = int(i);
            address = it.value();
            return true;
        }
    }
    return false;
}

uint8_t CScriptExtensionLoader::callExtensionFunction(CScriptObject *locals, std::vector<SExtWriteBack> *writeBacks,
                                                      CScriptValue &result, int libraryIndex, void *address)
{
    result.setInt(0);
    if (libraryIndex < 0 || size_t(libraryIndex) >= m_entries.size() || !address)
        return 0;
    const int n = locals ? locals->count() : 0;
    // At least one record exists, so the library gets a non-null pointer even when n is 0.
    std::vector<SExtznsArg> records(size_t(qMax(n, 1)));
    std::memset(records.data(), 0, sizeof(SExtznsArg) * records.size());
    // Buffers the records point into; the counts passed are remembered so
    // that a library can only shorten what comes back.
    std::vector<std::vector<int32_t>> ints(static_cast<size_t>(n));
    std::vector<std::vector<double>> reals(static_cast<size_t>(n));
    std::vector<std::u16string> texts(static_cast<size_t>(n));
    // Stays 0 for numbers, which have no buffer to read back.
    std::vector<int32_t> passed(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const CScriptValue *v = locals->elements.at(i)->deref();
        SExtznsArg &a = records[size_t(i)];
        const int tag = v ? int(v->tag) : int(ST_NULL);
        if (tag == ST_REAL) {
            a.type = EXTZNS_REAL;
            a.v.d = v->d;
        } else if (tag == ST_STRING) {
            a.type = EXTZNS_STRING;
            // The library works on this copy, not on the script's string. The vector was sized
            // beforehand because growing it could move short strings, whose characters lie inside
            // the string object.
            texts[size_t(i)] = v->s->toStdU16String();
            a.v.count = passed[size_t(i)] = int32_t(texts[size_t(i)].size());
            a.data = texts[size_t(i)].data();  // the string keeps its NUL
        } else if (tag == ST_OBJECT) {
            const CScriptObject *o = v->o;
            // One real element makes the whole array real: 1, 2.5 goes out as 1.0, 2.5. An empty
            // array goes out as integers with count 0.
            bool anyReal = false;
            for (int k = 0; k < o->count(); ++k)
                anyReal = anyReal || o->elements.at(k)->tagOf() == ST_REAL;
            a.v.count = passed[size_t(i)] = o->count();
            if (anyReal) {
                a.type = EXTZNS_REAL_ARRAY;
                for (int k = 0; k < o->count(); ++k)
                    reals[size_t(i)].push_back(o->elements.at(k)->toReal());
                // An extra zero beyond the count, so even an empty array has a buffer. The pointer
                // is taken after the last push, which may reallocate.
                reals[size_t(i)].push_back(0);
                a.data = reals[size_t(i)].data();
            } else {
                a.type = EXTZNS_INT_ARRAY;
                for (int k = 0; k < o->count(); ++k)
                    ints[size_t(i)].push_back(o->elements.at(k)->toInt());
                ints[size_t(i)].push_back(0);
                a.data = ints[size_t(i)].data();
            }
        } else {
            a.type = EXTZNS_INT;
            a.v.i = v ? v->toInt() : 0;
        }
    }
    SExtznsStatus status;
    // A library that leaves the status alone thus gets its integer return value used and no stop.
    std::memset(&status, 0, sizeof status);
    const int32_t value = reinterpret_cast<ExtznsFunction>(address)(&status, n, records.data());
    for (int i = 0; writeBacks && i < n; ++i) {
        const SExtznsArg &a = records[size_t(i)];
        if (!a.changed)
            continue;
        // Carries the argument's index, since unchanged arguments leave gaps: changes to 0 and 2
        // give two entries.
        SExtWriteBack w{i, CScriptValue()};
        // With 5 elements passed, a count of 9 gives 5, 3 gives 3 and -1 gives 0.
        const int kept = qBound(0, int(a.v.count), int(passed[size_t(i)]));
        // The type is the one the library left in the record, but arrays and text are read from
        // the local buffers, so a replaced data pointer has no effect.
        switch (a.type) {
        case EXTZNS_INT:
            w.value.setInt(a.v.i);
            break;
        case EXTZNS_REAL:
            w.value.setReal(a.v.d);
            break;
        case EXTZNS_INT_ARRAY:
        case EXTZNS_REAL_ARRAY:
            w.value.makeObject();
            for (int k = 0; k < kept; ++k)
                w.value.push(a.type == EXTZNS_INT_ARRAY ? CScriptValue(int(ints[size_t(i)][size_t(k)]))
                                                        : CScriptValue(reals[size_t(i)][size_t(k)]));
            break;
        case EXTZNS_STRING:
            w.value.setString(QString::fromUtf16(texts[size_t(i)].data(), kept));
            break;
        default:
            continue;  // a type the library made up is not written back
        }
        writeBacks->push_back(std::move(w));
    }
    if (status.realResult == 1)
        result.setReal(status.real);
    else
        result.setInt(value);
    // Abort outranks stopHere when both are set. The result and the write-backs are already filled
    // in either case.
    if (status.abort)
        return 255;
    if (status.stopHere)
        return 254;
    return 0;
}
