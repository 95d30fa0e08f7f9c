#pragma once
// Gives the memory the allocator keeps after frees back to the system
// (glibc's malloc_trim). Does nothing where malloc is not glibc's: under the
// address or thread sanitizer glibc's arenas are never set up, and trimming
// them from a worker thread reads through a null arena.
void releaseFreedMemory();
