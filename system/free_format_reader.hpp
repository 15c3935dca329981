#pragma once
// The reader of the free-format input files ("elec_coord.txt", "geometry.txt",
// "jast_coeffs.txt").
//
// A read asks for a fixed number of values. It starts at the beginning of the next unread
// line and takes values separated by blanks, tabs or commas; line ends separate values too
// and lines holding no value are passed over. It continues onto further lines until it
// has all its values, then discards the rest of the line where its last value stood, so
// every read consumes whole lines and nothing after the line where the last read stopped
// is ever parsed. A read of no values reads nothing.
//
// A value is a decimal real: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent introduced by E, e, D or d (files written by Fortran
// programs use D). Integers are reals. Anything else where a value is expected is an
// input error: "nan", "inf", hexadecimal forms, trailing characters ("1.0abc"), a lone
// sign or exponent, a value beyond the range of a double (a value too small for a double
// takes the nearest one, which may be 0), and an empty value (a comma directly after
// another comma, or a comma before the first value of a read). Windows line ends (CR LF)
// are line ends. The parsing does not depend on the locale.
//
// The file is read in chunks and scanned once: lines of any length and any number of
// blank lines cost time in proportion to their size, and junk bytes are reported, never
// interpreted. The file is opened by the constructor and
// closed by the destructor, so a build that reads a file holds the reader as a local.
//
// A reader may instead be held to its counts (a system description's runs and the
// library's reads): then a read refuses another value on the line where its last value
// stood, and finish() refuses anything but blanks and commas after the last read, each at
// the line of the first value too many, so that a file written for other sizes is never
// read in part. Blanks, tabs, commas and blank lines are allowed where values are not.
//
// Every problem throws tavo::InputError(file, line, expected, found): `line` is the
// 1-based line of the problem; at the end of the file it is the file's last line and
// `found` is "end of file" ("end of file (the file is empty)" for an empty file);
// `expected` is the caller's name of the value the read needed; `found` quotes the
// offending text, printable characters only (others as \xNN), cut to 40 characters.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "entities/trace.hpp"

namespace tavo {

/// Names value `index` (0-based, in the order of the read) in the system's terms, e.g.
/// "coordinate z of electron 4". Called only to report a problem.
using ValueNamer = std::function<std::string(std::size_t index)>;

/// Names a whole read in the system's terms, e.g. "the coordinates of electron 4". Called
/// only to report a problem.
using ReadNamer = std::function<std::string()>;

/// How a reader treats what follows a read's last value.
enum class ReadEnd {
  discard_rest_of_line,  ///< the rest of the line and everything after the last read are never looked at
  refuse_more_values,    ///< another value on that line, or anything after the last read, is an input error
};

struct Graph;
/// How graph g reads its data files (Graph::reads_held_to_counts).
ReadEnd read_end_of(const Graph& g);

class FreeFormatReader {
 public:
  /// Opens `file_name` in the current working directory for reading, recording the
  /// opening in `trace` when there is one. A missing file, a directory or a file that
  /// cannot be opened is an input error (line 0).
  explicit FreeFormatReader(std::string file_name, Trace* trace = nullptr,
                            ReadEnd read_end = ReadEnd::discard_rest_of_line);
  ~FreeFormatReader();
  FreeFormatReader(const FreeFormatReader&) = delete;
  FreeFormatReader& operator=(const FreeFormatReader&) = delete;

  /// One read: fills every element of `values`, in order. Held to its count, another value
  /// on the line of its last value is refused as "expected the end of NAME OF READ, found a
  /// 7th value".
  void read(std::span<double> values, const ValueNamer& name_of_value, const ReadNamer& name_of_read = {});

  /// After the last read: held to its counts, anything but blanks, commas and line ends in
  /// the rest of the file is refused as "expected the end of the file after NAME OF READ,
  /// found '...'"; otherwise nothing is looked at.
  void finish(const ReadNamer& name_of_last_read);

  const std::string& file_name() const { return file_name_; }
  ReadEnd read_end() const { return read_end_; }
  /// The lines of the first and the last value of the last complete read (0, 0 before one).
  long long first_line_of_last_read() const { return read_lines_[0]; }
  long long last_line_of_last_read() const { return read_lines_[1]; }

 private:
  int peek();         ///< the next byte, or -1 at the end of the file
  int peek_second();  ///< the byte after it, or -1
  void advance();     ///< consumes the next byte
  bool fill(std::size_t wanted);  ///< makes at least `wanted` unread bytes available if the file has them
  void skip_rest_of_line();
  /// Passes over blanks, tabs, commas and (when `across_lines`) line ends; true when a
  /// value (any other byte) follows, false at the end of the line or of the file.
  bool value_follows(bool across_lines);
  bool at_separator();  ///< the next byte ends a value (blank, tab, comma, line end, end of file)
  int last_line() const;
  [[noreturn]] void fail(long long line, const ValueNamer& name_of_value, std::size_t index, std::string found) const;

  std::string file_name_;
  ReadEnd read_end_;
  int descriptor_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  ///< first unread byte in buffer_
  std::size_t end_ = 0;    ///< one past the last byte in buffer_
  bool end_of_file_ = false;
  long long line_ = 1;               ///< the line of the next unread byte
  long long read_lines_[2] = {0, 0};  ///< first_line_of_last_read, last_line_of_last_read
  bool line_has_bytes_ = false;      ///< a byte of line_ has been consumed
  std::string number_text_;          ///< the current value, as the converter reads it
  std::string shown_text_;           ///< the first bytes of the current value, for messages
};

/// One read of the three coordinates x, y, z of a particle, e.g. of ("electron", 4): the
/// format of both position files, one particle per line.
std::array<double, 3> read_position(FreeFormatReader& file, std::string_view particle, std::int32_t index);

/// "1st", "2nd", "3rd", "4th", ..., "11th", "21st": how a message counts values.
std::string ordinal(std::size_t n);
/// The ordinal with its article: "a 13th", "an 11th", "an 8th".
std::string an_ordinal(std::size_t n);

}  // namespace tavo
