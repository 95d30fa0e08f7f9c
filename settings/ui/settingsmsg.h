#pragma once
// Messages and questions of the settings dialogs: modal boxes, replaceable
// by tests.

#include <QString>

#include <functional>

class QWidget;

using SettingsMessageFn = std::function<void(QWidget *parent, const QString &text)>;
void setSettingsMessageHandler(SettingsMessageFn fn);
void settingsMessage(QWidget *parent, const QString &text);

// A question with Yes, No and Cancel; the answer as a QMessageBox button.
using SettingsQuestionFn = std::function<int(QWidget *parent, const QString &text)>;
void setSettingsQuestionHandler(SettingsQuestionFn fn);
int settingsQuestion(QWidget *parent, const QString &text);
