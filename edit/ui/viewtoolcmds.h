#pragma once
// The text view's tool commands (text conversions, ruled lines, information
// commands, the add-record tool, encryption) in the command map of the
// view's pane.

#include "frame/viewmessages.h"

#include <QtGlobal>

class ITextViewHost;

// The view messages that the layers above the view answer (edits through
// the edit layer, conversions, the clipboard, the vi engine's key queue,
// closing the document, activating the frame).
qint64 answerViewMessage(ITextViewHost *host, EViewMsg message, const SViewParams &params);

