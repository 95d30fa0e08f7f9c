// The heading-rule editor: rows ordered by level, moves, replacement, the
// kinds written back to the type, the notice and the discard question.

#include "outline/ui/olheadingdlg.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

QApplication *app()
{
    // QApplication refers to argc and argv for its whole life, so they are static like the
    // application itself. One that already exists in the process is reused, as Qt allows only one.
    static int argc = 1;
    static char name[] = "outline_test_olheadingdlg";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

// "level:pattern column:heading" per row.
QString rowsOf(const COLHeadingDlg &d)
{
    QStringList out;
    for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = d.list()->topLevelItem(i);
        out << it->text(0) + u':' + it->text(1) + u':' + it->text(2);
    }
    return out.join(u'|');
}

// Fills the fields first, because addRule() reads them. The new row is selected afterwards, so a
// following levelDown() works on it.
void add(COLHeadingDlg &d, int level, const char *pattern, const char *heading = "", int icon = 1)
{
    d.levelBox()->setValue(level);
    d.iconBox()->setCurrentIndex(icon);
    d.patternEdit()->setText(QString::fromUtf8(pattern));
    d.headingEdit()->setText(QString::fromUtf8(heading));
    d.addRule();
}

// Members are built in this order: the application before any widget, and the globals before the
// type settings that take their address.
struct SFixture {
    QApplication *a = app();
    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
};

TEST(OLHeadingDlg, RowsStayOrderedByLevel)
{
    SFixture f;
    f.ts.outlineHeadings.clear();
    COLHeadingDlg d(&f.ts);
    QStringList notices;
    // The hook collects the notices, so the refused empty pattern below can be checked by its
    // text.
    d.notice = [&](const QString &t) { notices << t; };
    add(d, 2, "a");
    add(d, 1, "b");
    add(d, 2, "c");
    // The pattern cell is indented by level, not at all at 1 and by two blanks at 2, so it is not
    // the bare pattern that the rule holds.
    EXPECT_EQ(rowsOf(d), QLatin1String(" 1:b:| 2:  a:| 2:  c:"));
    EXPECT_EQ(d.list()->currentItem(), d.list()->topLevelItem(2));
    add(d, 3, "");
    EXPECT_EQ(notices, QStringList{QStringLiteral("パターンが指定されていません。")});
    EXPECT_EQ(d.list()->topLevelItemCount(), 3);

    // Up on level 1 and down on level 20 do nothing; otherwise the row moves
    // to the end of its new level.
    d.list()->setCurrentItem(d.list()->topLevelItem(0));
    d.levelUp();
    EXPECT_EQ(rowsOf(d), QLatin1String(" 1:b:| 2:  a:| 2:  c:"));
    // Row "b" goes from level 1 to 2 and lands behind "a" and "c", which were there first.
    d.levelDown();
    EXPECT_EQ(rowsOf(d), QLatin1String(" 2:  a:| 2:  c:| 2:  b:"));
    // Level 20 is the lowest one; the row just added is selected, so the next call tries to push
    // it further.
    add(d, 20, "z");
    d.levelDown();
    EXPECT_EQ(d.rows().rows().back().level, 20);

    // Editing puts the pattern back without its indentation.
    d.list()->setCurrentItem(d.list()->topLevelItem(1));
    d.editSelected();
    EXPECT_EQ(d.patternEdit()->text(), QLatin1String("c"));
    EXPECT_EQ(d.levelBox()->value(), 2);
    d.patternEdit()->setText(QStringLiteral("c2"));
    // An unchanged level keeps the row's place. The level set to 1 below moves it to the front and
    // takes off the indentation. It stays selected, so deleteRule() then removes "c2".
    d.replaceRule();
    EXPECT_EQ(rowsOf(d).section(u'|', 1, 1), QLatin1String(" 2:  c2:"));
    d.levelBox()->setValue(1);
    d.replaceRule();
    EXPECT_EQ(rowsOf(d).section(u'|', 0, 0), QLatin1String(" 1:c2:"));
    d.deleteRule();
    EXPECT_EQ(rowsOf(d), QLatin1String(" 2:  a:| 2:  b:| 20:                                      z:"));
}

TEST(OLHeadingDlg, OkWritesKindsBackAndCancelAsks)
{
    SFixture f;
    f.ts.outlineHeadings.clear();
    {
        // The first dialog is destroyed before the second is built, so the three rows seen there
        // come from what accept() wrote to the type.
        COLHeadingDlg d(&f.ts);
        // No kind is entered anywhere; accept() derives it from the fields. "^#+ " comes back as
        // 3, "1." with the heading "*" as 2 and the plain mark as 1.
        add(d, 1, "^#+ ", "", 2);
        add(d, 2, "1.", "*");
        add(d, 3, "■");
        d.accept();
        ASSERT_EQ(f.ts.outlineHeadings.size(), 3u);
        EXPECT_EQ(f.ts.outlineHeadings[0].kind, 3);
        EXPECT_EQ(f.ts.outlineHeadings[0].icon, 2);
        EXPECT_EQ(f.ts.outlineHeadings[1].kind, 2);
        EXPECT_EQ(f.ts.outlineHeadings[1].headingTemplate, QLatin1String("*"));
        EXPECT_EQ(f.ts.outlineHeadings[2].kind, 1);
        EXPECT_EQ(f.ts.outlineHeadings[2].level, 3);
    }
    COLHeadingDlg d(&f.ts);
    EXPECT_EQ(d.list()->topLevelItemCount(), 3);
    int asked = 0;
    // Takes the place of the question box and must return the value of a button; No keeps the
    // dialog open with its edits.
    d.askDiscard = [&](const QString &) {
        ++asked;
        return int(QMessageBox::No);
    };
    d.show();
    d.reject();
    EXPECT_EQ(asked, 0);  // nothing changed: closes at once
    EXPECT_FALSE(d.isVisible());
    // The first reject() hid the dialog, so it has to be shown again before isVisible() can tell
    // whether the second one left it open.
    d.show();
    add(d, 1, "x");
    d.reject();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(d.isVisible());
    // The fourth row exists in the dialog alone, as a refused reject() writes nothing to the type.
    EXPECT_EQ(f.ts.outlineHeadings.size(), 3u);
}

// A label with an access key ("(&L)") has the field it leads to; without
// one Qt shows the "&" itself and the key does nothing.
TEST(OLHeadingDlg, AccessKeyLabelsLeadToTheirFields)
{
    SFixture f;
    COLHeadingDlg d(&f.ts);
    int withKey = 0;
    for (const QLabel *label : d.findChildren<QLabel *>()) {
        if (!label->text().contains(u'&'))
            continue;
        ++withKey;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    }
    // Without a lower bound the loop would also pass if no label had an access key.
    EXPECT_GE(withKey, 4);
    const auto labels = d.findChildren<QLabel *>();
    const auto level = std::find_if(
        labels.begin(), labels.end(), [](const QLabel *l) { return l->text().contains(QLatin1String("(&L)")); });
    ASSERT_NE(level, labels.end());
    // The loop only asks for some field; this asks for the right one.
    EXPECT_EQ((*level)->buddy(), d.levelBox());
}

}  // namespace
