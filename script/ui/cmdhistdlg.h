#pragma once
// CCmdHistDlg: the modal "コマンド履歴" (dialog 195). It lists the newest
// history codes but the newest one (the command that opened it), oldest at
// the top: keys and commands only. "&DynMcr選択" selects the run the dynamic
// macro would perform; "ｺﾏﾝﾄﾞ実行(&E)", "&KeyMacro変換" and "ｽｸﾘﾌﾟﾄ変換" take
// the selected rows (top to bottom) and close the dialog with their action.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QTreeWidget;

class CCmdHistDlg : public QDialog {
    Q_OBJECT
public:
    enum EAction { None = 0, ToKeyboardMacro = 1, Execute = 2, ToScript = 3 };
    static constexpr int kListId = 1014, kDynMacroId = 1116, kExecuteId = 1117, kScriptId = 1118, kKeyMacroId = 1119;

    // recent: the history's newest codes, newest first.
    explicit CCmdHistDlg(const std::vector<uint32_t> &recent, QWidget *parent = nullptr);

    // One listed row: "key" or "CMD", the code column and the text column.
    struct SRow {
        QString type, code, text;
        uint32_t value = 0;
    };
    // The rows for the newest-first codes: all but the newest, oldest first;
    // codes that are neither keys nor commands (and the dialog's own
    // command) are left out.
    static std::vector<SRow> rowsFor(const std::vector<uint32_t> &recent);

    QTreeWidget *list() const { return m_list; }
    EAction action() const { return m_action; }
    const std::vector<uint32_t> &selectedCodes() const { return m_selected; }

    // The buttons' work (also reachable from tests).
    void selectDynamicMacro();
    void chooseAction(EAction action);

    // Replaces the message box (tests).
    std::function<void(const QString &text)> messageHook;

private:
    void message(const QString &text);
    QTreeWidget *m_list = nullptr;
    std::vector<SRow> m_rows;
    std::vector<uint32_t> m_selected;
    EAction m_action = None;
};
