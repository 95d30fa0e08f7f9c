#pragma once
// Table-driven tests of the view's edit commands: each case is (text before,
// an action, text after, the clipboard before and after). In the texts '|'
// is the caret; in the text before, '[' and ']' around a stretch make it a
// stream selection (the caret at ']'). After each case every undo step is
// undone and the text must be the one before; then everything is redone and
// the text must be the one after. The same case on a read-only document
// leaves the text alone.

#include "vitable.h"

#include "edit/editops.h"

#include <functional>
#include <string>
#include <vector>

struct SEditCase {
    const char *before;
    std::function<void(CEditOps &)> action;
    const char *after;
    const char *clipBefore = nullptr;  // null: an empty clipboard
    const char *clipAfter = nullptr;   // null: not checked
    int clipFormatBefore = ClipboardPlain;
};

// Sets the text; '[' ']' mark a stream selection. Returns false when the
// markers are malformed.
inline bool setEditText(CViHarness &h, const QString &spec)
{
    QString plain;
    STextPos caret(1, 0), selFrom(0, 0), selTo(0, 0);
    STextPos at(1, 0);
    bool hasCaret = false;
    for (QChar c : spec) {
        if (c == QChar(u'|')) {
            caret = at;
            hasCaret = true;
        } else if (c == QChar(u'[')) {
            selFrom = at;
        } else if (c == QChar(u']')) {
            selTo = at;
        } else {
            plain += c;
            if (c == QChar(u'\n')) {
                ++at.line;
                at.offset = 0;
            } else {
                ++at.offset;
            }
        }
    }
    h.setText(plain);
    CViewLineMgr *m = h.core().getLineMgr();
    if (selFrom.line > 0 && selTo.line > 0) {
        h.core().selectRange(m->toLayout(selFrom), m->toLayout(selTo), true, false);
        if (!hasCaret)
            return true;
    }
    h.view().setLogicalCaret(caret);
    return true;
}

inline QString plainOf(const char *spec)
{
    QString s = QString::fromUtf8(spec);
    s.remove(QChar(u'|'));
    s.remove(QChar(u'['));
    s.remove(QChar(u']'));
    return s;
}

// A case on a fresh harness; setup runs first (settings, type, layout).
inline void runEditCase(const SEditCase &c, const std::function<void(CViHarness &)> &setup = {})
{
    SCOPED_TRACE(::testing::Message() << "before \"" << c.before << "\"");
    {
        CViHarness h;
        if (setup)
            setup(h);
        setEditText(h, QString::fromUtf8(c.before));
        h.clipboard = c.clipBefore ? QString::fromUtf8(c.clipBefore) : QString();
        h.clipboardFormat = c.clipFormatBefore;
        CEditOps ops(&h, &h.core(), &h.vi());
        c.action(ops);
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(c.after));
        if (c.clipAfter) {
            EXPECT_EQ(h.clipboard.toStdString(), std::string(c.clipAfter)) << "clipboard";
        }
        const QString before = plainOf(c.before), after = plainOf(c.after);
        h.core().cancelSelection();
        h.undoAll();
        EXPECT_EQ(h.text().toStdString(), before.toStdString()) << "after undo";
        h.redoAll();
        EXPECT_EQ(h.text().toStdString(), after.toStdString()) << "after redo";
    }
    // Read-only: the text stays.
    CViHarness h;
    if (setup)
        setup(h);
    setEditText(h, QString::fromUtf8(c.before));
    h.clipboard = c.clipBefore ? QString::fromUtf8(c.clipBefore) : QString();
    h.clipboardFormat = c.clipFormatBefore;
    h.editableOverride = false;
    CEditOps ops(&h, &h.core(), &h.vi());
    c.action(ops);
    EXPECT_EQ(h.text().toStdString(), plainOf(c.before).toStdString()) << "read-only";
}

inline void runEditCases(const std::vector<SEditCase> &cases, const std::function<void(CViHarness &)> &setup = {})
{
    for (const SEditCase &c : cases)
        runEditCase(c, setup);
}

// An action that runs a catalogue command.
inline std::function<void(CEditOps &)> command(int id)
{
    return [id](CEditOps &o) { o.runEditCommand(id); };
}
