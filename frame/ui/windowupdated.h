#pragma once
// The end of a window's update: its widgets have painted and their pixels
// have been handed to the display. A widget may leave work for that moment,
// such as reading back what it painted on the window's backing store while
// nothing else has painted over it. The application reports each window's
// update as it ends (CZnApp::notify). Where nothing reports it, the work is
// never run: whoever asks for it does it also when it next needs it.

#include <functional>

class QObject;
class QWidget;

// Runs work once, as the update of window that is running ends (or its next
// one, asked outside an update); not at all if owner is gone by then. Work
// the owner asked for that window and not yet run is replaced.
void whenWindowUpdated(QWidget *window, QObject *owner, std::function<void()> work);

// Called by the application as an update of window ends.
void windowUpdated(QWidget *window);
