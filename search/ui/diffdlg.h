#pragma once
// The document comparison dialog ("文書比較"): the current document, the
// target (a path, typed or chosen), the four comparison options, whether the
// listing goes to the output and what an edit does to a running comparison.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CDiffDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IdCurrent = 1017,
        IdTarget = 1018,
        IdBrowse = 1016,
        IdIgnoreCase = 1027,
        IdIgnoreHeadTail = 1021,
        IdIgnoreChange = 1022,
        IdIgnoreBlanks = 1023,
        IdOutput = 1076,
        IdEditClear = 1024,
        IdEditReDiff = 1025,
    };
    explicit CDiffDlg(QWidget *parent = nullptr);

    // The fields: read by exec() into the controls and back on OK.
    QString currentName;
    QString target;
    bool ignoreCase = false;
    bool ignoreHeadTail = false;
    bool ignoreChange = false;
    bool ignoreBlanks = false;
    bool output = true;
    int editAtDiff = 1;  // 0 clear, 1 compare again (2, keep as it was, is kept)

    int exec() override;
    // The control with a dialog id (tests drive the dialog through these).
    QWidget *control(int id) const;

private:
    QLineEdit *m_current = nullptr;
    QLineEdit *m_target = nullptr;
    QCheckBox *m_checks[5] = {};
    QRadioButton *m_clear = nullptr;
    QRadioButton *m_reDiff = nullptr;
};
