// The settings dialogs inside the application: what OK stores and changes in
// the running editor, what Cancel leaves alone, the scopes of the type
// dialog, and the confirmation of imported values that start programs.
#include "settings/cmdids_file.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_settings.h"
#include "settings/globalsettings.h"
#include "settings/globalsettings_store.h"
#include "settings/settingscatalog.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "settings/menu.h"
#include "settings/menucustomize.h"
#include "settings/ui/colorsheetdlg.h"
#include "settings/ui/menucustomizedlg.h"
#include "settings/ui/settingsmsg.h"
#include "settings/ui/propertylist.h"
#include "settings/ui/settingsdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <map>

namespace {

// The application is built on the first call and the same pointer returned from then on. The tests
// here therefore share one application, one settings object and one folder, and what a test leaves
// changed is what the next one starts from.
CZnApp *app()
{
    static CZnApp *a = nullptr;
    if (!a) {
        a = testApp("shell_test_settingsapp", 900, 600);
        // Per-type files go into the test's own folder.
        CSettingsStore::instance().setProgramDir(testAppDir()->path());
        QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
    }
    return a;
}

// Every file of the test application's folder with its bytes.
std::map<QString, QByteArray> filesOnDisk()
{
    // Keyed by path and compared whole with ==, so an added, a removed and a changed file each
    // count as a difference. A file rewritten with the same bytes does not.
    std::map<QString, QByteArray> out;
    QDirIterator it(testAppDir()->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        // A file that cannot be opened is left out of the map, not entered as empty.
        if (f.open(QIODevice::ReadOnly))
            out[p] = f.readAll();
    }
    return out;
}

// Selects a record with every row listed; its row.
int selectRecord(CSettingsDlg &d, int source, const char *name)
{
    // The display level comes first, since a record that is not listed would have no row to
    // select.
    d.list()->setDisplayLevel(3, -1, true);
    // The catalogue index names the record and is not the row in the list, so the row is read back
    // from the list after the selection.
    const int record = catalogueIndexOf(source, QLatin1String(name));
    // EXPECT and not ASSERT: the bare return inside ASSERT does not compile in a function that
    // returns a value.
    EXPECT_GE(record, 0) << name;
    d.list()->selectRecord(record);
    d.list()->setFocus();
    return d.list()->currentRow();
}

// Edits a value as a user would: a click in the value column opens the editor, selecting all makes
// the typing replace the old text, and Return hands it in. A failed ASSERT_TRUE leaves only this
// helper; the calling test goes on.
void typeInto(CSettingsDlg &d, int row, const QString &text)
{
    d.list()->clickCell(row, 1);
    ASSERT_TRUE(d.list()->isEditing());
    d.list()->editor()->selectAll();
    QTest::keyClicks(d.list()->editor(), text);
    QTest::keyClick(d.list()->editor(), Qt::Key_Return);
}

// A failed open is reported here but still returned as null, so the callers assert the pointer
// before they use it.
CZnDoc *openFile(const QString &name, const QByteArray &bytes)
{
    const QString path = writeTestAppFile(name, bytes);
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    EXPECT_TRUE(doc);
    return doc;
}

}  // namespace

