/*
 * Producers append text at the end and consumers take it from the front by unit, by line or whole,
 * all through one buffer guarded by m_lock. The mutex is not recursive, so a method that holds it
 * must not call another that locks; the two forwarding overloads call on before any lock is taken.
 */
#include "engine/lockedstring.h"

CLockedString keyCommandQueue;
CLockedString scriptInputQueue;
CLockedString scriptOutputQueue;
CLockedString grepOutputQueue;
CLockedString toolOutputQueue;

void CLockedString::appendText(const char16_t *text, int length)
{
    appendText(reinterpret_cast<const QChar *>(text), length);
}

void CLockedString::appendText(const QChar *text, int length)
{
    if (!text || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffer.append(text, length);
}

void CLockedString::appendString(const QString &text)
{
    if (text.isEmpty())
        return;
    // Copy the units: the buffer never shares storage with a producer's
    // string, so no reference count crosses threads.
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffer.append(text.constData(), text.size());
}

void CLockedString::insertAt(const QString &text, int index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An index equal to the length is refused too, so an empty buffer takes no insertion.
    if (index >= 0 && index < m_buffer.size())
        m_buffer.insert(index, text.constData(), text.size());
}

bool CLockedString::popBack()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_buffer.isEmpty())
        return false;
    m_buffer.chop(1);
    return true;
}

bool CLockedString::popFront(QChar &out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_buffer.isEmpty())
        return false;
    out = m_buffer.front();
    m_buffer.remove(0, 1);
    return true;
}

void CLockedString::takeAll(QString &out)
{
    // The swap is all that happens under the lock; the old contents of out are released after it.
    QString taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_buffer);
    }
    out = std::move(taken);
}

QString CLockedString::takeAll()
{
    QString out;
    takeAll(out);
    return out;
}

bool CLockedString::takeLine(QString &out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const qsizetype lf = m_buffer.indexOf(QLatin1Char('\n'));
    if (lf < 0)
        return false;
    // "ab\ncd" gives "ab" and leaves "cd"; the LF itself is dropped.
    out = m_buffer.left(lf);
    m_buffer.remove(0, lf + 1);
    return true;
}

void CLockedString::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffer.clear();
}

// The answer may be outdated on return, as another thread can append or take meanwhile.
bool CLockedString::isEmpty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_buffer.isEmpty();
}

int CLockedString::length() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_buffer.size());
}
