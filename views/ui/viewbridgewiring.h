#pragma once
// The one adapter between a secondary view (directory, binary, HTML) and the
// vi engine: the engine's host for the view (what it asks goes to the view's
// ISecondaryView; the status bar, the command line and the mode go to the
// main frame's side) and the view's link to the engine (frame/ui/viewbridge.h).
// The ex commands tell the views apart by the kind the view names; each
// view's feature registers its own ex commands.

#include "edit/exapp.h"
#include "edit/ui/vibridge.h"
#include "frame/ui/viewbridge.h"
#include "views/ui/viewshost.h"

class CViewViLink final : public CViBridge, public IViewViLink {
public:
    // The host's vi engine may be null (no vi engine): the engine calls do
    // nothing then.
    CViewViLink(ISecondaryView *view, const SViewsHost &host);

    // The kind of view the ex commands see.
    EExViewKind exViewKind() const;

    // IViewViLink
    ISecondaryView *view() const override { return m_view; }
    void activate() override { CViBridge::activate(); }
    bool isActive() const override { return isEngineActiveView(); }
    void showMode() override;
    bool commandLineOpen() const override;
    void type(char16_t ch, int count = 0) override { passToEngine(ch, count); }
    void start(const QString &keys) override { sendKeysToEngine(keys); }
    void jumpToMark(char16_t letter, bool lineOnly) override { jumpToEngineMark(letter, lineOnly); }
    bool runKeyTable(QKeyEvent *e) override;

    // IViHost (the rest comes with the bridge)
    EViModeGroup modeGroup() const override
    {
        return m_view->secondaryKind() == ESecondaryViewKind::Binary ? EViModeGroup::Binary : EViModeGroup::Text;
    }
    bool isEditable() const override { return false; }
    bool passKey(char16_t ch, int count) override { return m_view->viewKey(ch, count); }
    QString documentTitle() const override { return m_view->viewTitle(); }
    QString currentDirectory() const override { return m_view->viewDirectory(); }
    void messageBox(const QString &text) override { m_view->viewMessage(text); }
    bool findHexString(const QString &text, bool forward) override { return m_view->viewSearch(text, forward); }
    void redraw() override { m_view->viewRedraw(); }
    void recordCommandCode(quint32 code) override;
    bool outlineBarSearch(const QString &line) override;

protected:
    void afterModeChange() override { m_view->viewRedraw(); }

private:
    ISecondaryView *m_view;
    SViewsHost m_host;
};

// Installs the maker of the secondary views' links to the host's vi engine.
void installViewViLinks(const SViewsHost &host);