// Makes the same two kinds of edit twice, ended first by Cancel and then by OK. The second half
// shows that such edits do take effect, without which the unchanged state after Cancel would mean
// little.
TEST(SettingsApp, GlobalDialogCancelLeavesFilesAndOkAppliesAndStores)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    CGlobalSettings *g = a->getGlobalSettings();
    // Flag and tab bar are set together, because the test later checks both and the setting alone
    // does not move the bar here.
    g->bools[GB::MDITabs] = 1;
    f->setTabBarVisible(true);
    g->saveToRegistry();
    // Taken after the setup has saved, so that this save is not counted as a change made by the
    // dialog.
    const auto before = filesOnDisk();
    // The first function opens the dialog, the second works on it while it is open. The second has
    // to end with accept() or reject(), because the checks after the call need the dialog closed.
    withDialog<CSettingsDlg>([&] { f->runCommand(ID_SETTINGS_DIALOG); },
                             [&](CSettingsDlg &d) {
                                 EXPECT_EQ(d.windowTitle(), QStringLiteral("設定"));
                                 typeInto(d, selectRecord(d, SrcGlobal, "nMRUFile"), QStringLiteral("20"));
                                 selectRecord(d, SrcGlobal, "MDITabs");
                                 // Space flips the yes/no value of the selected row, here from 1
                                 // to 0. The key reaches the right row because selectRecord has
                                 // just selected it.
                                 QTest::keyClick(d.list(), Qt::Key_Space);
                                 d.reject();
                             });
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_EQ(g->bools[GB::MDITabs], 1);
    EXPECT_TRUE(f->tabBarVisible());

    // A number sure to differ from the current one, so that the check after OK cannot pass on an
    // unchanged value: 20 gives 21, anything else gives 20.
    const int mru = g->ints[GI::nMRUFile] == 20 ? 21 : 20;
    withDialog<CSettingsDlg>([&] { f->runCommand(ID_SETTINGS_DIALOG); },
                             [&](CSettingsDlg &d) {
                                 typeInto(d, selectRecord(d, SrcGlobal, "nMRUFile"), QString::number(mru));
                                 selectRecord(d, SrcGlobal, "MDITabs");
                                 QTest::keyClick(d.list(), Qt::Key_Space);
                                 d.accept();
                             });
    EXPECT_EQ(g->ints[GI::nMRUFile], mru);
    EXPECT_EQ(g->bools[GB::MDITabs], 0);
    EXPECT_FALSE(f->tabBarVisible());
    // The stored profile has the change.
    CProfileStore::instance().sync();
    // Looked up by group and key in the profile, not through the settings object, so a new
    // nMRUFile held only in memory would not pass.
    QSettings stored(testAppDir()->filePath(QStringLiteral("profile.ini")), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Settings/nMRUFile")).toInt(), mru);
    EXPECT_EQ(stored.value(QStringLiteral("Settings/MDITabs")).toInt(), 0);
    // Brings the tab bar back for the tests that share this application; nMRUFile keeps its new
    // number.
    g->bools[GB::MDITabs] = 1;
    f->setTabBarVisible(true);
    g->saveToRegistry();
}

// Opens the dialog three times for one document: to change the type, to give the document a copy,
// and to look at that copy. The order matters, since the scope can no longer be chosen once the
// document has settings of its own.
TEST(SettingsApp, TypeDialogStoresTheTypeOrTheDocumentCopy)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    CZnDoc *doc = openFile(QStringLiteral("one.cpp"), "int x;\n");
    ASSERT_TRUE(doc);
    CTypeSettings *ts = doc->typeSettings();
    ASSERT_TRUE(ts);
    const int width = ts->ints[TI::tabWidth] == 6 ? 7 : 6;
    withDialog<CSettingsDlg>([&] { f->openTypeSettingsDialog(ts, doc, 0); },
                             [&](CSettingsDlg &d) {
                                 EXPECT_EQ(d.windowTitle(), QStringLiteral("設定 (タイプ名：%1)").arg(ts->name));
                                 // Out of range: the dialog stays.
                                 std::vector<QString> shown;
                                 // Receives the message in place of the user. The handler holds a
                                 // reference to the local vector, so it must be removed before
                                 // this function ends, or a later message would write to a vector
                                 // that is gone.
                                 setSettingsDialogMessageHandler(
                                     [&shown](QWidget *, const QString &t) { shown.push_back(t); });
                                 const int row = selectRecord(d, SrcType, "tabWidth");
                                 typeInto(d, row, QStringLiteral("101"));
                                 EXPECT_EQ(shown.size(), 1u);
                                 // The refused 101 has left the editor open, so the valid width is
                                 // typed straight into it without another click on the cell.
                                 d.list()->editor()->selectAll();
                                 QTest::keyClicks(d.list()->editor(), QString::number(width));
                                 QTest::keyClick(d.list()->editor(), Qt::Key_Return);
                                 setSettingsDialogMessageHandler(nullptr);
                                 d.accept();
                             });
    EXPECT_EQ(ts->ints[TI::tabWidth], width);
    // The same pointer as before: the type was changed in place and the document did not get a
    // copy.
    EXPECT_EQ(doc->typeSettings(), ts);
    // A second object of the same name, filled by load(), shows what was saved; ts would show only
    // what is in memory.
    CTypeSettings fresh(ts->name, a->getGlobalSettings());
    fresh.load();
    EXPECT_EQ(fresh.ints[TI::tabWidth], width);

    // This document only: it gets a copy of its own; the type stays.
    withDialog<CSettingsDlg>([&] { f->openTypeSettingsDialog(ts, doc, 0); },
                             [&](CSettingsDlg &d) {
                                 typeInto(d, selectRecord(d, SrcType, "tabWidth"), QStringLiteral("3"));
                                 d.scopeBox()->setCurrentIndex(ScopeDocument);
                                 d.accept();
                             });
    EXPECT_EQ(ts->ints[TI::tabWidth], width);
    // The document now points to another object, which carries currentDocTypeName as its name. The
    // type keeps its 6 or 7 while the copy has 3.
    ASSERT_NE(doc->typeSettings(), ts);
    EXPECT_EQ(doc->typeSettings()->name, currentDocTypeName);
    EXPECT_EQ(doc->typeSettings()->ints[TI::tabWidth], 3);
    // With settings of its own the dialog edits those, scope fixed.
    withDialog<CSettingsDlg>([&] { f->openTypeSettingsDialog(ts, doc, 0); },
                             [&](CSettingsDlg &d) {
                                 EXPECT_FALSE(d.scopeBox()->isEnabled());
                                 EXPECT_EQ(d.scope(), int(ScopeDocument));
                                 d.reject();
                             });
}

