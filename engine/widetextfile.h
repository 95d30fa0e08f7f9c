#pragma once
// A text file of UTF-16LE units read a line at a time.

#include <QString>
#include <memory>

class QIODevice;

// Text file of UTF-16LE units with a line reader.
class CStdioFileEx {
public:
    CStdioFileEx() = default;
    // Reads from a device the caller keeps open (not owned).
    explicit CStdioFileEx(QIODevice *device);
    ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx &) = delete;
    CStdioFileEx &operator=(const CStdioFileEx &) = delete;

    // Opens a file for reading; false when it cannot be opened.
    bool open(const QString &path);
    void close();
    bool isOpen() const;

    // The next line with its line end (LF, CR or CR LF); false at the end
    // of the file when nothing was read.
    bool readLine(QString &out);

private:
    bool readUnit(char16_t &unit);
    QIODevice *m_device = nullptr;
    std::unique_ptr<QIODevice> m_owned;
    bool m_hasPushback = false;
    char16_t m_pushback = 0;
};
