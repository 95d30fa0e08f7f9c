#include "engine/guardedmap.h"

#include "engine/faultchain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One lock over the list of live mappings. The fault handler takes it too:
// nothing done under it reads a mapping, so a thread never faults while it
// holds it, and a mapping is unmapped under it, so the handler never maps
// zeros where a mapping has just gone.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct SGuard : CFaultLockGuard {
    SGuard() : CFaultLockGuard(g_lock) {}
};

// The live mappings. Grown outside the handler only.
std::vector<CGuardedMapping *> &mappings()
{
    static std::vector<CGuardedMapping *> list;
    return list;
}

qint64 pageBytes()
{
    static const qint64 page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    return page;
}

qint64 mtimeNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

struct sigaction g_previous {};
bool g_handlerSet = false;

void onBusFault(int sig, siginfo_t *info, void *context)
{
    if (CGuardedMapping::answerFault(sig, info, context))
        return;
    // Not ours: on to the handler before, or the default action.
    passFaultOn(g_previous, sig, info, context);
}

}  // namespace

std::unique_ptr<CGuardedMapping> CGuardedMapping::map(int fd, qint64 most)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || most == 0)
        return nullptr;
    const qint64 size = most > 0 ? std::min(qint64(st.st_size), most) : qint64(st.st_size);
    const qint64 page = pageBytes();
    const qint64 mapped = (size + page - 1) / page * page;
    if (mapped < size || quint64(mapped) > quint64(SIZE_MAX))
        return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    void *at = ::mmap(nullptr, size_t(mapped), PROT_READ, MAP_SHARED, own, 0);
    if (at == MAP_FAILED) {
        const int why = errno;  // the caller tells a full address space from other refusals
        ::close(own);
        errno = why;
        return nullptr;
    }
    std::unique_ptr<CGuardedMapping> m(new CGuardedMapping);
    m->m_data = static_cast<uchar *>(at);
    m->m_size = size;
    m->m_mappedBytes = mapped;
    m->m_fileSize = qint64(st.st_size);
    m->m_mtimeNs = mtimeNs(st);
    m->m_fd = own;
    {
        SGuard g;
        if (!g_handlerSet) {
            installFaultHandler(SIGBUS, onBusFault, g_previous, true);
            g_handlerSet = true;
        }
        mappings().push_back(m.get());
    }
    return m;
}

CGuardedMapping::~CGuardedMapping()
{
    {
        SGuard g;
        std::vector<CGuardedMapping *> &list = mappings();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        ::munmap(m_data, size_t(m_mappedBytes));
    }
    ::close(m_fd);
}

bool CGuardedMapping::damaged() const
{
    if (truncated())
        return true;
    struct stat st {};
    return ::fstat(m_fd, &st) != 0 || qint64(st.st_size) != m_fileSize || mtimeNs(st) != m_mtimeNs;
}

bool CGuardedMapping::shrank() const
{
    if (truncated())
        return true;
    struct stat st {};
    return ::fstat(m_fd, &st) != 0 || qint64(st.st_size) < m_fileSize;
}

bool CGuardedMapping::answerFault(int sig, siginfo_t *info, void *context)
{
    (void)context;
    if (sig != SIGBUS || !info)
        return false;
    const quintptr address = quintptr(info->si_addr);
    SGuard g;
    for (CGuardedMapping *m : mappings()) {
        const quintptr first = quintptr(m->m_data);
        const quintptr end = first + quintptr(m->m_mappedBytes);
        if (address < first || address >= end)
            continue;
        // Zeros from the page read to the end: the pages after it are past
        // the new end too (a file grown again since reads as changed).
        const quintptr page = address / quintptr(pageBytes()) * quintptr(pageBytes());
        if (::mmap(reinterpret_cast<void *>(page),
                   size_t(end - page),
                   PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1,
                   0)
            == MAP_FAILED)
            return false;
        m->m_truncated.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void CGuardedMapping::restoreFaultHandler()
{
    SGuard g;
    if (g_handlerSet)
        reinstallFaultHandler(SIGBUS, onBusFault, g_previous);
}
