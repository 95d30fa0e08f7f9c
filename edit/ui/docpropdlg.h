#pragma once
// The document properties dialog ("ドキュメントプロパティ"): file name, path,
// counts and file time read-only; character code, byte-order mark, write
// protection, newline code and file type to change. "更新" accepts, "閉じる"
// cancels; the caller applies the record (document/docprops.h).

#include "document/docprops.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class CZnDoc;

class CDocPropDlg : public QDialog {
    Q_OBJECT
public:
    // The type list holds the given names, the record's type chosen.
    CDocPropDlg(const SDocProperties &props, const QStringList &typeNames, QWidget *parent = nullptr);
    // The controls read back.
    SDocProperties properties() const;

    QButtonGroup *codeGroup() const { return m_code; }
    QButtonGroup *newlineGroup() const { return m_newline; }
    QCheckBox *bomCheck() const { return m_bom; }
    QCheckBox *writeProtectCheck() const { return m_writeProtect; }
    QCheckBox *changeNewlineCheck() const { return m_changeNewline; }
    QComboBox *typeList() const { return m_type; }

private:
    void updateEnabled();

    SDocProperties m_props;
    QButtonGroup *m_code;
    QButtonGroup *m_newline;
    QCheckBox *m_bom;
    QCheckBox *m_writeProtect;
    QCheckBox *m_changeNewline;
    QComboBox *m_type;
};

// The dialog for a view's document over the view's window, its type list
// holding typeNames; on "更新" the choices are applied and every view of the
// document redrawn; a type that does not exist is reported. False when there
// is no document or the dialog was closed.
bool showDocumentProperties(CZnDoc *doc, QWidget *parent, const QStringList &typeNames,
                            const std::function<void(const QString &)> &report);