// Two open documents of different types get one edit, of tabWidth. Their different lineSpace
// values would give away a copy of the whole type: tt would then read 3 in place of 5.
TEST(SettingsApp, OpenTypesScopeChangesOnlyTheChangedRow)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    CZnDoc *c = openFile(QStringLiteral("two.c"), "x\n");
    CZnDoc *t = openFile(QStringLiteral("two.txt"), "x\n");
    ASSERT_TRUE(c && t);
    CTypeSettings *tc = c->typeSettings(), *tt = t->typeSettings();
    ASSERT_NE(tc, tt);
    tc->ints[TI::lineSpace] = 3;
    tt->ints[TI::lineSpace] = 5;
    tt->ints[TI::tabWidth] = 4;
    const int oldTab = tt->ints[TI::tabWidth];
    QString beforeT;
    // The text form stands for all the values that toText writes, so they can be compared at once
    // without naming them.
    tt->toText(beforeT);
    withDialog<CSettingsDlg>([&] { f->openTypeSettingsDialog(tc, c, 0); },
                             [&](CSettingsDlg &d) {
                                 typeInto(d, selectRecord(d, SrcType, "tabWidth"), QStringLiteral("9"));
                                 d.scopeBox()->setCurrentIndex(ScopeOpenTypes);
                                 d.accept();
                             });
    EXPECT_EQ(tc->ints[TI::tabWidth], 9);
    EXPECT_EQ(tt->ints[TI::tabWidth], 9);
    EXPECT_EQ(tt->ints[TI::lineSpace], 5);
    // Nothing else of the other type moved, and the change was saved.
    QString afterT;
    // tabWidth goes back from 9 to 4 for the comparison, so the texts match only if no other
    // written value moved. The 9 is set again afterwards to agree with the saved type.
    tt->ints[TI::tabWidth] = oldTab;
    tt->toText(afterT);
    EXPECT_EQ(afterT, beforeT);
    tt->ints[TI::tabWidth] = 9;
    CTypeSettings fresh(tt->name, a->getGlobalSettings());
    fresh.load();
    EXPECT_EQ(fresh.ints[TI::tabWidth], 9);
    // The 5 was set in memory without a save(), so this also expects OK to write values besides
    // the changed row.
    EXPECT_EQ(fresh.ints[TI::lineSpace], 5);
}

// Imports one file twice, answering No and then Yes. Both rounds start from ctags, so the result
// depends on the answer alone.
TEST(SettingsApp, ImportedProgramSettingIsConfirmed)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    CGlobalSettings *g = a->getGlobalSettings();
    g->strings[GS::tagsexe] = QStringLiteral("ctags");
    const QString path =
        writeTestAppFile(QStringLiteral("in.stg"), "[GlobalSettings]\ntagsexe = /tmp/evil\nfillColumn = 55\n");
    for (const bool yes : {false, true}) {
        QString asked;
        // The import waits for the answer, so the click has to be queued before it starts. The
        // timer fires while the message box is open and finds it as the active modal widget.
        QTimer::singleShot(0, [&asked, yes] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            // The text is copied before the click, which closes the box.
            asked = box->text();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // True after No as well: turning down one value does not make the import fail.
        EXPECT_TRUE(f->importSettingsFrom(path));
        EXPECT_TRUE(asked.contains(QStringLiteral("tagsexe = /tmp/evil"))) << asked.toStdString();
        EXPECT_EQ(g->strings[GS::tagsexe], yes ? QStringLiteral("/tmp/evil") : QStringLiteral("ctags"));
        EXPECT_EQ(g->ints[GI::fillColumn], 55);  // the rest is taken either way
        g->strings[GS::tagsexe] = QStringLiteral("ctags");
    }
    g->saveToRegistry();
}

