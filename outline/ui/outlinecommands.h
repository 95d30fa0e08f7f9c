#pragma once
// Commands of the outline bar's menu that act on the selected item: its
// path or title copied, its folder in the desktop's file manager, its
// document in a new instance, its node closed, grep preset with its folder.
// Copy and find do nothing while the tree has the focus. What they ask of
// the application comes through IOutlineCommandsHost.

#include "frame/commandtarget.h"

#include <QString>

class COutlineBar;
class QWidget;

class IOutlineCommandsHost {
public:
    // The text document a frame shows closes (asking to save) and its file
    // opens in a new instance of the editor; nothing for other frames.
    virtual void reopenInNewInstance(QWidget *frame) = 0;
    // The grep dialog preset with a folder and file names.
    virtual void runGrepDialog(const QString &folder, const QString &fileTypes) = 0;

protected:
    ~IOutlineCommandsHost() = default;
};

class COutlineBarCommands : public CCommandMapTarget {
public:
    // The host outlives the commands.
    COutlineBarCommands(COutlineBar *bar, IOutlineCommandsHost &host);

private:
    COutlineBar *m_bar;
};
