#pragma once
// SEngineLoadState, the state a load leaves in an engine: the engine holds
// it as a member and hands it only to CEngineLoadAccess (engine/loadstate.h).

#include "engine/charcode.h"
#include "engine/codec.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <vector>

class CNarrowText;
struct SDelayedReadParam;
struct SBackgroundSave;

// What a load leaves in the engine and a save reads back: the decoded text
// the loaded lines borrow from, the file kept open, the background read's
// job, and what the read found. The loader and the save (fileload.cpp,
// delayedread.cpp, filesave.cpp) reach it through CEngineLoadAccess
// (engine/loadstate.h); the engine hands it to no one else.
struct SEngineLoadState {
    QString firstBuffer;                // decoded text the first lines borrow from
    std::vector<QString> chunkBuffers;  // decoded chunks later lines borrow from
    // The one-byte texts whose views some of chunkBuffers read (they own
    // nothing): held as long as those are.
    std::vector<std::shared_ptr<const CNarrowText>> narrowBuffers;
    std::unique_ptr<QFile> fileHandle;
    bool keepFileOpen = true;
    bool noDelayedRead = false;
    std::atomic<bool> delayedReadBusy{false};
    std::atomic<bool> delayedReadAbort{false};
    std::shared_ptr<SDelayedReadParam> delayedRead;
    int linesBeforeMerge = 0;  // lines before the last background read's merge
    // Taken by the merge of a background read.
    QMutex lock;
    bool remoteDocument = false;              // read from an http(s) address
    bool partialText = false;                 // a background read was stopped: the text is incomplete
    QString partialMessage;                   // why, when the file changed as it was read (a save says it)
    quint8 sourceCharCode = CharCodeUnknown;  // code the text was read in (kept bytes belong to it)
    qint64 invalidByteCount = 0;              // bytes of the last load kept as U+DC00 + byte
    CCodecForms codecForms;                   // byte forms the text was read in (written back by a save)
    // The bytes of a JIS file as read: its escapes (ESC $ @, ESC ( J, empty
    // runs, bytes inside runs) are not all notes of the codec, so a save of
    // the same text writes these bytes back.
    QByteArray jisReadBytes;
    // A save writing in the background (engine/filesave.cpp).
    std::shared_ptr<SBackgroundSave> backgroundSave;
};
