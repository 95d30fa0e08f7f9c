// The file buttons of the key and menu customisation: choose a file, then
// write or read key-definition files (".zkey") and menu files (".mnu").
#pragma once

#include <QString>

#include <functional>

class CKeyMapSet;
class CUserMenu;
class QWidget;

// How a file name is chosen: (parent, title, proposed name, filter, save?)
// → the path, or an empty text when cancelled. The default shows
// QFileDialog (asking before overwriting when saving); tests replace it.
using FileChooserFn = std::function<QString(QWidget *parent, const QString &title, const QString &proposed,
                                            const QString &filter, bool save)>;
void setFileChooser(FileChooserFn fn);

// "キーアサインをファイルに保存": true when written.
bool saveKeyFile(QWidget *parent, const CKeyMapSet &maps);
// "キーアサインをファイルから読み込み": replaces (or with append, overlays) the
// maps that have a section; true when the file was read.
bool loadKeyFile(QWidget *parent, CKeyMapSet &maps, bool append);

// "メニュー定義をファイルに保存" / "メニュー定義をファイルから読み込み".
bool saveMenuFileDialog(QWidget *parent, const CUserMenu &menu);
bool loadMenuFileDialog(QWidget *parent, CUserMenu &menu);
