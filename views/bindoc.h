#pragma once
// CBinDoc: a file opened in binary mode. It owns the byte buffer, knows its
// path and title (" *" at the end while modified), the character code
// detected from the first MiB (for the text column) and whether the file
// changed under us (then it is read-only and refuses to save).
//
// Opening refuses files above 1 GiB with the open limit's message; saving
// goes through a temporary file in the file's folder (the file's mode kept)
// after a free-space check, then the buffer re-bases on the new file. A
// failed save leaves the file, the modified flag and the save point as they
// were.

#include "views/binbuffer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CBinView;

class CBinDoc : public QObject {
    Q_OBJECT
public:
    explicit CBinDoc(QObject *parent = nullptr);
    ~CBinDoc() override;

    // false without a message when the file cannot be opened (the caller
    // reports), false with the limit's message (through messageProc) when
    // it is larger than 1 GiB.
    bool onOpenDocument(const QString &path);
    // A new, empty document (code 1).
    bool onNewDocument();
    // Writes the bytes to path; false with errorString() on failure.
    bool onSaveDocument(const QString &path);
    // Saves to the document's path.
    bool save() { return !m_path.isEmpty() && onSaveDocument(m_path); }

    void setModifiedFlag(bool modified);
    bool isModified() const { return m_modified; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString pathName() const { return m_path; }
    void setPathName(const QString &path);
    // The title without the modified mark.
    QString plainTitle() const;
    int code() const { return m_code; }
    bool readOnly() const { return m_readOnly; }
    QString errorString() const { return m_error; }
    // Checks the source file; on a change the document turns read-only and
    // the message goes to messageProc once. False when it changed.
    bool checkSource();
    // size / bytesPerRow + 1.
    quint32 rowCount(int bytesPerRow = 16) const { return buffer.size() / quint32(bytesPerRow) + 1; }

    CBinBuffer buffer;

    // The panes showing the document register themselves while they live;
    // findBinView gives the first of them still open, or null.
    void attachView(CBinView *view);
    void detachView(CBinView *view);
    CBinView *findBinView() const { return m_views.empty() ? nullptr : m_views.front(); }

    // Reopens the file (the nine reload commands): code 254 in binary mode
    // again, else as text in that code (0 detects it); through reloadProc,
    // which the application installs.
    void reloadAs(int code);
    static std::function<void(CBinDoc *doc, int code)> reloadProc;

    // Where the document's messages go (default: the application's message).
    static std::function<void(const QString &)> messageProc;
    static void message(const QString &text);

Q_SIGNALS:
    void titleChanged();
    void modifiedChanged(bool modified);
    // The bytes changed (views recompute their range and repaint).
    void contentChanged();
    void readOnlyChanged(bool readOnly);

private:
    QString m_path;
    QString m_title;
    QString m_error;
    int m_code = 1;
    bool m_modified = false;
    bool m_readOnly = false;
    std::vector<CBinView *> m_views;
};

extern const QString kBinTooLarge;  // "バイナリモードでオープン可能サイズ（1GB）を超えています。"
extern const QString kBinFileChanged;  // the file changed under us
