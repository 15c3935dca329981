// The coefficient file and the system description written whole or not at all.

#include "jastrow/coefficient_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "entities/records.hpp"
#include "library/errors.hpp"
#include "library/file_forms.hpp"
#include "system/input_error.hpp"

namespace jastrow {
namespace {

constexpr const char* kExpected = "a file that can be written";

[[noreturn]] void refuse(const std::string& path, int error_number) {
  throw tavo::InputError(path, 0, kExpected, std::generic_category().message(error_number));
}

/// The file's text: one line per group of values as the reader takes them.
std::string coefficient_text(const Description& d, std::span<const double> c) {
  std::int32_t types = 0;
  for (std::int32_t t : d.nucleus_types) types = std::max(types, t);
  const auto en = static_cast<std::size_t>(d.electron_nucleus_order) + 1;
  const auto ee = static_cast<std::size_t>(d.electron_electron_order) + 1;
  const std::size_t three_body = (c.size() - en * static_cast<std::size_t>(types) - ee) /
                                 static_cast<std::size_t>(types);
  std::string text;
  auto line = [&](std::size_t first, std::size_t count) {
    // The form of a real has a blank before a positive value and none before a sign.
    for (std::size_t k = first; k < first + count; ++k) text.append(" ").append(tavo::format_real(c[k]));
    text.push_back('\n');
  };
  std::size_t next = 0;
  for (std::int32_t t = 0; t < types; ++t, next += en) line(next, en);
  line(next, ee);
  next += ee;
  if (three_body > 0) {
    for (std::int32_t t = 0; t < types; ++t, next += three_body) line(next, three_body);
  }
  return text;
}

/// Writes `text` to `path` whole or not at all: beside it under a temporary name, flushed
/// to the disk and renamed over it.
void write_whole(const std::string& path, const std::string& text) {
  // A name of this process and call beside the file, created anew with the mode that
  // the user's umask gives any file.
  static std::atomic<unsigned> calls{0};
  const std::string temporary =
      path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(calls.fetch_add(1));
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) refuse(path, errno);
  auto fail = [&](int error_number) {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    refuse(path, error_number);
  };
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) fail(errno);
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(descriptor) != 0) fail(errno);
  if (::close(descriptor) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    refuse(path, error_number);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    refuse(path, error_number);
  }
}

}  // namespace

void write_coefficients(const std::string& path, const Description& description,
                        std::span<const double> coefficients) {
  detail::translating_errors([&] {
    // The checks of a system made in code: the description and the values.
    const std::vector<double> values(coefficients.begin(), coefficients.end());
    Description checked = description;
    std::vector<double> nuclei(3 * description.nucleus_types.size(), 0.0);
    // The electrons do not matter to the coefficients: one, so that the sizes always fit.
    checked.electrons = 1;
    checked.spin_up = 0;
    (void)System(checked, std::move(nuclei), values);

    write_whole(path, coefficient_text(description, coefficients));
  });
}

void write_system(const std::string& path, const System& system) {
  detail::translating_errors([&] { write_whole(path, to_toml(system)); });
}

void write_coefficient_file(const std::string& path, const System& system) {
  if (detail::names_description(path))
    write_system(path, system);
  else
    write_coefficients(path, system.description(), system.coefficients());
}

}  // namespace jastrow
