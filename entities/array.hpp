#pragma once
// Column-major arrays with declared lower bounds: the storage of every array entity.
//
// Shape, mapping and storage are three separate ideas here. The shape is a list of
// bounds, lower:upper per dimension. The mapping is column-major (first index fastest):
// with lower bounds lo[d], extents n[d] and strides s[0] = 1, s[d] = s[d-1]*n[d-1],
//
//     offset(i_0, ..., i_{R-1}) = sum_d (i_d - lo[d]) * s[d]
//                               = sum_d i_d * s[d] - base,   base = sum_d lo[d] * s[d].
//
// The base is folded once when storage is prepared, so an index is a sum of products.
// The storage is owned, uninitialised when created (the build sets every element), and
// either absent or present with the extents it was created with.
//
// Index checks: with JASTROW_BOUNDS_CHECKS set (Debug and test builds) every index is
// checked against its declared bounds and a violation stops the process with a message;
// without it (release builds) indexing is the bare formula above.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <string>

#include <sys/mman.h>

#ifndef JASTROW_BOUNDS_CHECKS
#define JASTROW_BOUNDS_CHECKS 1
#endif

namespace tavo {

/// True when array indices are checked against their declared bounds.
inline constexpr bool kBoundsChecked = JASTROW_BOUNDS_CHECKS != 0;

/// One dimension's declared bounds, lower:upper. The extent is upper - lower + 1 and may be
/// zero or negative, in which case the array gets no storage.
struct Bound {
  std::int32_t lower = 1;
  std::int32_t upper = 0;
  constexpr std::int32_t extent() const { return upper - lower + 1; }
  friend constexpr bool operator==(Bound, Bound) = default;
};

/// The rank-independent part of an array entity: its name, its current bounds and its
/// storage. The provider protocol works on this; builds use the typed Array below.
class ArrayStorage {
 public:
  static constexpr int kMaxRank = 5;

  ArrayStorage(const ArrayStorage&) = delete;
  ArrayStorage& operator=(const ArrayStorage&) = delete;

  /// The entity name, e.g. "elec_coord".
  const char* name() const { return name_; }
  int rank() const { return rank_; }
  /// False before the first provision and after a release; true while storage exists.
  bool has_storage() const { return storage_ != nullptr; }
  /// Current bounds of dimension d (meaningful only while storage exists).
  Bound bound(int d) const { return bounds_[d]; }
  std::int32_t extent(int d) const { return bounds_[d].extent(); }
  /// Bytes per element.
  std::size_t element_size() const { return element_size_; }
  /// Number of elements (0 without storage).
  std::size_t size() const { return size_; }
  /// Address of the storage (nullptr without storage).
  const void* address() const { return storage_; }

  /// True when the present extents equal those of `wanted` (lower bounds are not compared).
  bool extents_equal(std::span<const Bound> wanted) const {
    if (!has_storage() || static_cast<int>(wanted.size()) != rank_) return false;
    for (int d = 0; d < rank_; ++d)
      if (bounds_[d].extent() != wanted[d].extent()) return false;
    return true;
  }

  /// Creates storage of the given bounds; returns the status of the request (0 = success).
  /// The elements are not initialised. Precondition: no storage, every extent positive.
  int allocate(std::span<const Bound> wanted) {
    std::size_t count = 1;
    std::ptrdiff_t stride = 1;
    std::ptrdiff_t base = 0;
    for (int d = 0; d < rank_; ++d) {
      bounds_[d] = wanted[d];
      strides_[d] = stride;
      base += static_cast<std::ptrdiff_t>(wanted[d].lower) * stride;
      stride *= wanted[d].extent();
      count *= static_cast<std::size_t>(wanted[d].extent());
    }
    void* storage = ::operator new(count * element_size_, std::align_val_t{kAlignment}, std::nothrow);
    if (storage == nullptr) return 2;
    advise_huge_pages(storage, count * element_size_);
    storage_ = storage;
    size_ = count;
    base_ = base;
    return 0;
  }

  /// Asks the system to back the whole 2 MiB pages of a large block with huge pages, so
  /// that touching the electron-pair tables for the first time takes one page fault per
  /// 2 MiB instead of one per 4 KiB (at 1000 electrons they are about 330 MiB). Only advice:
  /// the storage is the same whether the system follows it or not.
  static void advise_huge_pages(void* storage, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    if (bytes < 4 * kHugePage) return;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(storage) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(storage) + bytes) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }

  /// Releases the storage; returns the status of the release (0 = success). The storage is
  /// gone afterwards whatever the status.
  int release() {
    ::operator delete(storage_, std::align_val_t{kAlignment});
    storage_ = nullptr;
    size_ = 0;
    return 0;
  }

 protected:
  ArrayStorage(const char* name, int rank, std::size_t element_size)
      : name_(name), rank_(rank), element_size_(element_size) {}
  ~ArrayStorage() { ::operator delete(storage_, std::align_val_t{kAlignment}); }

  [[noreturn]] void index_out_of_bounds(int d, long index) const {
    std::fprintf(stderr, "index %ld of dimension %d of %s is outside its bounds %d:%d\n", index, d + 1,
                 name_, bounds_[d].lower, bounds_[d].upper);
    std::abort();
  }

  static constexpr std::size_t kAlignment = 64;

  const char* name_;
  int rank_;
  std::size_t element_size_;
  void* storage_ = nullptr;            ///< nullptr = no storage
  std::size_t size_ = 0;               ///< element count of the present storage
  std::ptrdiff_t base_ = 0;            ///< sum_d lower[d] * stride[d]
  std::array<Bound, kMaxRank> bounds_{};
  std::array<std::ptrdiff_t, kMaxRank> strides_{};
};

/// A typed column-major array entity of rank R.
template <class T, int R>
class Array : public ArrayStorage {
  static_assert(R >= 1 && R <= kMaxRank);

 public:
  explicit Array(const char* name) : ArrayStorage(name, R, sizeof(T)) {}

  T* data() { return static_cast<T*>(storage_); }
  const T* data() const { return static_cast<const T*>(storage_); }
  /// Leading dimension for BLAS: the extent of the first dimension.
  std::int32_t leading_dimension() const { return extent(0); }

  template <class... I>
  T& operator()(I... index) {
    return data()[offset(index...)];
  }
  template <class... I>
  const T& operator()(I... index) const {
    return data()[offset(index...)];
  }
  /// Address of an element, for handing a slice to BLAS.
  template <class... I>
  T* at(I... index) {
    return data() + offset(index...);
  }

  /// Sets every element to `value`.
  void fill(T value) {
    T* p = data();
    for (std::size_t n = 0; n < size_; ++n) p[n] = value;
  }

 private:
  template <class... I>
  std::ptrdiff_t offset(I... index) const {
    static_assert(sizeof...(I) == R, "one index per dimension");
    const long indices[R] = {static_cast<long>(index)...};
    if constexpr (kBoundsChecked) {
      if (storage_ == nullptr) {
        std::fprintf(stderr, "%s is indexed without storage\n", name_);
        std::abort();
      }
      for (int d = 0; d < R; ++d)
        if (indices[d] < bounds_[d].lower || indices[d] > bounds_[d].upper) index_out_of_bounds(d, indices[d]);
    }
    // The first stride is 1: written so, the compiler sees the unit stride of the first
    // index and can vectorise the loops that run over it.
    std::ptrdiff_t at = indices[0] - base_;
    for (int d = 1; d < R; ++d) at += indices[d] * strides_[d];
    return at;
  }
};

}  // namespace tavo
