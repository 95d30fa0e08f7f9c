#pragma once
// Messages and questions of the settings dialogs: modal boxes, replaceable
// by tests.

#include <QString>

#include <functional>

class QWidget;

// Their handlers are the dialogs' own, apart from the program-wide ones of
// settings/commands_env.h, which have no parent window.
using SettingsDialogMessageFn = std::function<void(QWidget *parent, const QString &text)>;
void setSettingsDialogMessageHandler(SettingsDialogMessageFn fn);
void settingsMessage(QWidget *parent, const QString &text);

// A question with Yes, No and Cancel; the answer as a QMessageBox button.
using SettingsDialogQuestionFn = std::function<int(QWidget *parent, const QString &text)>;
void setSettingsDialogQuestionHandler(SettingsDialogQuestionFn fn);
int settingsQuestion(QWidget *parent, const QString &text);
