#pragma once
// A walker's state as bytes, as it travels from one rank to another of the same run (the
// same program on the same machine's kind: the values' bytes as they lie in memory). The
// writer appends values one after the other; the reader takes them in the same order and
// refuses, without reading past the end, bytes that end too soon or hold an array of
// another length than the reader's.

#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qmc {

/// Bytes that are not the state their reader expects.
class StateBytesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
void put_value(std::vector<std::byte>& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* bytes = reinterpret_cast<const std::byte*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

/// An array: its length, then its values.
template <class T>
void put_values(std::vector<std::byte>& out, std::span<const T> values) {
  static_assert(std::is_trivially_copyable_v<T>);
  put_value(out, static_cast<std::uint64_t>(values.size()));
  const auto* bytes = reinterpret_cast<const std::byte*>(values.data());
  out.insert(out.end(), bytes, bytes + values.size_bytes());
}

class StateReader {
 public:
  explicit StateReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  template <class T>
  T value() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, take(sizeof(T)), sizeof(T));
    return v;
  }
  /// An array of exactly `into.size()` values, into `into`.
  template <class T>
  void values(std::span<T> into) {
    const auto length = value<std::uint64_t>();
    if (length != into.size())
      throw StateBytesError("a walker's state: expected an array of " + std::to_string(into.size()) +
                            " values, found one of " + std::to_string(length));
    if (!into.empty()) std::memcpy(into.data(), take(into.size_bytes()), into.size_bytes());
  }
  /// The bytes not yet read.
  std::span<const std::byte> rest() const { return bytes_.subspan(at_); }
  /// Marks `count` more bytes as read (taken by another reader of rest()).
  void skip(std::size_t count) { take(count); }
  std::size_t used() const { return at_; }

 private:
  const std::byte* take(std::size_t count) {
    if (count > bytes_.size() - at_)
      throw StateBytesError("a walker's state: expected " + std::to_string(count) + " more bytes, found " +
                            std::to_string(bytes_.size() - at_));
    const std::byte* p = bytes_.data() + at_;
    at_ += count;
    return p;
  }

  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

}  // namespace qmc
