#pragma once
// CGrepOutput: the grep worker's results on their way to the grep view. The
// worker appends text a run of results at a time; the user-interface thread
// takes the text as whole blocks, in order, without copying it. Each append
// lies whole in one block (results and messages end their lines, so every
// block ends a line), and a block is never reallocated: a full one is left
// as it is and a new one begun, so the text is written once into memory
// that never moves. Blocks grow with the run's output, and large ones lie in
// huge pages: a listing of millions of lines takes a few hundred page faults
// instead of one per 4 KB.
//
// Blocks are written again: the output keeps a share of each block it hands
// out (the last few dozen), and once every taker has let go of it (the grep view
// has copied it into its document), a later block that fits is written into
// it instead of into new memory, whose first touch costs the kernel (and, in
// a virtual machine, its host) a clearing of every page. A spare block no
// one is writing gives its pages back lazily: the system takes them only
// when it needs memory, and until then writing into them costs nothing.
// A taker that writes into a taken block while the output still shares it
// writes into a copy of its own.
//
// Threads: any thread may append and take; every operation holds the lock
// only for its own copy or move (and the advice on a spare block's pages)
// and never calls out while holding it. The text of a taken block belongs
// to the taker alone (shared blocks are written again only when no taker
// holds them).

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

class CGrepOutput {
public:
    CGrepOutput() = default;
    CGrepOutput(const CGrepOutput &) = delete;
    CGrepOutput &operator=(const CGrepOutput &) = delete;

    void append(const QChar *text, qsizetype length);
    void append(const QString &text) { append(text.constData(), text.size()); }
    // Moves every block out (the text in order, none empty) and empties the
    // output; the next append begins a new block.
    std::vector<QString> takeBlocks();
    // Moves every block out as takeBlocks() does and hands each to take, in
    // order, letting it go as soon as take returns: a block the taker has
    // copied is written into again while it takes the next ones.
    void takeEachBlock(const std::function<void(const QString &)> &take);
    // The whole text as one string (a copy only when it lies in more than
    // one block).
    QString takeAll();
    bool isEmpty() const;
    void clear();

private:
    // A block handed out, kept to be written again once no taker holds it.
    struct SSpare {
        QString block;
        bool released = false;  // its pages given back lazily
    };
    bool reuseSpare(qsizetype want);
    void keepSpares(const std::vector<QString> &taken, std::vector<SSpare> &dropped);

    mutable std::mutex m_lock;
    std::vector<QString> m_blocks;
    std::vector<SSpare> m_spares;  // oldest first
    qsizetype m_limit = 0;         // the units the last block may hold
    qsizetype m_written = 0;       // the units in m_blocks
};

// The running application's grep output: the worker of the editor's grep
// run writes here and the main window takes it into the grep view.
extern CGrepOutput grepResults;
