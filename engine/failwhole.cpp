/*
 * Numbers operations, tracks the innermost one of each thread, and recognises and reports memory
 * failures. Open scopes form a stack linked through m_outer, so they must end in reverse order on
 * the thread that opened them.
 */
#include "engine/failwhole.h"

#include "engine/engineedit.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <system_error>

namespace {

// The numbers only grow, over all threads; each thread has its own
// innermost operation (a change made on a thread without one belongs to
// none).
std::atomic<quint64> g_lastOperation{0};
thread_local quint64 g_currentOperation = 0;

}  // namespace

// fetch_add returns the value before the addition, so the first id is 1 and 0 stays free to mean
// no operation.
COperationScope::COperationScope() : m_id(g_lastOperation.fetch_add(1) + 1), m_outer(g_currentOperation)
{
    g_currentOperation = m_id;
}

COperationScope::~COperationScope()
{
    g_currentOperation = m_outer;
}

quint64 COperationScope::current()
{
    return g_currentOperation;
}

bool COperationScope::rollBack(CEngineEdit &engine) const
{
    return engine.rollBackOperation(m_id);
}

QString outOfMemoryMessage()
{
    return QStringLiteral("メモリが不足しているため、操作を完了できませんでした。");
}

QString loadOutOfMemoryMessage()
{
    return QStringLiteral("メモリ不足ためにファイルロードできませんでした。");
}

void logOutOfMemory(const QString &text)
{
    const QByteArray line = QStringLiteral("zuno: %1\n").arg(text).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool isOutOfResources(const std::exception_ptr &error)
{
    if (!error)
        return false;
    // An exception_ptr does not reveal its type, so the exception is thrown again and sorted by
    // the catch clauses; none of them lets it out.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (const std::system_error &e) {
        return e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory;
    } catch (...) {
        return false;
    }
}
