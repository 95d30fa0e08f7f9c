#pragma once
// A text view as the widget it is, for code that hands views on without
// calling them: the text view an object is, and the widget a text view is.

class CZnView;
class QObject;
class QWidget;

// Null when the object is no text view.
CZnView *asTextView(QObject *object);
// Null for a null view.
QWidget *textViewWidget(CZnView *view);
