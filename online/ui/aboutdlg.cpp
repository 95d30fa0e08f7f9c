// The About box: version, launch counts, notice, program file and checksum.
#include "online/ui/aboutdlg.h"

#include "engine/profile.h"
#include "online/programinfo.h"
#include "online/ui/hotstatic.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const char *const kProductAddress = "https://www.kelto.example/zuno/";
}

// Everything is filled in once here. The version and program fields stay as members because
// versionLine() and programLine() read their text back; the other widgets need no pointer, as the
// dialog deletes its children.
CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    const SBuildDate d = programBuildDate();
    // A count missing from the profile shows as 0. The arg() calls bind to the second literal
    // alone, before the parts are joined.
    setWindowTitle(QStringLiteral("Zuno (")
                   + QStringLiteral("起動回数：%1, オープン回数：%2")
                         .arg(getProfileInt(QStringLiteral("misc"), QStringLiteral("execCount"), 0))
                         .arg(getProfileInt(QStringLiteral("misc"), QStringLiteral("openCount"), 0))
                   + u')');

    auto *icon = new QLabel(this);
    // An application without a window icon gets the style's file icon, so the label is not left
    // blank.
    const QIcon appIcon =
        QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));

    m_version = new QLineEdit(this);
    m_version->setReadOnly(true);
    m_version->setFrame(false);
    // Month and day are padded to two digits: 2024, 3, 7 becomes 2024/03/07.
    m_version->setText(QString::asprintf(
        "Zuno version %s %4d/%02d/%02d", qPrintable(QString::fromUtf16(ZnApp::kVersionStamp)), d.year, d.month, d.day));

    auto *link = new CHotStatic(QLatin1String(kProductAddress), this);
    link->setObjectName(QStringLiteral("productLink"));
    link->setUrl(QLatin1String(kProductAddress));

    // __DATE__ reads like "Mar  7 2024", so its last four characters are the year this source was
    // compiled.
    const QString built = QStringLiteral(__DATE__).right(4);
    auto *notice = new QLabel(QStringLiteral("Copyright (C) %1 Kelto").arg(built), this);

    const QString path = QApplication::applicationFilePath();
    const qint64 sum = programFileChecksum(path);
    m_program = new QLineEdit(this);
    m_program->setReadOnly(true);
    // Only the low 32 bits of the sum are shown, as eight hex digits: 0x1a2b appears as 00001a2b.
    m_program->setText(QString::asprintf("%s (%08x)", qPrintable(path), unsigned(quint32(sum))));
    m_program->setMinimumWidth(360);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->addWidget(m_version);
    col->addWidget(link);
    col->addWidget(notice);
    col->addWidget(m_program);
    top->addLayout(col, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

QString CAboutDlg::versionLine() const
{
    return m_version->text();
}
QString CAboutDlg::programLine() const
{
    return m_program->text();
}
