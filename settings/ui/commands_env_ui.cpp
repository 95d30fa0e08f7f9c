/*
 * Registers two handlers with the settings code: one shows text in an information box, the other
 * maps the pressed button to a SettingsAnswer.
 */
#include "settings/ui/commands_env_ui.h"

#include "settings/commands_env.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

QString boxTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Zuno") : name;
}

}  // namespace

void installSettingsMessageBoxes(QWidget *parent)
{
    // The handlers outlive this call; if the widget is destroyed first, owner.data() gives null
    // and the box opens without a parent.
    QPointer<QWidget> owner(parent);
    setSettingsMessageHandler(
        [owner](const QString &text) { QMessageBox::information(owner.data(), boxTitle(), text); });
    setSettingsQuestionHandler([owner](const QString &text) {
        const auto answer = QMessageBox::question(
            owner.data(), boxTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            return SettingsAnswer::Yes;
        // Escape lands here as Cancel.
        return answer == QMessageBox::No ? SettingsAnswer::No : SettingsAnswer::Cancel;
    });
}
