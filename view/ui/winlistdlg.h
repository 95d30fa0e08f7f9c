#pragma once
// CWinListDlg: the modal "ウィンドウ一覧" of the views in the order they were
// last activated (at most 36). A digit (1-9, 0) or a letter (a-z) picks the
// row of that number at once; Ctrl+J/N and Ctrl+K/P move through the rows;
// "表示" or a double click picks the selected row; "文書を閉じる(&C)" closes the
// selected row's document and leaves the dialog open. It keeps its size
// (never below 360 × 170) and its first column's width in the profile.

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;

class CWinListDlg : public QDialog {
    Q_OBJECT
public:
    // One row: the view, its title (the frame's window text) and its path.
    struct SEntry {
        QPointer<QWidget> view;
        QString title;
        QString path;
    };
    static constexpr int kMaxRows = 36;
    static constexpr int kMinWidth = 360, kMinHeight = 170;

    CWinListDlg(const std::vector<SEntry> &entries, QWidget *parent = nullptr);

    // The view picked; null when none.
    QWidget *chosenView() const { return m_chosen; }
    QTreeWidget *list() const { return m_list; }
    // The label of row i: "1: x" … "9: x", "0: x", then "a: x" … "z: x".
    static QString rowLabel(int row, const QString &title);
    // Picks row i (a key); false when there is no such row.
    bool chooseRow(int row);
    // Closes the selected row's document (a modified one's tab comes forward
    // first); the row goes when its view is gone.
    void closeSelected();

    // Closes a view's document; false when it stayed (the save was cancelled).
    std::function<bool(QWidget *view)> closeView;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void storeSizes();
    QTreeWidget *m_list = nullptr;
    std::vector<SEntry> m_entries;
    QPointer<QWidget> m_chosen;
};
