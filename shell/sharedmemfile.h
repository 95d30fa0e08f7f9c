#pragma once
// A text handed to another process of the editor (a dragged output or grep
// tab, or one opened in a new process): the sender keeps the block in
// memory under its name (sharedBlockName(), handover/handover.h) and the
// receiver fetches it through the sender's verified socket; that fetch is
// the block's acknowledgement. No shared segment or key file is made.
//
// Block layout (little-endian): acknowledgement (1 byte, 0 until fetched),
// 0 (1 byte), kind (u16: 1 grep output, 0 other text), length n of the text
// in UTF-16 units (u32), the text (2n bytes, no terminator).

#include <QByteArray>
#include <QString>

class CSharedMemFile {
public:
    CSharedMemFile() = default;
    ~CSharedMemFile();
    CSharedMemFile(const CSharedMemFile &) = delete;
    CSharedMemFile &operator=(const CSharedMemFile &) = delete;

    // Sender: registers the block under the name; false when this object
    // already holds one or the name is taken.
    bool create(const QString &name);
    // Sender: the text of [first, last) with `kind` behind the header.
    bool write(const QChar *first, const QChar *last);
    // Receiver: takes fetched block bytes; false (message set) when they
    // are no whole block of their stated length.
    bool open(const QString &name, const QByteArray &bytes, QString *message = nullptr);
    // Releases the block (also on destruction).
    void close();

    bool acknowledged() const;
    QString text() const;

    // The bytes of a block of this process for a fetch, which acknowledges
    // it; empty for an unknown name.
    static QByteArray fetch(const QString &name);
    static constexpr quint32 kMaxBytes = 0x80000000u;

    bool created = false;
    quint32 length = 0;
    quint16 kind = 0;

private:
    QString m_name;
    QByteArray m_received;
};
