/*
 * Folds bytes one at a time into a running 64-bit hash, so a digest depends on their order, and
 * reads a file through the same path in blocks.
 */
#include "qmc/checkpoint/digest.hpp"

#include <cstdio>
#include <fstream>
#include <vector>

namespace qmc {

void Digest::add(const void* bytes, std::size_t size) {
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (std::size_t k = 0; k < size; ++k) hash_ = (hash_ ^ b[k]) * kPrime;
}

void Digest::add(std::string_view text) {
  // The length goes in first, so that "ab" then "c" and "a" then "bc" give different digests.
  add_value(text.size());
  add(text.data(), text.size());
}

std::string Digest::text() const {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash_));
  return digits;
}

std::string file_digest(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  Digest digest;
  std::vector<char> buffer(1 << 16);
  // The last, short read fails yet leaves gcount() above 0, so its bytes are still added.
  while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0)
    digest.add(buffer.data(), static_cast<std::size_t>(file.gcount()));
  return file.bad() ? std::string() : digest.text();
}

}  // namespace qmc
