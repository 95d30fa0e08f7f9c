#pragma once
// The state an engine keeps for its document besides the text: file path and
// time, character code and byte-order mark, write protection, the modified
// flag, the change counters, the local marks and what the last save left.
// CEngineText, and so CEditEngine, derive from it; it is never made alone.

#include "engine/charcode.h"
#include "engine/marks.h"
#include "engine/textpos.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

class CEngineState {
public:
    CEngineState(const CEngineState &) = delete;
    CEngineState &operator=(const CEngineState &) = delete;

    // Whether the text may be edited now: no background read is running and
    // a write-protected file is not kept from edits by the settings (a save
    // in the background does not keep the text from edits).
    bool isEditable() const;
    bool isModified() const { return modified; }
    const QDateTime *getFileTime() const { return m_hasFileTime ? &fileTime : nullptr; }
    void setFileTime(const QDateTime &t)
    {
        fileTime = t;
        m_hasFileTime = true;
    }
    bool hasFileTime() const { return m_hasFileTime; }
    void clearFileTime() { m_hasFileTime = false; }
    // Grows with every line-level change (the bracket and outline caches compare it).
    int changeCount() const { return m_changeCount; }
    // Counts a change of what the text means without a change of the text
    // (a new type, new colouring rules): the caches that compare the count
    // build themselves again.
    void noteMeaningChanged() { ++m_changeCount; }
    const QString &filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    quint8 charCode() const { return m_charCode; }
    void setCharCode(quint8 code) { m_charCode = code; }
    // Write protection the user or a rule asked for.
    bool readOnlyForced() const { return m_readOnlyForced; }
    void setReadOnlyForced(bool on) { m_readOnlyForced = on; }
    // The file's own write protection.
    bool readOnlyAttribute() const { return m_readOnlyAttribute; }
    void setReadOnlyAttribute(bool on) { m_readOnlyAttribute = on; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Line ends were changed by a whole-text conversion since the last save.
    bool newlinesChanged() const { return m_newlinesChanged; }
    void setNewlinesChanged(bool on) { m_newlinesChanged = on; }
    bool hasBom() const { return m_hasBom; }
    void setHasBom(bool on) { m_hasBom = on; }
    // The last save took the blanks at the ends of lines away in the text.
    bool trailingBlanksRemoved() const { return m_trailingBlanksRemoved; }
    // saveFile writes every line end as the document's newline (the lines
    // themselves keep theirs).
    bool convertNewlinesAtSave() const { return m_convertNewlinesAtSave; }
    void setConvertNewlinesAtSave(bool on) { m_convertNewlinesAtSave = on; }
    bool backupAllowed() const { return m_backupAllowed; }
    void setBackupAllowed(bool on) { m_backupAllowed = on; }
    // The type settings belong to this engine alone (setTypeSettings(…, true)).
    bool typeSettingsOwned() const { return m_typeSettingsOwned; }
    // The user chose the type: a new name does not choose another.
    bool typeForced() const { return m_typeForced; }
    void setTypeForced(bool on) { m_typeForced = on; }
    // Where the last edit ended.
    const STextPos &lastEditPos() const { return m_lastEditPos; }
    // The local marks ('a'-'z' and the selection marks).
    const std::array<STextPos, LocalMarkCount> &marks() const { return m_marks; }
    void setLocalMark(int index, const STextPos &pos) { m_marks[size_t(index)] = pos; }
    // The first of 'a'-'z' whose mark is unset; 0 when all are set.
    QChar firstFreeMarkLetter() const;
    // Letter of a mark on the line ('a'-'z', then '<' '>' unless lettersOnly,
    // then global marks of this engine 'A'…); 0 when none.
    QChar markCharAtLine(int line, bool lettersOnly) const;
    // The lines markCharAtLine(line, true) names a mark for, ascending and
    // each once.
    std::vector<int> letterMarkLines() const;
    bool clearMarksAt(const STextPos &pos);
    void clearMarks();
    // Whether a local mark, a global mark or a history entry of this engine
    // lies on the line.
    bool anyMarkOnLine(int line) const;
    // Grows with every change event.
    quint64 changeSerial() const { return m_changeSerial; }
    // Why the last save failed (empty after a success).
    const QString &lastSaveError() const { return m_lastSaveError; }
    void setLastSaveError(const QString &error) { m_lastSaveError = error; }

protected:
    CEngineState() = default;
    ~CEngineState() = default;

    int m_changeCount = 0;
    QString m_filePath;
    quint8 m_charCode = CharCodeUnknown;
    bool m_readOnlyForced = false;
    bool m_readOnlyAttribute = false;
    bool m_readOnly = false;
    bool m_newlinesChanged = false;
    bool m_trailingBlanksRemoved = false;
    bool m_convertNewlinesAtSave = false;
    bool m_backupAllowed = true;
    bool m_typeSettingsOwned = false;
    bool m_typeForced = false;
    STextPos m_lastEditPos;
    std::array<STextPos, LocalMarkCount> m_marks{};
    quint64 m_changeSerial = 0;
    bool m_hasBom = false;
    bool m_hasFileTime = false;
    QDateTime fileTime;
    QString m_lastSaveError;
    bool modified = false;
};
