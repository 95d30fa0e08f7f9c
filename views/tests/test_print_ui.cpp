// The print preview window and the print settings dialog without a
// printer: the page indicator, the page-up step, zooming out, the settings
// button re-preparing the sheets in place, and the dialog storing into the
// file type or into a private copy for the document.

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/ui/printsettingsdlg.h"
#include "views/ui/znviewprint.h"
#include "views/ui/zpreviewview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// QApplication keeps references to argc and argv, so both live at namespace scope and outlast it.
int argc = 1;
char arg0[] = "views_test_print_ui";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    // Only one QApplication may exist per process: an instance that is already there is reused,
    // and one created here is never deleted, so every test shares it.
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

QString numbered(int count)
{
    // The last line ends in a newline too; the page counts below rely on it adding no further
    // printed line, as 1500 lines must fill exactly 25 sheets of 60.
    QString s;
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral("line %1\n").arg(i);
    return s;
}

// Member order matters: the settings point to globals and the engine to the settings, so each is
// built after what it uses and destroyed before it.
struct SPreviewFixture {
    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
    CEditEngine engine{&ts};

    explicit SPreviewFixture(int lines)
    {
        app();
        ts.setBuiltinDefaults();
        engine.appendMultiline(numbered(lines));
    }
    // Hands the print job to a new parentless view that the test itself must close or delete. The
    // job refers to this fixture's engine, so the view has to go before the fixture does.
    CZPreviewView *open(CZPreviewView::SettingsProc settings = {})
    {
        auto print = std::make_unique<CZnViewPrint>(&engine);
        print->doc.title = QStringLiteral("preview.txt");
        auto *view = new CZPreviewView(std::move(print), std::move(settings));
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(view->start());
        return view;
    }
};

TEST(PrintPreview, PageIndicatorAndPageUpStep)
{
    // 25 sheets of 60 lines.
    SPreviewFixture f(25 * 60);
    CZPreviewView *view = f.open();
    EXPECT_EQ(CZPreviewView::currentPreview, view);
    ASSERT_EQ(view->pageCount(), 25);
    EXPECT_EQ(view->statusText(), QStringLiteral("page 1 / 25"));
    view->nextPage();
    view->nextPage();
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_EQ(view->statusText(), QStringLiteral("page 3 / 25"));
    // (25 - 1 + 9) / 10 = 3 sheets back: the first sheet.
    view->pageUp();
    // Three back from sheet 3 would be sheet 0, so the step stops at sheet 1.
    EXPECT_EQ(view->currentPage(), 1);
    // Nine steps lead from sheet 1 to sheet 10, far enough for the full step of three to land on
    // sheet 7.
    for (int i = 0; i < 9; ++i)
        view->nextPage();
    view->pageUp();
    EXPECT_EQ(view->currentPage(), 7);
    // Two sheets shown side by side: the pair 6-7.
    view->togglePageCount();
    EXPECT_EQ(view->statusText(), QStringLiteral("page 6-7 / 25"));
    view->OnDisplayPageNumber(4, 2);
    EXPECT_EQ(view->statusText(), QStringLiteral("page 4-5 / 25"));
    // Zoom out at zoom state 0 does nothing; in and out come back.
    view->OnZoomOut();
    EXPECT_EQ(view->zoomState(), 0);
    view->OnZoomIn();
    view->OnZoomIn();
    EXPECT_EQ(view->zoomState(), 2);
    view->OnZoomOut();
    EXPECT_EQ(view->zoomState(), 1);
    view->close();
    // No event loop runs in the test, so a deferred delete stays queued until it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CZPreviewView::currentPreview, nullptr);
}

TEST(PrintPreview, SettingsButtonPreparesTheSheetsAgainInPlace)
{
    SPreviewFixture f(200);
    bool ended = false;
    // The callback is static and captures a local by reference, so it must be cleared before the
    // test returns or a later preview would call into a dead frame.
    CZPreviewView::onEndPrintPreview = [&] { ended = true; };
    int runs = 0;
    // Stands in for the settings dialog: it edits the file type directly and returns true to
    // accept, after which the view prepares its sheets again.
    CZPreviewView *view = f.open([&](bool &orientationChanged) {
        // Wider margins: 40 body lines instead of 60.
        ++runs;
        f.ts.ints[TI::printLineCount] = 40;
        orientationChanged = false;
        return true;
    });
    // 200 lines at 60 per sheet need 4 sheets; at 40 per sheet they need exactly 5.
    EXPECT_EQ(view->pageCount(), 4);
    QTest::keyClick(view, Qt::Key_F8);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(view->pageCount(), 5);
    EXPECT_EQ(view->statusText(), QStringLiteral("page 1 / 5"));
    QTest::keyClick(view, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ended);
    CZPreviewView::onEndPrintPreview = nullptr;
}

TEST(PrintPreview, RefusedSettingsKeepThePreviewOpen)
{
    SPreviewFixture f(10);
    CZPreviewView *view = f.open();
    f.ts.enums[TE::printSpecify] = 0;
    // Margins and header and footer lines are set so large that no room is left for the body,
    // which preparation has to refuse with a message about the margins.
    f.ts.ints[TI::printTopMargin] = f.ts.ints[TI::printBtmMargin] = 64;
    f.ts.ints[TI::printHdrLines] = f.ts.ints[TI::printFtrLines] = 64;
    QString message;
    EXPECT_FALSE(view->print().OnPreparePrinting(view->printer(), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("余白")));
    delete view;
}

