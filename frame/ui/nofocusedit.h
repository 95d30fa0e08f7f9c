#pragma once
// Read-only text that can be scrolled and read but never keeps the keyboard
// focus: whatever gives it the focus, the focus goes on to its parent.

#include <QPlainTextEdit>

class NoFocusEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoFocusEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};