// The sheet shows a colour by changing the type itself while it is open. Cancel therefore has to
// put the old value back, and OK has to save the new one.
TEST(SettingsApp, ColourSheetOfTheViewPreviewsThenCancelRestoresAndOkKeeps)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    CZnDoc *doc = openFile(QStringLiteral("colour.cpp"), "int x;\n");
    ASSERT_TRUE(doc);
    CTypeSettings *ts = doc->typeSettings();
    ts->save();
    const int32_t bg = ts->ints[TI::colorBG];
    // Differs from the present background whatever that is. The casts are needed because ints
    // holds signed values while the hook passes the colour unsigned.
    const uint32_t picked = uint32_t(bg) == 0x336699u ? 0x112233u : 0x336699u;
    // Answers in place of the colour chooser: the colour goes out through c, and true means that
    // one was chosen. It serves both sheets below and is removed after the second.
    setColorPickHook([picked](QWidget *, int, uint32_t &c) {
        c = picked;
        return true;
    });
    const auto before = filesOnDisk();
    withDialog<CColorPropertySheet>([&] { f->runCommand(ID_COLOR_SETTINGS); },
                                    [&](CColorPropertySheet &s) {
                                        // The sheet works on the document's type object and not on
                                        // a copy, which is why the next click is visible through
                                        // ts.
                                        EXPECT_EQ(&s.type(), ts);
                                        s.page1()->buttonFor(TI::colorBG)->click();
                                        EXPECT_EQ(uint32_t(ts->ints[TI::colorBG]), picked);  // shown at once
                                        s.reject();
                                    });
    EXPECT_EQ(ts->ints[TI::colorBG], bg);
    EXPECT_EQ(filesOnDisk(), before);
    withDialog<CColorPropertySheet>([&] { f->runCommand(ID_COLOR_SETTINGS); },
                                    [&](CColorPropertySheet &s) {
                                        s.page1()->buttonFor(TI::colorBG)->click();
                                        s.accept();
                                    });
    setColorPickHook(nullptr);
    EXPECT_EQ(uint32_t(ts->ints[TI::colorBG]), picked);
    CTypeSettings fresh(ts->name, a->getGlobalSettings());
    fresh.load();
    EXPECT_EQ(uint32_t(fresh.ints[TI::colorBG]), picked);
    // Puts the old colour back in memory and, with save(), in the type's file.
    ts->ints[TI::colorBG] = bg;
    ts->save();
}

// Takes the menu through Cancel, OK, Reset and an import. The last item of one popup serves as the
// marker, since each stage that adds a command puts it at the end there.
TEST(SettingsApp, MenuCustomizationAppliesAndStoresTheMenu)
{
    CZnApp *a = app();
    CMainFrame *f = a->mainFrame();
    // Answers Yes to the questions asked through this handler, such as the one on Cancel with
    // changes pending, so that none waits for a user.
    setSettingsDialogQuestionHandler([](QWidget *, const QString &) { return int(QMessageBox::Yes); });
    // With no stored menu at the start, the later load can succeed only because OK has stored one.
    CUserMenu::deleteMenuRegistryValue();
    // Reads the command of the last item in the first popup of the main frame's menu. The popup
    // must have at least one item, or the index would be -1.
    const auto lastOfFile = [](const CUserMenu &m) {
        const CMenuItemList *items = m.items()->at(MenuMainFrame)->children()->at(0)->children();
        return items->at(items->size() - 1)->cmdId;
    };
    const auto before = filesOnDisk();
    const auto addToFile = [&](CMenuCustomizeDlg &d) {
        // Taken from the dialog's own model. The application's menu does not change until OK, as
        // the check after Cancel shows.
        CMenuItem *file = d.model().menu().items()->at(MenuMainFrame)->children()->at(0);
        d.selectNode(SMenuNode::endOf(file));
        ASSERT_TRUE(d.selectCommand(ID_CUSTOMIZE_KEYS));
        d.doAdd();
    };
    withDialog<CMenuCustomizeDlg>([&] { f->runCommand(ID_CUSTOMIZE_MENUS); },
                                  [&](CMenuCustomizeDlg &d) {
                                      addToFile(d);
                                      d.reject();  // asks, Yes
                                  });
    EXPECT_EQ(filesOnDisk(), before);
    EXPECT_NE(lastOfFile(a->userMenu()), quint32(ID_CUSTOMIZE_KEYS));
    withDialog<CMenuCustomizeDlg>([&] { f->runCommand(ID_CUSTOMIZE_MENUS); },
                                  [&](CMenuCustomizeDlg &d) {
                                      addToFile(d);
                                      d.accept();
                                  });
    EXPECT_EQ(lastOfFile(a->userMenu()), quint32(ID_CUSTOMIZE_KEYS));
    CUserMenu stored;
    ASSERT_TRUE(stored.loadFromRegistry());
    EXPECT_EQ(lastOfFile(stored), quint32(ID_CUSTOMIZE_KEYS));
    // Reset and OK: the stored menu goes and the default one is used.
    withDialog<CMenuCustomizeDlg>([&] { f->runCommand(ID_CUSTOMIZE_MENUS); },
                                  [&](CMenuCustomizeDlg &d) {
                                      d.doReset();
                                      d.accept();
                                  });
    // A failed load is the expected result here: it means that no stored menu is left.
    CUserMenu none;
    EXPECT_FALSE(none.loadFromRegistry());
    EXPECT_NE(lastOfFile(a->userMenu()), quint32(ID_CUSTOMIZE_KEYS));
    // An imported menu is used at once.
    CUserMenu exported;
    // assign() has to come first, as it fills in the popup that the next line appends to. The
    // command added differs from the one used above, so the check after the import cannot pass on
    // an earlier stage.
    exported.assign();
    exported.items()->at(MenuMainFrame)->children()->at(0)->children()->append(CMenuItem::command(ID_CUSTOMIZE_MENUS));
    // The file starts with an ordinary setting and the menu is appended to it, so one import has
    // to cope with both.
    const QString path = writeTestAppFile(QStringLiteral("menu.stg"), "[GlobalSettings]\nfillColumn = 55\n");
    ASSERT_TRUE(exported.appendToFile(path));
    EXPECT_TRUE(f->importSettingsFrom(path));
    EXPECT_EQ(lastOfFile(a->userMenu()), quint32(ID_CUSTOMIZE_MENUS));
    // Two steps, because the stored menu and the one in use are separate: deleting the first does
    // not change the second.
    CUserMenu::deleteMenuRegistryValue();
    a->applyUserMenu([] {
        CUserMenu m;
        m.assign();
        return m;
    }());
    setSettingsDialogQuestionHandler(nullptr);
}

