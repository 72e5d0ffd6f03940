#pragma once
// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow memory
// and hold freed blocks back for a while, so in a build with either, an address-space limit stops
// the process from starting and a peak-memory figure measures the sanitizer, not Ferntrace.

namespace ft::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool MEMORY_FIGURES_MEAN_SOMETHING = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool MEMORY_FIGURES_MEAN_SOMETHING = false;
#else
inline constexpr bool MEMORY_FIGURES_MEAN_SOMETHING = true;
#endif
#else
inline constexpr bool MEMORY_FIGURES_MEAN_SOMETHING = true;
#endif

}  // namespace ft::test
