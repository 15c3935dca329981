#pragma once
// A 64-bit FNV-1a digest, written as 16 hexadecimal digits: what ties a checkpoint to the
// inputs it was made from (the bytes of each file) and shows a checkpoint whose contents
// were changed after they were written. It tells files apart that differ by accident (an
// edit, another file, a flipped or lost byte), not files made to collide.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qmc {

class Digest {
 public:
  void add(const void* bytes, std::size_t size);
  template <class T>
  void add(std::span<const T> values) {
    add(values.data(), values.size_bytes());
  }
  void add(std::string_view text);
  template <class T>
  void add_value(const T& value) {
    add(&value, sizeof value);
  }

  std::uint64_t value() const { return hash_; }
  /// The 16 hexadecimal digits of the value.
  std::string text() const;

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

/// The digest of a file's bytes; empty when the file cannot be read.
std::string file_digest(const std::string& path);

}  // namespace qmc
