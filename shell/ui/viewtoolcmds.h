#pragma once
// The text view's tool commands (text conversions, ruled lines, information
// commands, the add-record tool, encryption) in the command map of the
// view's pane.

#include "frame/viewmessages.h"

#include <QtGlobal>

class CCommandMap;
class CViewViHost;

// The view messages that the layers above the view answer (edits through
// the edit layer, conversions, the clipboard, the vi engine's key queue,
// closing the document, activating the frame).
qint64 answerViewMessage(CViewViHost *host, EViewMsg message, const SViewParams &params);

// Turns the application's ruled-line mode on or off: the key tables of the
// mode and the mode pane follow; turning it on ends the BOX mode when the
// global "exclusiveBoxKeisen" is on.
void setAppRuledLineMode(bool on);
// Turns the box-selection mode on or off; turning it on ends the ruled-line
// mode when the two are exclusive.
void setAppBoxSelectMode(bool on);
