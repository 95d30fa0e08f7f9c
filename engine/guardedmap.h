#pragma once
// CGuardedMapping: a read-only mapping of a whole file that another program
// may cut short while it is read.
//
// A plain mapping of a file that becomes shorter raises SIGBUS at the first
// read of a page past the new end, and the process ends with every unsaved
// document. A guarded mapping answers that fault in the reading thread: the
// pages from the one read to the end of the mapping become pages of zeros,
// the mapping is marked truncated, and the read goes on. Nothing that reads
// a guarded mapping faults because the file changed.
//
// Contract:
// - map() takes the size and the last-write time of the open descriptor
//   (fstat) and maps that many bytes (at most `most` when that is given: the
//   head of the file); the mapping keeps a descriptor of its
//   own (a duplicate), so the caller may close its file first. Null when the
//   file is empty, is not a regular file or cannot be mapped.
// - data() stays valid, and readable from any thread, until the mapping is
//   destroyed; no reader may still read it then.
// - truncated() is set (never cleared) when a read met a page the file no
//   longer has; the bytes read from then on are zeros, and bytes read before
//   may belong to the file as it was or as it became.
// - damaged() is what a reader asks once it has read what it wanted: true
//   when truncated(), or when the whole file's size or last-write time now differ
//   from those it had when mapped (written over, grown or shrunk while read,
//   even where no missing page was read). A reader that finds it damaged
//   throws away what it read, or keeps it marked so that it never replaces
//   the file; shrank() tells which of the two messages it shows.
// - The bytes must not be handed to a system call (write, send): the kernel
//   meets a missing page there as a bad address (EFAULT), not as a fault
//   this guard can answer. Copy them out first.
// - The handler is installed on the first map() and chains to the one that
//   was there before (the crash handler, or the default action): a fault
//   outside every live guarded mapping is handled as it would have been. The
//   crash handler asks answerFault() first too, in whichever order the two
//   were installed.

#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <memory>

class CGuardedMapping {
public:
    // The first size() bytes of the open file fd, or null (see above).
    static std::unique_ptr<CGuardedMapping> map(int fd, qint64 most = -1);
    ~CGuardedMapping();
    CGuardedMapping(const CGuardedMapping &) = delete;
    CGuardedMapping &operator=(const CGuardedMapping &) = delete;

    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }
    bool truncated() const { return m_truncated.load(std::memory_order_acquire); }
    bool damaged() const;
    // The file is now shorter than when it was mapped (or a missing page was
    // read): the text read from it stops short.
    bool shrank() const;

    // Replaces the missing pages of the mapping that the fault at
    // info->si_addr read, and true; false for every other fault.
    static bool answerFault(int sig, siginfo_t *info, void *context);
    // Puts the handler back after someone else set the signal's default
    // (the crash handler being removed); nothing when it was never installed.
    static void restoreFaultHandler();

private:
    CGuardedMapping() = default;

    uchar *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_mappedBytes = 0;  // m_size rounded up to whole pages
    qint64 m_fileSize = 0;  // of the file when mapped
    qint64 m_mtimeNs = 0;
    int m_fd = -1;
    std::atomic<bool> m_truncated{false};  // lock-free: set in the handler
};
