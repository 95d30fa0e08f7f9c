#pragma once
// A text view as the widget it is, for code that hands views on without
// driving them: the text view an object is, the widget a text view is, and
// the document it shows.

class CZnView;
class IViewDocument;
class QObject;
class QWidget;

// Null when the object is no text view.
CZnView *asTextView(QObject *object);
// Null for a null view.
QWidget *textViewWidget(CZnView *view);
// The view's document (the view must not be null; null when it shows none).
IViewDocument *textViewDocument(CZnView *view);
