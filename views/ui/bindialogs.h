#pragma once
// The binary view's dialogs: find (242, "検索"), jump (244, "ジャンプ") and
// the Ctrl+L command list.

#include <QDialog>

class CBinView;
class QButtonGroup;
class QComboBox;
class QLineEdit;

class CBinFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBinFindDlg(CBinView *view);
    // Reads the controls and searches; true when found.
    bool findStep();

    int direction = 1;  // 0 backwards, 1 forwards
    int wrapMode = 0;   // 0 wrap, 1 confirm, 2 stop
    int endian = 0;     // 0 big-endian, 1 little-endian
    QString text;

private:
    CBinView *m_view;
    QComboBox *m_text;
    QButtonGroup *m_direction, *m_wrap, *m_endian;
};

class CBinJumpDlg : public QDialog {
    Q_OBJECT
public:
    CBinJumpDlg(quint32 caret, QWidget *parent);
    // The hexadecimal digits at the start of the address field.
    quint32 addressValue() const;
    int target = 0;  // 0 address, 1 document start, 2 document end

private:
    QLineEdit *m_address;
    QButtonGroup *m_target;
};

// The 36 rows of the vi keys of the binary view: (key string, shown key,
// description).
struct SBinCommandRow {
    const char16_t *keys;
    const char16_t *shown;
    const char16_t *description;
};
extern const SBinCommandRow kBinCommandRows[36];

// Shows the command list; the keys of the chosen row or the typed filter
// text, empty when cancelled. Until the program's candidate picker exists
// this is a list dialog of its own.
QString runBinCommandList(QWidget *parent);
