#pragma once
// An operation that cannot get its memory fails whole.
//
// Contract:
// - Every change recorded for undo belongs to the innermost operation open
//   when it was recorded (CUndoItem::operation). An operation is opened by a
//   COperationScope on the user-interface thread where a user's action
//   begins: an event delivered by the application, a vi key. Operations
//   nest; one opened inside another counts as part of it. Each thread has
//   its own innermost operation.
// - rollBack() undoes, newest first, what the operation and those inside it
//   recorded in one engine, forgets it (no redo brings it back), closes an
//   undo group the operation opened, and gives the text its modified flag
//   from before. Changes recorded before the operation stay, and so does a
//   typing run that the operation merged into an older step.
// - Each change primitive of the engine is whole by itself: it is recorded
//   exactly when it was made (an allocation failure while recording it
//   takes the change back before it propagates).
// - Where an operation fails it says so with outOfMemoryMessage() (a load:
//   loadOutOfMemoryMessage()); the text the user had is left as it was, as
//   are the other documents.
// - An out-of-memory failure is std::bad_alloc, or the failure to start a
//   thread for want of resources (std::system_error with
//   resource_unavailable_try_again); isOutOfResources() tells them.

#include <QString>
#include <QtGlobal>

#include <exception>

class CEngineEdit;

class COperationScope {
public:
    COperationScope();
    ~COperationScope();
    COperationScope(const COperationScope &) = delete;
    COperationScope &operator=(const COperationScope &) = delete;

    // The operation's number: a later operation has a higher one.
    quint64 id() const { return m_id; }
    // Takes back what the operation recorded in the engine (see above).
    // False when nothing was recorded in it.
    bool rollBack(CEngineEdit &engine) const;

    // The innermost open operation (0: none).
    static quint64 current();

private:
    quint64 m_id;
    quint64 m_outer;
};

// "メモリが不足しているため、操作を完了できませんでした。"
QString outOfMemoryMessage();
// "メモリ不足ためにファイルロードできませんでした。"
QString loadOutOfMemoryMessage();
// Writes "zuno: " and the text of an out-of-memory failure on standard
// error (whatever else tells the user: a box may not come up for want of
// memory).
void logOutOfMemory(const QString &text);
// Whether the exception is an out-of-memory failure.
bool isOutOfResources(const std::exception_ptr &error);
