/*
 * Wraps one malloc_trim call behind build checks: when either sanitizer is detected,
 * ZN_FOREIGN_MALLOC rules the call out and the function body compiles to nothing.
 */
#include "engine/freedmemory.h"

// GCC names the sanitizers with macros, clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZN_FOREIGN_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZN_FOREIGN_MALLOC 1
#endif

#if defined(__GLIBC__) && !defined(ZN_FOREIGN_MALLOC)
#include <malloc.h>
#define ZN_TRIM_GLIBC_HEAP 1
#endif

void releaseFreedMemory()
{
#ifdef ZN_TRIM_GLIBC_HEAP
    ::malloc_trim(0);
#endif
}
