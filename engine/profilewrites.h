#pragma once
// Deferred profile writes, for values that change with every command (the
// history lists): deferProfileWrite keeps the owner's write and starts a
// short single-shot timer, so that a burst of commands rewrites the profile
// once instead of once per command.
//
// Contract:
// - An owner's write runs once however often it was deferred meanwhile (the
//   latest function counts), in the order the owners first deferred.
// - Every kept write runs when the timer fires and on
//   flushDeferredProfileWrites(), which CProfileStore::sync() and the
//   switching of the stores call first; the application calls it (through
//   sync) at exit, at the end of the session and before it starts another
//   process of the program, so that whoever reads the profile afterwards
//   reads what immediate writes would have left there.
// - Without an application object (no event loop to run the timer) a write
//   runs at once.
// - An owner that goes away first calls writeDeferredProfileNow(this): its
//   write runs then, nothing is lost and nothing runs on a dead owner.
//
// Used from the user-interface thread only.

#include <functional>

inline constexpr int kDeferredProfileWriteDelayMs = 1000;

void deferProfileWrite(const void *owner, std::function<void()> write);
void flushDeferredProfileWrites();
// Runs the owner's kept write now, if there is one.
void writeDeferredProfileNow(const void *owner);
bool hasDeferredProfileWrites();
