/*
 * Radio buttons under one parent exclude one another, and a button's place in m_buttons is the
 * index that the getter, the setter and newlineOf share, so the label order and the switch must
 * change together.
 */
#include "edit/ui/retcodedlg.h"

#include "engine/ui/dialogbuttons.h"

#include <QRadioButton>
#include <QVBoxLayout>

CRetcodeDlg::CRetcodeDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("改行コード変更"));
    auto *layout = new QVBoxLayout(this);
    const char16_t *labels[] = {u"&CRLF", u"&LF", u"C&R"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(QString::fromUtf16(labels[i]), this);
        layout->addWidget(m_buttons[i]);
    }
    layout->addWidget(okCancelButtons(this));
}

int CRetcodeDlg::newlineIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void CRetcodeDlg::setNewlineIndex(int index)
{
    // An index outside 0 to 2, such as -1, leaves the current choice unchanged.
    if (index >= 0 && index < 3)
        m_buttons[index]->setChecked(true);
}

QString CRetcodeDlg::newlineOf(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("\r\n");
    case 1:
        return QStringLiteral("\n");
    case 2:
        return QStringLiteral("\r");
    default:
        return QString();
    }
}
