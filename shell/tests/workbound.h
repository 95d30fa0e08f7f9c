#pragma once
// Code built with a sanitizer runs several times slower: a bound on the
// window's work (or on a started editor's end) is that many times wider
// there.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kWorkBoundScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int kWorkBoundScale = 4;
#else
inline constexpr int kWorkBoundScale = 1;
#endif
#else
inline constexpr int kWorkBoundScale = 1;
#endif
