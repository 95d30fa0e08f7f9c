#pragma once
// File and folder pickers.

#include <QString>

class QWidget;

// Open-file dialog titled "ファイル指定" with the file name "*." plus the
// default extension, starting in initialFolder (else the current
// directory); true and the chosen path on OK.
bool chooseFile(QString &out, const QString &defaultExtension, const QString &initialFolder, QWidget *parent = nullptr);
// Folder picker (directories only) titled by the caller or else
// "ディレクトリを選択してください"; true and the folder's path when one was chosen.
bool chooseFolder(QWidget *owner, QString &out, const QString &title = QString());
