#pragma once
// Script extension libraries: every "*.so" of the program folder's
// plugins/extzns, and the libraries named on the command line, is loaded at
// start-up (and again by :extzns), asked for its
// function table, told when runs start, end, pause and continue and when
// the editor exits, and its functions are called from scripts by name.
//
// Contract:
// - A library, its folder or the folder above that others than the owner
//   may write is refused with an error line; so is one that lacks an export
//   (the first missing one is named). A named library that is not a file
//   fails to load (no search of the system's library paths).
// - A reload unloads the loaded libraries only when it finds candidates and
//   no script runs.
// - Arguments go out as records of extzns.h; changed ones come back with
//   their counts clamped to what was passed.

#include "script/scripthost.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLibrary;

struct SExtDllEntry {
    QString path;
    std::unique_ptr<QLibrary> module;
    void (*init)() = nullptr;
    void (*end)() = nullptr;
    unsigned char (*canStop)() = nullptr;
    void (*onStop)() = nullptr;
    void (*onContinued)() = nullptr;
    void (*onExit)() = nullptr;
    QHash<QString, void *> functions;
    SExtDllEntry();
    ~SExtDllEntry();
};

class CScriptExtensionLoader : public IScriptExtensions {
public:
    CScriptExtensionLoader();
    ~CScriptExtensionLoader() override;

    // Loads the libraries of folder and then the extra ones (paths, relative
    // ones to the current folder), each under the same checks; every line
    // goes to output (errors always, the paths and function names when
    // verbose). Returns the count of libraries loaded.
    int loadExtensionDlls(const QString &folder, const QStringList &extras, bool verbose,
                          const std::function<void(const QString &)> &output);
    int loadExtensionDlls(const QString &folder, bool verbose, const std::function<void(const QString &)> &output)
    {
        return loadExtensionDlls(folder, QStringList(), verbose, output);
    }
    int count() const { return int(m_entries.size()); }

    void broadcastExtInit();
    void broadcastExtEnd();
    void broadcastExtOnStop();
    void broadcastExtOnContinued();
    void broadcastExtOnExit();
    bool queryExtCanStop();
    bool findExtensionFunction(const QString &name, int &libraryIndex, void *&address) const;
    uint8_t callExtensionFunction(CScriptObject *locals, std::vector<SExtWriteBack> *writeBacks, CScriptValue &result,
                                  int libraryIndex, void *address);

    // IScriptExtensions
    void onInit(CScriptRunner *) override { broadcastExtInit(); }
    void onEnd(CScriptRunner *) override { broadcastExtEnd(); }
    void onStop(CScriptRunner *) override { broadcastExtOnStop(); }
    void onContinued(CScriptRunner *) override { broadcastExtOnContinued(); }
    bool canStop(CScriptRunner *) override { return queryExtCanStop(); }
    bool lookup(const QString &name, int &libraryIndex, void *&address) override
    {
        return findExtensionFunction(name, libraryIndex, address);
    }
    uint8_t call(CScriptRunner *, CScriptObject *locals, std::vector<SExtWriteBack> *writeBacks, CScriptValue &result,
                 int libraryIndex, void *address) override
    {
        return callExtensionFunction(locals, writeBacks, result, libraryIndex, address);
    }

private:
    std::vector<std::unique_ptr<SExtDllEntry>> m_entries;
};

// Whether others than the owner may write the path (a file or a folder).
bool writableByOthers(const QString &path);
