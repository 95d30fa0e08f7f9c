#pragma once
// The lines of an engine's text as reading code sees them: how many there
// are, each line's text, length, content and record, the text between two
// positions, the end position, the line end the text uses and the type
// settings it is read under, with the state of CEngineState. CEngineText
// derives from it and adds the per-line flags; code that only reads lines
// takes a CEngineLines.
//
// Positions are STextPos {line from 1, offset in UTF-16 units}; a line's text
// includes its newline (CR LF, LF or CR) and only the last line may lack one.

#include "engine/charcode.h"
#include "engine/enginestate.h"
#include "engine/linemgr.h"

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>

class CTypeSettings;

class CEngineLines : public CEngineState {
public:
    CEngineLines(const CEngineLines &) = delete;
    CEngineLines &operator=(const CEngineLines &) = delete;

    int lineCount() const { return lineMgr->nLines; }
    bool endsWithNewline() const { return lineMgr->endsWithNewline; }
    STextPos endPosition() const;
    STextPos &endPosition(STextPos &out) const
    {
        out = endPosition();
        return out;
    }
    const QChar *getLineText(int line, int &length) const { return lineMgr->getLineText(line, length); }
    int lineLength(int line) const { return lineMgr->lineLength(line); }
    bool getLineString(int line, QString &out) const;
    QString lineString(int line) const { return lineMgr->lineString(line); }
    // The line's text without its line end: every trailing CR and LF is left
    // out. A null view for a line out of range.
    QStringView lineContent(int line) const;
    int lineContentLength(int line) const { return int(lineContent(line).size()); }
    // getLineText, and the length of the content as lineContent gives it.
    const QChar *getLineText(int line, int &length, int &contentLength) const;
    bool isLineEmpty(int line) const;
    SLineRecord *lineRecord(int line) { return lineMgr->lineRecord(line); }
    const SLineRecord *lineRecord(int line) const { return lineMgr->lineRecord(line); }
    bool findLineRecord(int line, SLineRecord *&record) { return lineMgr->findRecord(line, record); }
    bool getText(const STextPos &from, const STextPos &to, QString &out, bool crlf = false,
                 int *lineCountOut = nullptr) const;
    bool getText(const STextPos &from, const STextPos &to, QString &out, int *lineCountOut, bool crlf) const
    {
        return getText(from, to, out, crlf, lineCountOut);
    }
    // The whole text.
    QString text() const;
    void getNewlineString(QString &out) const { out = newlineString(); }
    QString newlineString() const;
    bool isConsistent() const { return lineMgr->isConsistent(); }
    // The position clamped into the text (line 1 … end, offset within the line).
    STextPos clampPosition(const STextPos &pos) const;
    // The line table, for the undo records, the loader and the colouring
    // upkeep that work on its records directly.
    CLineMgrImpl &lineTable() { return *lineMgr; }
    const CLineMgrImpl &lineTable() const { return *lineMgr; }
    quint8 newlineCode() const { return m_newlineCode; }
    void setNewlineCode(quint8 code) { m_newlineCode = code; }
    CTypeSettings *typeSettings() const { return m_typeSettings; }

protected:
    CEngineLines() = default;
    ~CEngineLines() = default;

    std::unique_ptr<CLineMgrImpl> lineMgr;
    quint8 m_newlineCode = NewlineUnknown;
    CTypeSettings *m_typeSettings = nullptr;
};
