// Extension libraries: loading with its error lines, the notifications of a
// run, argument records out and back (write-back only to variables, counts
// never raised), real results and the stop requests of the status block.

#include "script/scriptbuiltins.h"
#include "script/scriptextensions.h"
#include "script_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scripttest;

namespace {

// A program folder's plugins/extzns holding copies of the built libraries.
struct SPluginFolder {
    QTemporaryDir root;
    QString folder;
    explicit SPluginFolder(const QStringList &variants)
    {
        folder = root.filePath(QStringLiteral("plugins/extzns"));
        QDir().mkpath(folder);
        QFile::setPermissions(root.filePath(QStringLiteral("plugins")), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
        for (const QString &v : variants) {
            const QString to = folder + u'/' + v + QStringLiteral(".so");
            QFile::copy(QStringLiteral(ZN_EXTZNS_TEST_DIR "/") + v + u'/' + v + QStringLiteral(".so"), to);
            QFile::setPermissions(to, QFileDevice::Permissions(0x7755));
        }
    }
};

QString load(CScriptExtensionLoader &loader, const QString &folder, bool verbose = false)
{
    QString out;
    loader.loadExtensionDlls(folder, verbose, [&](const QString &t) { out += t; });
    return out;
}

SRunResult runWith(CScriptExtensionLoader &loader, const QString &source)
{
    installScriptBuiltins();
    setScriptExtensions(&loader);
    SRunResult r = runScript(source);
    setScriptExtensions(nullptr);
    return r;
}
}  // namespace

TEST(ScriptExtensions, LoadingAndItsErrorLines)
{
    SPluginFolder plugins({QStringLiteral("noexit"), QStringLiteral("sample")});
    CScriptExtensionLoader loader;
    const QString out = load(loader, plugins.folder, true);
    const QString noexit = plugins.folder + QStringLiteral("/noexit.so");
    EXPECT_TRUE(out.contains(QStringLiteral("  *** ERROR no extzns_onExit() in '") + noexit + QStringLiteral("'\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("    bump()\r\n")));
    EXPECT_EQ(loader.count(), 1);
    int library = -1;
    void *address = nullptr;
    EXPECT_TRUE(loader.findExtensionFunction(QStringLiteral("bump"), library, address));
    EXPECT_EQ(library, 0);
    EXPECT_FALSE(loader.findExtensionFunction(QStringLiteral("Bump"), library, address));
    // An empty folder keeps what is loaded; a file others may write is refused.
    QTemporaryDir empty;
    load(loader, empty.path());
    EXPECT_EQ(loader.count(), 1);
    SPluginFolder open({QStringLiteral("sample")});
    QFile::setPermissions(open.folder + QStringLiteral("/sample.so"), QFileDevice::Permissions(0x7777));
    CScriptExtensionLoader second;
    EXPECT_TRUE(load(second, open.folder).contains(QStringLiteral("  *** ERROR writable by others")));
    EXPECT_EQ(second.count(), 0);
    // An invalid library index or a null address gives 0 and status 0.
    CScriptValue result(5);
    EXPECT_EQ(loader.callExtensionFunction(nullptr, nullptr, result, 3, address), 0);
    EXPECT_EQ(result.toInt(), 0);
}

// Libraries named besides the folder's ("-extzns=") load under the same
// checks: one in a safe folder loads, one in a folder others may write is
// refused, a name that is no file fails without a search of library paths.
TEST(ScriptExtensions, NamedLibrariesBesideTheFolder)
{
    SPluginFolder plugins({QStringLiteral("sample")});
    QTemporaryDir other;
    QDir(other.path()).mkpath(QStringLiteral("safe"));
    QDir(other.path()).mkpath(QStringLiteral("open"));
    QFile::setPermissions(other.path(), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(other.filePath(QStringLiteral("safe")), QFileDevice::Permissions(0x7755));
    QFile::setPermissions(other.filePath(QStringLiteral("open")), QFileDevice::Permissions(0x7777));
    const QString safe = other.filePath(QStringLiteral("safe/named.so"));
    const QString open = other.filePath(QStringLiteral("open/named.so"));
    for (const QString &to : {safe, open}) {
        ASSERT_TRUE(QFile::copy(plugins.folder + QStringLiteral("/sample.so"), to));
        QFile::setPermissions(to, QFileDevice::Permissions(0x7755));
    }
    QTemporaryDir empty;
    const struct {
        QString extra;
        int loaded;
        const char *error;  // a line written (null: none)
    } rows[] = {
        {safe, 1, nullptr},
        {open, 0, "  *** ERROR writable by others '"},
        {QStringLiteral("libc.so.6"), 0, "  *** エラー: 拡張ライブラリを読み込めませんでした '"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.extra.toStdString());
        CScriptExtensionLoader loader;
        QString out;
        loader.loadExtensionDlls(empty.path(), {row.extra}, false, [&](const QString &t) { out += t; });
        EXPECT_EQ(loader.count(), row.loaded) << out.toStdString();
        const QString expected = row.error ? QString::fromUtf8(row.error) : QString();
        EXPECT_EQ(!out.isEmpty(), row.error != nullptr) << out.toStdString();
        EXPECT_TRUE(out.contains(expected)) << out.toStdString();
    }
    // The folder's libraries come first, then the named one.
    CScriptExtensionLoader both;
    both.loadExtensionDlls(plugins.folder, {safe}, false, nullptr);
    EXPECT_EQ(both.count(), 2);
}

TEST(ScriptExtensions, CallsFromScripts)
{
    SPluginFolder plugins({QStringLiteral("sample")});
    CScriptExtensionLoader loader;
    load(loader, plugins.folder);
    ASSERT_EQ(loader.count(), 1);
    const struct {
        const char *source;
        const char *expected;
    } cases[] = {
        // A variable takes the changed value; a literal changes nothing.
        {"var x = 4; var old = bump(x); print(old, ' ', x, ' ', bump(9));", "4 5 9"},
        {"var a = [1, 2]; bump(a[1]); var o = {m: 7}; bump(o.m); print(a, o.m);", "{1, 3}8"},
        {"print(half());", "2.5"},
        {"var n; print(kinds(1, 2.0, [1, 2], [1, 2.5], 's', n));", "124561"},
        {"var s = 'abc'; var n = shrink(s); var a = [1, 2, 3]; shrink(a); var r = [1.5, 2]; shrink(r); "
         "print(n, s, a, r);",
         "2Xb{99, 2}{9.5}"},
        {"var s = 'ab'; grow(s); var a = [1]; grow(a); print(s, a);", "ab{1}"},
    };
    for (const auto &c : cases) {
        const SRunResult r = runWith(loader, QString::fromUtf8(c.source));
        EXPECT_EQ(r.errors, 0) << c.source << r.output.toStdString();
        EXPECT_EQ(r.output.toStdString(), std::string(c.expected)) << c.source;
    }
    // Forced stop and stop with the position.
    SRunResult r = runWith(loader, QStringLiteral("quit(); print('after');"));
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(r.output.contains(QStringLiteral("after")));
    EXPECT_EQ(r.message, QStringLiteral("スクリプトの実行を強制終了しました。"));
    r = runWith(loader, QStringLiteral("here(); print('after');"));
    EXPECT_EQ(r.status, 254);
    // Every run calls init at its start and end at its normal end.
    r = runWith(loader, QStringLiteral("print(initCount());"));
    const int before = r.output.toInt();
    r = runWith(loader, QStringLiteral("print(initCount());"));
    EXPECT_EQ(r.output.toInt(), before + 101);
    // Without the library the name is not declared.
    installScriptBuiltins();
    setScriptExtensions(nullptr);
    EXPECT_GT(runScript(QStringLiteral("bump(1);")).errors, 0);
}
