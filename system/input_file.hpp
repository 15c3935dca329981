#pragma once
// Opening and reading the input files, and quoting their contents in messages: shared by
// the free-format reader and the reader of the system description, so that both report a
// missing file, a directory, a read error and an offending text in the same words.

#include <cstddef>
#include <string>
#include <string_view>

#include "entities/trace.hpp"

namespace tavo {

/// How much of an offending text a message quotes.
inline constexpr std::size_t kShownLength = 40;

/// The path of input file `name` in `directory` ("" = the current directory, where the
/// path is the name itself).
std::string input_path(const std::string& directory, const char* name);

/// Opens `file_name` (relative to the current working directory) for reading and returns
/// its descriptor; records the opening in `trace` when there is one. A missing file, a directory or a
/// file that cannot be opened is an InputError at line 0: "expected a readable input file,
/// found no such file (...)", "... found a directory", "... found a file that cannot be
/// opened (...)".
int open_input_file(const std::string& file_name, Trace* trace = nullptr);

/// The whole contents of `file_name`, opened as open_input_file does. A read error is an
/// InputError at line 0.
std::string read_input_file(const std::string& file_name);

/// The `found` text of a read error with the system's error number.
std::string read_error_text(int error_number);

/// `text` as a message shows it: printable ASCII characters as they are, other bytes as
/// \xNN, and the backslash too when `escape_backslash` (in a quote of a file's bytes, where
/// a backslash of the file could be taken for one of these escapes).
std::string printable_text(std::string_view text, bool escape_backslash);

/// The first bytes of a text as a message quotes them, in single quotes: printable
/// characters as they are, others (and the backslash) as \xNN, "..." after the quote's
/// last byte when `cut`.
std::string quoted_text(std::string_view shown, bool cut);

/// quoted_text of at most kShownLength bytes of `text`, cut when it is longer.
std::string quoted_prefix(std::string_view text);

}  // namespace tavo
