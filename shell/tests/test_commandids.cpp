// Command ids: every id a command target of the running application
// handles is a row of the command catalogue, or one of the few ids the
// catalogue does not list, or lies in a dynamic menu's block; the named
// constants agree with the catalogue.
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_ex.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_search.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <set>

namespace {

CZnApp *app()
{
    return testApp("shell_test_commandids", 800, 500);
}

bool outsideCatalogue(int id)
{
    return std::find(std::begin(kCommandIdsOutsideCatalogue), std::end(kCommandIdsOutsideCatalogue), id)
           != std::end(kCommandIdsOutsideCatalogue);
}

bool inDynamicBlock(int first, int last)
{
    for (const SCommandIdRange &r : kDynamicMenuIdRanges)
        if (first >= r.first && last <= r.last)
            return true;
    return false;
}

TEST(CommandIds, EveryHandledIdIsKnown)
{
    app();
    const QString path = testAppDir()->filePath(QStringLiteral("ids.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("text\n");
    f.close();
    CZnDoc *doc = CDocManager::instance()->openPath(path);
    ASSERT_NE(doc, nullptr);
    const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
    ASSERT_FALSE(frames.empty());
    ASSERT_NE(frames.front()->activeView(), nullptr);

    struct STarget {
        const char *name;
        CCommandMapTarget *target;
    };
    const STarget targets[] = {
        {"application", app()},
        {"main frame", app()->mainFrame()},
        {"child frame", frames.front()},
        {"view pane", frames.front()->activeView()},
        {"document", doc},
    };
    int checked = 0;
    for (const STarget &t : targets) {
        for (const auto &[first, last] : t.target->commandMap().handledIds()) {
            ++checked;
            if (first == last) {
                EXPECT_TRUE(findCommandById(quint32(first)) || outsideCatalogue(first))
                    << t.name << " handles " << first << ", which no catalogue row names";
                continue;
            }
            // A range is either a dynamic menu's block or a run of catalogue rows.
            if (inDynamicBlock(first, last))
                continue;
            for (int id = first; id <= last; ++id)
                EXPECT_TRUE(findCommandById(quint32(id))) << t.name << " handles the range " << first << ".." << last
                                                          << " with " << id << ", which no catalogue row names";
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(CommandIds, ConstantsAgreeWithTheCatalogue)
{
    // A few rows by name: the constant's number is the row's number.
    const struct {
        int id;
        const char16_t *name;
    } rows[] = {
        {ID_FILE_NEW, u"新規作成"},
        {ID_FILE_SAVE_ALL_EXIT, u"すべて保存・終了"},
        {ID_EDIT_UNDO, u"Undo -  元に戻す"},
        {ID_REPLACE, u"置換..."},
        {ID_EX_CURSOR_START, u"カーソル先頭移動"},
        {ID_AUTO_UPDATE_BUILD, u"指定ビルドに自動更新"},
    };
    for (const auto &r : rows) {
        const SCommandEntry *e = findCommandByName(QString::fromUtf16(r.name));
        ASSERT_NE(e, nullptr) << QString::fromUtf16(r.name).toStdString();
        EXPECT_EQ(int(e->id), r.id) << QString::fromUtf16(r.name).toStdString();
    }
    // The ids outside the catalogue really are outside it, and the dynamic
    // blocks start at their catalogue row (the favourite folders excepted).
    for (int id : kCommandIdsOutsideCatalogue)
        EXPECT_EQ(findCommandById(quint32(id)), nullptr) << id;
    std::set<int> firstIds;
    for (const SCommandIdRange &r : kDynamicMenuIdRanges) {
        EXPECT_LT(r.first, r.last);
        EXPECT_TRUE(firstIds.insert(r.first).second);
        if (r.first != ID_FAVORITE_DIRECTORY_FIRST) {
            EXPECT_NE(findCommandById(quint32(r.first)), nullptr) << r.first;
        }
    }
}

}  // namespace
