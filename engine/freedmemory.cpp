#include "engine/freedmemory.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#define ZN_TRIM_GLIBC_HEAP 1
#endif

void releaseFreedMemory()
{
#ifdef ZN_TRIM_GLIBC_HEAP
    ::malloc_trim(0);
#endif
}