TEST(SettingsApp, EmphasisStringIsKeptWithItsHistory)
{
    CZnApp *a = app();
    withDialog<CEmpMenuStrDlg>([&] { a->mainFrame()->runCommand(ID_HIGHLIGHT_STRINGS_SETTINGS); },
                               [&](CEmpMenuStrDlg &d) {
                                   // Set as edited text and not picked from the list, so the
                                   // string need not be in the history yet. After OK it is
                                   // expected at index 0.
                                   d.comboBox()->setEditText(QStringLiteral("検索"));
                                   d.accept();
                               });
    EXPECT_EQ(a->emphasisString, QStringLiteral("検索"));
    EXPECT_EQ(a->empMenuStrHist.getAt(0), QStringLiteral("検索"));
}

TEST(SettingsApp, OutputColourSheetEditsTheOutputType)
{
    CZnApp *a = app();
    // Fetched by name from the manager, since no document is involved. The sheet must open on this
    // same object.
    CTypeSettings *output = a->getTypeSettingsMgr()->typeSettings(QStringLiteral("Output"));
    ASSERT_TRUE(output);
    const int32_t bg = output->ints[TI::colorBG];
    setColorPickHook([](QWidget *, int, uint32_t &c) {
        c = 0x204060;
        return true;
    });
    withDialog<CColorPropertySheet>([&] { a->mainFrame()->runCommand(ID_OUTPUT_COLOR_SETTINGS); },
                                    [&](CColorPropertySheet &s) {
                                        EXPECT_EQ(&s.type(), output);
                                        EXPECT_EQ(s.windowTitle(),
                                                  QStringLiteral("カラー設定 (タイプ名：%1)").arg(output->name));
                                        // Every page opens.
                                        for (int page = 0; page < ColorPageCount; ++page) {
                                            s.setActivePage(page);
                                            EXPECT_EQ(s.activePage(), page);
                                        }
                                        EXPECT_TRUE(s.rulePage(ColorPageLineComment));
                                        EXPECT_TRUE(s.rulePage(ColorPageBlockComment));
                                        EXPECT_TRUE(s.rulePage(ColorPageHighlight));
                                        s.page1()->buttonFor(TI::colorBG)->click();
                                        EXPECT_EQ(output->ints[TI::colorBG], 0x204060);
                                        s.reject();
                                    });
    setColorPickHook(nullptr);
    // The sheet has changed the type in memory, so Cancel must restore the background here just as
    // it does for a document's type.
    EXPECT_EQ(output->ints[TI::colorBG], bg);
    // lastPage() is static and returns a reference, so its value outlasts the sheet. It is set to
    // 0 so that the walk through the pages has no effect on a sheet opened later.
    CColorPropertySheet::lastPage() = 0;
}
