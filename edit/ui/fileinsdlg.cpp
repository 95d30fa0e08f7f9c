/*
 * Extends Qt's file-open dialog with one check box, whose state the caller reads through
 * expandTemplate() after the dialog has closed.
 */
#include "edit/ui/fileinsdlg.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>

CFileInsDlg::CFileInsDlg(QWidget *parent)
    : QFileDialog(parent, QStringLiteral("ファイル挿入"), QDir::currentPath()), m_expand(nullptr)
{
    // The check box needs the dialog's own widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({QStringLiteral("All File(*.*) (*)"),
                    QStringLiteral("Text File(*.txt) (*.txt)"),
                    QStringLiteral("HTML File(*.htm *.html) (*.htm *.html)"),
                    QStringLiteral("C/C++ File(*.c *.cpp *.cc *.h) (*.c *.cpp *.cc *.h)"),
                    QStringLiteral("ZunoScript File(*.zns) (*.zns)"),
                    QStringLiteral("TeX File(*.tex) (*.tex)"),
                    QStringLiteral("Java File(*.java) (*.java)")});
    m_expand = new QCheckBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄﾏｸﾛ展開(&M)"), this);
    // The box goes into a new row below the existing ones, across all columns. The cast guards
    // against a layout that is not a grid; the box then exists and can be read, but has no place
    // in the layout.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_expand, grid->rowCount(), 0, 1, grid->columnCount());
}

bool CFileInsDlg::expandTemplate() const
{
    return m_expand && m_expand->isChecked();
}
