// The built-in registry: a family registered from outside the script
// layer's own file reaches scripts as a global, a method and a host object's
// member; a name keeps its first function, an alias of the same function is
// allowed, and rows that come after the tables were filled are refused.

#include "script/scriptbuiltins.h"
#include "script/scriptregistry.h"
#include "script_test_support.h"

#include <gtest/gtest.h>

using namespace scripttest;

namespace {

void bEcho(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue *v = args.at(0);
    result.setString(QStringLiteral("echo:") + (v ? v->deref()->toString() : QString()));
}
void bTwice(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue *self = r->thisValue.deref();
    const QString text = self ? self->toString() : QString();
    result.setString(text + text);
}
void bOther(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(7);
}

// This file's family, as a feature would register it from its own folder.
const SScriptBuiltinRow kGlobalRows[] = {{u"registryEcho", &bEcho}};
const CScriptBuiltinRegistration kGlobals(EScriptTable::Globals, "registry test", kGlobalRows);
const SScriptBuiltinRow kMethodRows[] = {{u"registryTwice", &bTwice}};
const CScriptBuiltinRegistration kMethods(EScriptTable::Methods, "registry test", kMethodRows);
const SScriptBuiltinRow kObjectRows[] = {{u"echo", &bEcho}};
const CScriptBuiltinRegistration kObject(EScriptTable::Object, "registry test", kObjectRows, u"registryObject");
// A clash with the script layer's own "format" is refused: format stays.
const SScriptBuiltinRow kClashRows[] = {{u"format", &bOther}};
const CScriptBuiltinRegistration kClash(EScriptTable::Globals, "registry clash", kClashRows);

TEST(ScriptRegistry, FamiliesFromOtherFilesReachScripts)
{
    installScriptBuiltins();
    EXPECT_EQ(kGlobals.refused() + kMethods.refused() + kObject.refused(), 0);
    EXPECT_EQ(kClash.refused(), 1);
    const struct {
        const char *source;
        const char *expected;
    } cases[] = {
        {"print(registryEcho(\"a\"));", "echo:a"},
        {"print(\"ab\".registryTwice());", "abab"},
        {"print(registryObject.echo(3));", "echo:3"},
        {"print(format(\"%d\", 5));", "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runOutput(QString::fromUtf8(c.source)).toStdString(), c.expected) << c.source;
    // The tables are filled now: a late family would be missing, so it is refused.
    const SScriptBuiltinRow late[] = {{u"registryLate", &bEcho}};
    EXPECT_EQ(CScriptBuiltinRegistry::instance().add(EScriptTable::Globals, "late", late), 1);
    EXPECT_EQ(CScriptBuiltinRegistry::instance().find(EScriptTable::Globals, QStringLiteral("registryLate")), nullptr);
}

TEST(ScriptRegistry, ANameKeepsItsFirstFunction)
{
    const struct {
        const char *name;
        EScriptTable table;
        const char16_t *object;
        SScriptBuiltinRow row;
        int refused;
    } cases[] = {
        {"first row", EScriptTable::Methods, nullptr, {u"m", &bEcho}, 0},
        {"alias of the same function", EScriptTable::Methods, nullptr, {u"m", &bEcho}, 0},
        {"another function, same name", EScriptTable::Methods, nullptr, {u"m", &bOther}, 1},
        {"same name in another table", EScriptTable::Globals, nullptr, {u"m", &bOther}, 0},
        {"same name in an object", EScriptTable::Object, u"o", {u"m", &bOther}, 0},
        {"same name in another object", EScriptTable::Object, u"p", {u"m", &bEcho}, 0},
        {"object row without an object", EScriptTable::Object, nullptr, {u"n", &bEcho}, 1},
        {"row without a function", EScriptTable::Globals, nullptr, {u"n", nullptr}, 1},
    };
    CScriptBuiltinRegistry r;
    for (const auto &c : cases)
        EXPECT_EQ(r.add(c.table, "test", std::span(&c.row, 1), c.object), c.refused) << c.name;
    EXPECT_EQ(r.rowCount(EScriptTable::Methods), 2);  // the alias counts as a row
    EXPECT_EQ(r.find(EScriptTable::Methods, QStringLiteral("m")), &bEcho);
    EXPECT_EQ(r.find(EScriptTable::Object, QStringLiteral("m"), QStringLiteral("p")), &bEcho);

    // Filled: the host objects then the globals; later rows are refused.
    CScriptObject symbols;
    r.fillGlobals(symbols);
    QStringList names;
    for (int i = 0; i < symbols.nameCount(); ++i) {
        QString name;
        symbols.nameOfIndex(i, name);
        names.append(name);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("o"), QStringLiteral("p"), QStringLiteral("m")}));
    const SScriptBuiltinRow late{u"late", &bEcho};
    EXPECT_EQ(r.add(EScriptTable::Globals, "late", std::span(&late, 1)), 1);
    // The method table is a table of its own: it still takes rows until filled.
    EXPECT_EQ(r.add(EScriptTable::Methods, "late", std::span(&late, 1)), 0);
    CScriptObject methods;
    r.fillMethods(methods);
    EXPECT_EQ(methods.nameCount(), 2);
    EXPECT_EQ(r.add(EScriptTable::Methods, "later", std::span(&late, 1)), 1);
}

}  // namespace
