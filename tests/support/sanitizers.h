#pragma once
// The sanitizer the tests and the programs they start are built with; gcc and clang say it apart.
#if defined(__SANITIZE_ADDRESS__)
#define KAVULO_UNDER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define KAVULO_UNDER_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(KAVULO_UNDER_ASAN)
#define KAVULO_UNDER_ASAN 1
#endif
#if __has_feature(thread_sanitizer) && !defined(KAVULO_UNDER_TSAN)
#define KAVULO_UNDER_TSAN 1
#endif
#endif
#if defined(KAVULO_UNDER_ASAN) || defined(KAVULO_UNDER_TSAN)
#define KAVULO_UNDER_SANITIZER 1
#endif

namespace kavulo::test {

// How many times longer a whole program the tests start takes to come up and answer when built
// with the sanitizer; waits for it are bounds, scaled by this.
#if defined(KAVULO_UNDER_TSAN)
inline constexpr int kSlowdown = 5;
#elif defined(KAVULO_UNDER_ASAN)
inline constexpr int kSlowdown = 2;
#else
inline constexpr int kSlowdown = 1;
#endif

}  // namespace kavulo::test
