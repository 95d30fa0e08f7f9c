#pragma once
// The message board ("1行掲示板"): a modeless dialog listing the latest
// one-line messages of the web services' host; a message is posted under a
// nickname (the nickname setting at first; what is typed here is not
// stored). A failed post keeps the typed message.

#include <QDialog>

class CHotStatic;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CBBS1Dlg : public QDialog {
    Q_OBJECT
public:
    explicit CBBS1Dlg(QWidget *parent = nullptr);
    ~CBBS1Dlg() override;

    void loadMessages();
    void onPost();

    QTreeWidget *list() const { return m_list; }
    QLineEdit *nicknameEdit() const { return m_nickname; }
    QLineEdit *messageEdit() const { return m_message; }
    QPushButton *postButton() const { return m_post; }
    QPushButton *reloadButton() const { return m_reload; }
    CHotStatic *reportLink() const { return m_link; }

private:
    QTreeWidget *m_list = nullptr;
    QLineEdit *m_nickname = nullptr, *m_message = nullptr;
    QPushButton *m_post = nullptr, *m_reload = nullptr, *m_delete = nullptr, *m_close = nullptr;
    CHotStatic *m_link = nullptr;
};
