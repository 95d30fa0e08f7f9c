// Message boxes for the key-map and menu code: installs the handlers of
// settings/commands_env.h that show messages and ask questions with Qt.
#pragma once

class QWidget;

// Messages become information boxes, questions Yes/No/Cancel boxes, both
// over `parent` (may be null) and titled with the application's name.
void installSettingsMessageBoxes(QWidget *parent);
