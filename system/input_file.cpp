#include "system/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "system/input_error.hpp"

namespace tavo {
namespace {

std::string system_message(int error_number) { return std::generic_category().message(error_number); }

}  // namespace

std::string input_path(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

int open_input_file(const std::string& file_name, Trace* trace) {
  // Recorded before the open is tried, so a missing file appears in the trace too.
  if (trace != nullptr) trace->opened_files.push_back(file_name);
  const std::string expected = "a readable input file";
  const int descriptor = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error_number = errno;
    throw InputError(file_name, 0, expected,
                     (error_number == ENOENT ? "no such file (" : "a file that cannot be opened (") +
                         system_message(error_number) + ")");
  }
  struct stat status {};
  // Opening a directory read-only succeeds, so it has to be recognised here.
  if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    throw InputError(file_name, 0, expected, "a directory");
  }
  return descriptor;
}

std::string read_input_file(const std::string& file_name) {
  const int descriptor = open_input_file(file_name);
  std::string contents;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
    if (count > 0) {
      contents.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      // An interrupted read (EINTR) doesn't get here but loops and tries again. The number is kept
      // because close may overwrite errno.
      const int error_number = errno;
      ::close(descriptor);
      throw InputError(file_name, 0, "readable contents", read_error_text(error_number));
    }
  }
  ::close(descriptor);
  return contents;
}

std::string read_error_text(int error_number) { return "a read error (" + system_message(error_number) + ")"; }

std::string printable_text(std::string_view text, bool escape_backslash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char byte : text) {
    // Where char is signed, a byte above 0x7F would be negative and its shift would index before
    // kHex. Byte 0xE9 gives digits 14 and 9, shown as \xE9.
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && (c != '\\' || !escape_backslash)) {
      shown += byte;
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  return shown;
}

std::string quoted_text(std::string_view shown, bool cut) {
  std::string text = "'";
  text += printable_text(shown, true);
  if (cut) text += "...";
  text += '\'';
  return text;
}

std::string quoted_prefix(std::string_view text) {
  // The limit counts bytes before escaping, so 40 unprintable bytes show as 160 characters.
  return quoted_text(text.substr(0, kShownLength), text.size() > kShownLength);
}

}  // namespace tavo