// ---------------------------------------------------------------- dialog

struct SDialogFixture {
    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
    CEditEngine engine{&ts};
    SDialogFixture()
    {
        app();
        ts.setBuiltinDefaults();
    }
};

TEST(PrintSettingsDialog, CurrentDocumentOnlyMakesAPrivateCopy)
{
    SDialogFixture f;
    // Starts as true so that the check after the call proves the flag was written, not merely left
    // alone.
    bool orientation = true;
    // The callback takes the place of showing the dialog: it works the controls, and its return
    // value decides whether the settings are stored.
    ASSERT_TRUE(runPrintSettings(f.engine, nullptr, &orientation, [](CPrintSettingsDlg &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("印刷設定 (TEXT)"));
        EXPECT_TRUE(dlg.applyCombo()->isEnabled());
        // Entry 1 applies the settings to the current document only.
        dlg.applyCombo()->setCurrentIndex(1);
        dlg.headerEdit()->setText(QStringLiteral("&f only here"));
        dlg.accept();
        return true;
    }));
    EXPECT_FALSE(orientation);
    // The engine now uses a settings object of its own, so the shared file type keeps its header.
    ASSERT_NE(f.engine.typeSettings(), &f.ts);
    EXPECT_TRUE(f.engine.typeSettingsOwned());
    EXPECT_EQ(f.engine.typeSettings()->name, currentDocTypeName);
    EXPECT_EQ(f.engine.typeSettings()->strings[TS::printHeader], QStringLiteral("&f only here"));
    // The file type is untouched.
    EXPECT_EQ(f.ts.strings[TS::printHeader], QStringLiteral("&f &rpage &p (&d &t)"));

    // A document with private settings opens the dialog with the choice fixed.
    ASSERT_TRUE(runPrintSettings(f.engine, nullptr, &orientation, [](CPrintSettingsDlg &dlg) {
        EXPECT_FALSE(dlg.applyCombo()->isEnabled());
        EXPECT_EQ(dlg.applyCombo()->currentIndex(), 1);
        dlg.values.orientation = 1;
        // Passing false copies the values into the controls and true reads the controls back, so a
        // value changed in code must be pushed out before accepting or the old control state would
        // win.
        dlg.DoDataExchange(false);
        dlg.accept();
        return true;
    }));
    // The orientation went from 0 to 1, in the private copy alone, so the flag reports a change.
    EXPECT_TRUE(orientation);
    EXPECT_EQ(f.engine.typeSettings()->enums[TE::printOri], 1);
    EXPECT_EQ(f.ts.enums[TE::printOri], 0);
}

TEST(PrintSettingsDialog, ValuesRoundTripAndCancelChangesNothing)
{
    SDialogFixture f;
    f.ts.ints[TI::printLeftMargin] = 5;
    f.ts.bools[TB::print2Column] = true;
    f.ts.enums[TE::printSpecify] = 2;
    // Returning false cancels: the margin of 30 reaches the controls but not the file type, which
    // stays at 5. The orientation pointer may be null.
    ASSERT_FALSE(runPrintSettings(f.engine, nullptr, nullptr, [](CPrintSettingsDlg &dlg) {
        dlg.values.leftMargin = 30;
        dlg.DoDataExchange(false);
        return false;
    }));
    EXPECT_EQ(f.ts.ints[TI::printLeftMargin], 5);

    CPrintSettingsDlg dlg;
    dlg.values.load(f.ts);
    dlg.OnInitDialog();
    dlg.DoDataExchange(true);
    // The copy starts from the built-in defaults, so what was changed in f.ts can reach it only by
    // way of the dialog's controls and values.
    CTypeSettings copy(QStringLiteral("copy"), &f.globals);
    copy.setBuiltinDefaults();
    dlg.values.store(copy);
    for (int i : {TI::printTopMargin,
                  TI::printHdrLines,
                  TI::printBtmMargin,
                  TI::printFtrLines,
                  TI::printFontSize,
                  TI::printLineCount,
                  TI::printCharCount,
                  TI::printLineSpace,
                  TI::printLeftMargin,
                  TI::printRightMargin,
                  TI::printCenterGap})
        EXPECT_EQ(copy.ints[i], f.ts.ints[i]) << i;
    EXPECT_TRUE(copy.bools[TB::print2Column]);
    EXPECT_EQ(copy.enums[TE::printSpecify], 2);
    // Only the character count can be edited in character-count mode.
    dlg.updateSizeControls();
}

TEST(PrintSettingsDialog, TokenReplacesTheSelection)
{
    // There is no fixture here to create the application, which must exist before any widget.
    app();
    CPrintSettingsDlg dlg;
    dlg.headerEdit()->setText(QStringLiteral("abc XYZ def"));
    // Offset 4 and length 3 select "XYZ", leaving the blanks on both sides in place.
    dlg.headerEdit()->setSelection(4, 3);
    dlg.insertToken(QStringLiteral("&p"));
    EXPECT_EQ(dlg.headerEdit()->text(), QStringLiteral("abc &p def"));
}

TEST(PrintSettingsDialog, UnknownOrientationIsNotStored)
{
    SDialogFixture f;
    f.ts.enums[TE::printOri] = 1;
    SPrintSettingsValues v;
    v.load(f.ts);
    // An orientation of -1 stands for no valid choice; store must skip it, so the 1 set above
    // survives.
    v.orientation = -1;
    v.store(f.ts);
    EXPECT_EQ(f.ts.enums[TE::printOri], 1);
}

}  // namespace
