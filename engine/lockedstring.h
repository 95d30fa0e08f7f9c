#pragma once
// CLockedString: a text buffer behind a lock that carries key input,
// console input and output text between the user-interface thread and
// worker threads. Every operation holds the lock only for the buffer work
// and never calls out while holding it.

#include <QString>
#include <mutex>

class CLockedString {
public:
    CLockedString() = default;
    CLockedString(const CLockedString &) = delete;
    CLockedString &operator=(const CLockedString &) = delete;

    void appendText(const char16_t *text, int length);
    void appendText(const QChar *text, int length);
    void appendString(const QString &text);
    // Inserts before index when 0 <= index < length; otherwise nothing.
    void insertAt(const QString &text, int index);
    // Removes the last unit; false when the buffer was empty.
    bool popBack();
    // Moves the first unit into out when the buffer is not empty.
    bool popFront(QChar &out);
    // Moves the whole buffer into out and empties it, in one locked step.
    void takeAll(QString &out);
    QString takeAll();
    // When the buffer holds an LF: out = the text before the first LF (a CR
    // before it stays), the buffer keeps the text after it, true. Otherwise
    // out and the buffer are unchanged, false.
    bool takeLine(QString &out);
    void clear();
    bool isEmpty() const;
    int length() const;

private:
    mutable std::mutex m_lock;
    QString m_buffer;
};

// The program-wide queues.
extern CLockedString keyCommandQueue;    // keys and vi commands sent by scripts
extern CLockedString scriptInputQueue;   // console input for a waiting script
extern CLockedString scriptOutputQueue;  // output of the running script
extern CLockedString grepOutputQueue;    // text for the grep view (the worker's results: search/grepoutput.h)
extern CLockedString toolOutputQueue;    // output of shell commands
