#pragma once
// CDirAliasDlg ("dir alias"): the directory aliases of the settings, with
// "~(HOME)" or "~zns", in a list to choose from; Ctrl+J/N and Ctrl+K/P move
// the selection (wrapping), "cd" or a double click confirms.

#include "views/diralias.h"

#include <QDialog>

#include <memory>
#include <optional>

class CGlobalValues;
class QTreeWidget;

class CDirAliasDlg : public QDialog {
    Q_OBJECT
public:
    CDirAliasDlg(const CGlobalValues &settings, const std::optional<QString> &namePrefix, QWidget *parent = nullptr);

    QString selectedDir;
    QTreeWidget *list() const { return m_list; }
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int delta);
    QTreeWidget *m_list;
};

// The dialog over the process-wide settings' aliases (null before the
// settings exist).
std::unique_ptr<CDirAliasDlg> globalDirAliasDlg(const std::optional<QString> &namePrefix, QWidget *parent);
// Shows that dialog with no prefix; true with the chosen folder in dir when
// confirmed (false before the settings exist).
bool chooseDirAlias(QWidget *parent, QString &dir);
