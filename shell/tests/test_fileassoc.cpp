// Registering the editor for an extension in the desktop's places.
#include "shell/fileassoc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened comes back as the text "<missing>", so a registration that wrote
// nothing shows up as a plain mismatch in the comparing check.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
}

class FileAssocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The space in the folder name matters: the Exec line is expected to carry the whole path
        // in quotes.
        places.programPath = "/opt/zuno dir/zuno";
        // Both homes lie inside the temporary folder and neither exists yet. A test that needs a
        // file there beforehand has to make the folder itself.
        places.dataHome = dir.filePath("data");
        places.configHome = dir.filePath("config");
    }
    // Reads the fixed "config" folder and does not follow places.configHome when a test points
    // that elsewhere.
    QString list() const { return readAll(dir.filePath("config/mimeapps.list")); }
    QTemporaryDir dir;
    SAssociationPlaces places;
};

TEST_F(FileAssocTest, OpenBecomesTheDefaultAndKeepsTheUsersOtherChoices)
{
    QDir().mkpath(places.configHome);
    {
        // The inner scope closes the file, so its bytes are on disk before the registration reads
        // them.
        QFile f(dir.filePath("config/mimeapps.list"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ntext/html=firefox.desktop\ntext/plain=gedit.desktop\n\n"
                "[Added Associations]\ntext/plain=gedit.desktop;\n");
    }
    const SAssociationResult r = registerFileAssociation("txt", "open", QString(), places);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("関連付けを行いました。"));
    EXPECT_EQ(r.mimeType, "text/plain");
    EXPECT_FALSE(r.newMimeType);
    // The default for text/plain is replaced in place, while the added list keeps gedit and gets
    // the new entry behind it. The text/html line must survive untouched.
    EXPECT_EQ(list(),
              "[Default Applications]\ntext/html=firefox.desktop\ntext/plain=zuno-txt-open.desktop\n\n"
              "[Added Associations]\ntext/plain=gedit.desktop;zuno-txt-open.desktop;\n");
    const QString entry = readAll(r.desktopFile);
    EXPECT_TRUE(entry.contains("Exec=\"/opt/zuno dir/zuno\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=text/plain;\n"));
    // Registering again changes nothing.
    const QString before = list();
    ASSERT_TRUE(registerFileAssociation("txt", "open", QString(), places).ok);
    EXPECT_EQ(list(), before);
}

TEST_F(FileAssocTest, OtherVerbsAndUnknownExtensions)
{
    // "bat" is edited, not opened: the entry is only added.
    EXPECT_EQ(associationVerbFor("BAT"), "edit");
    EXPECT_EQ(associationVerbFor("c"), "open");
    SAssociationResult r = registerFileAssociation("zqx", associationVerbFor("zqx"), QString(), places);
    ASSERT_TRUE(r.ok);
    // For an extension without a known type the type name is built from the extension itself, and
    // a glob for it is written under the data home.
    EXPECT_EQ(r.mimeType, "application/x-zuno-zqx");
    EXPECT_TRUE(r.newMimeType);
    EXPECT_TRUE(readAll(dir.filePath("data/mime/packages/zuno-zqx.xml")).contains("<glob pattern=\"*.zqx\"/>"));
    r = registerFileAssociation("zqy", "edit", QString(), places);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("verb = 'edit' で関連付けを行いました。"));
    EXPECT_TRUE(r.desktopFile.endsWith("applications/zuno-zqy-edit.desktop"));
    EXPECT_TRUE(list().contains("application/x-zuno-zqy=zuno-zqy-edit.desktop;"));
    EXPECT_FALSE(list().contains("[Default Applications]\napplication/x-zuno-zqy"));
}

TEST_F(FileAssocTest, Failures)
{
    // Names that would leave the folders or break the files are refused.
    for (const char *ext : {"", "a/b", "../x", "a b", "a=b", "x\ny", "txt\n"}) {
        // The last name, "txt" with a line end, guards against a pattern check whose end anchor
        // also accepts a final newline.
        const SAssociationResult r = registerFileAssociation(ext, "open", QString(), places);
        EXPECT_FALSE(r.ok) << ext;
        EXPECT_EQ(r.message, QStringLiteral("キーの作成に失敗しました。")) << ext;
    }
    // The length limit lies between these two calls: 64 characters pass, 65 are refused.
    EXPECT_FALSE(registerFileAssociation(QString(65, u'a'), "open", QString(), places).ok);
    EXPECT_TRUE(registerFileAssociation(QString(64, u'a'), "open", QString(), places).ok);
    // An unreadable choice file.
    places.configHome = dir.filePath("config2");
    // Makes a folder with the list's own name, so opening it as a file fails. The message differs
    // from the one for a bad extension.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config2/mimeapps.list")));
    const SAssociationResult r = registerFileAssociation("txt", "open", QString(), places);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("レジストリの内容が不正です。"));
}

TEST(FileAssoc, ExecLineQuotesTheProgram)
{
    // Special characters are escaped twice, once for the quoted argument and once for the key file
    // string. A quote, dollar or backtick thus gets two backslashes, and one backslash becomes
    // four. A percent sign is doubled because a single one starts a field code such as %f.
    // Arguments go in unquoted between program and %f.
    struct {
        const char *program;
        const char *args;
        const char *exec;
    } cases[] = {
        {"/usr/bin/zuno", "", "\"/usr/bin/zuno\" %f"},
        {"/a b/zuno", "-ro", "\"/a b/zuno\" -ro %f"},
        {"/a\"b/zu$n`o", "", "\"/a\\\\\"b/zu\\\\$n\\\\`o\" %f"},
        {"/a\\b/100%", "", "\"/a\\\\\\\\b/100%%\" %f"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopExecLine(c.program, c.args), c.exec) << c.program;
}

TEST(FileAssoc, KeyFileValues)
{
    // With append set, the value joins a list whose items each end in a semicolon, and an item
    // already there is not added twice. A new key goes in before the blank line that closes its
    // section, a missing section is added at the end after a blank line, and "kk" must not be
    // taken for "k".
    struct {
        const char *in, *section, *key, *value;
        bool append;
        const char *out;
    } cases[] = {
        {"", "S", "k", "v", false, "[S]\nk=v\n"},
        {"", "S", "k", "v", true, "[S]\nk=v;\n"},
        {"[S]\nk=old\n[T]\nk=t\n", "S", "k", "v", false, "[S]\nk=v\n[T]\nk=t\n"},
        {"[S]\nk=a;\n", "S", "k", "b", true, "[S]\nk=a;b;\n"},
        {"[S]\nk=a;b;\n", "S", "k", "a", true, "[S]\nk=a;b;\n"},
        {"[S]\nx=1\n\n[T]\n", "S", "k", "v", false, "[S]\nx=1\nk=v\n\n[T]\n"},
        {"[T]\nx=1", "S", "k", "v", false, "[T]\nx=1\n\n[S]\nk=v\n"},
        {"[S]\nkk=1\n", "S", "k", "v", false, "[S]\nkk=1\nk=v\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(setKeyFileValue(c.in, c.section, c.key, c.value, c.append), c.out) << c.in;
}

}  // namespace
