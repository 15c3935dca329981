#pragma once
// Counts every allocation of the test program that includes this header: the replacement
// operators new (plain, aligned and aligned without exceptions) count each request, and
// the operators delete release what they gave. Include it in exactly one file of a test
// program. The count is atomic: the allocations of several threads are all counted.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counted_allocations {
/// The allocations made so far.
inline std::atomic<std::size_t> count = 0;
}  // namespace counted_allocations

// None of them is inlined: where GCC sees malloc's storage reach operator delete, or a
// new-expression's reach std::free, it warns of a mismatched release.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++counted_allocations::count;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
  ++counted_allocations::count;
  const std::size_t a = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  ++counted_allocations::count;
  const std::size_t a = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
