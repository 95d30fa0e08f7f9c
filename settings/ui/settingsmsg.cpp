// Messages and questions of the settings dialogs (see settingsmsg.h).

#include "settings/ui/settingsmsg.h"

#include <QMessageBox>

namespace {

// Shows a message or asks a question through a replaceable handler or, with none set, through a
// modal QMessageBox. Both handlers live in function-local statics that start empty, so a setter
// can run at any time, and setting an empty function brings the boxes back.
SettingsDialogMessageFn &messageHandler()
{
    static SettingsDialogMessageFn fn;
    return fn;
}

SettingsDialogQuestionFn &questionHandler()
{
    static SettingsDialogQuestionFn fn;
    return fn;
}

}  // namespace

void setSettingsDialogMessageHandler(SettingsDialogMessageFn fn)
{
    messageHandler() = std::move(fn);
}

void settingsMessage(QWidget *parent, const QString &text)
{
    if (messageHandler())
        messageHandler()(parent, text);
    else
        QMessageBox::warning(parent, QStringLiteral("Zuno"), text);
}

void setSettingsDialogQuestionHandler(SettingsDialogQuestionFn fn)
{
    questionHandler() = std::move(fn);
}

int settingsQuestion(QWidget *parent, const QString &text)
{
    if (questionHandler())
        return questionHandler()(parent, text);
    // Escape answers Cancel here, so a caller that needs consent compares with Yes instead of
    // testing for No.
    return QMessageBox::question(parent,
                                 QStringLiteral("Zuno"),
                                 text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::No);
}
