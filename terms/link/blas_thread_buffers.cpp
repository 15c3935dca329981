// The sequential OpenBLAS's work buffers, one kept by each thread (cmake/blas_on_threads.cmake).
//
// Every product takes a work buffer from the library's table of buffers at its start and
// gives it back at its end; the table is shared by the whole process and has no lock, so
// products on two threads at once could take the same buffer. The linker sends the
// library's own calls of blas_memory_alloc and blas_memory_free here (ld --wrap; __real_
// names the library's routines):
// - a thread's first product takes a buffer from the table, under a lock, and the thread
//   keeps it: its later products use it again without touching the table, so products on
//   different threads run at the same time and meet nowhere;
// - a product that asks while the thread's own buffer is in use (a routine within a
//   routine) takes another from the table, under the lock, and gives it back at its end;
// - a thread gives its buffer back to the table when it ends, so threads that come and go
//   do not use the table up.
// A lock taken on every product instead would be contended millions of times a second by
// a walk on several threads.

#include <atomic>

extern "C" {
void* __real_blas_memory_alloc(int procpos);
void __real_blas_memory_free(void* buffer);
void* __wrap_blas_memory_alloc(int procpos);
void __wrap_blas_memory_free(void* buffer);
}

namespace {

std::atomic<bool> table_held{false};

/// The table held while it is read or written (a spin lock: the look-ups are short).
class TableHeld {
 public:
  TableHeld() {
    while (table_held.exchange(true, std::memory_order_acquire))
      while (table_held.load(std::memory_order_relaxed)) __builtin_ia32_pause();
  }
  ~TableHeld() { table_held.store(false, std::memory_order_release); }
  TableHeld(const TableHeld&) = delete;
  TableHeld& operator=(const TableHeld&) = delete;
};

/// The buffer this thread keeps.
struct ThreadBuffer {
  void* buffer = nullptr;
  bool in_use = false;
  ThreadBuffer() = default;
  ThreadBuffer(const ThreadBuffer&) = delete;
  ThreadBuffer& operator=(const ThreadBuffer&) = delete;
  ~ThreadBuffer() {
    if (buffer == nullptr) return;
    const TableHeld held;
    __real_blas_memory_free(buffer);
  }
};

thread_local ThreadBuffer own;

}  // namespace

extern "C" void* __wrap_blas_memory_alloc(int procpos) {
  if (own.buffer != nullptr && !own.in_use) {
    own.in_use = true;
    return own.buffer;
  }
  void* buffer = nullptr;
  {
    const TableHeld held;
    buffer = __real_blas_memory_alloc(procpos);
  }
  if (own.buffer == nullptr) {
    own.buffer = buffer;
    own.in_use = true;
  }
  return buffer;
}

extern "C" void __wrap_blas_memory_free(void* buffer) {
  if (buffer != nullptr && buffer == own.buffer) {
    own.in_use = false;
    return;
  }
  const TableHeld held;
  __real_blas_memory_free(buffer);
}
