#pragma once
// The record writer: every line the programs write to standard output goes through it,
// onto the record sink it is given.
//
// A record begins with one blank; the items of one statement follow, separated by one
// blank. A real is written with 17 significant digits in exponent form, in a field of 23
// characters (sign or blank, then d.dddddddddddddddddE+dd), so that it reads back as the
// same double: " -1.2345678901234567E-02". A whole array is one statement written over as
// many lines as needed, four values per line, each line beginning with one blank. The
// written form does not depend on the locale.
//
// A sink is handed the written text in order, one piece per finished line (a line longer
// than the writer's line storage in parts). The programs write to a FileRecordSink on
// standard output, C stdio only, so that a run never sets up the C++ streams and their
// locale; entities/ostream_record_sink.hpp has a sink onto a C++ stream.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

/// Where records go.
class RecordSink {
 public:
  /// Takes the next piece of written text.
  virtual void write(std::string_view text) = 0;
  /// Passes what was written so far on to its destination now (the storage failure lines,
  /// before the run stops).
  virtual void flush() = 0;

 protected:
  ~RecordSink() = default;
};

/// Records onto a C stream with fwrite; a write error stays in the stream's error indicator
/// (ferror), for whoever flushes the stream at the end.
class FileRecordSink final : public RecordSink {
 public:
  explicit FileRecordSink(std::FILE* file) : file_(file) {}
  void write(std::string_view text) override;
  void flush() override;

 private:
  std::FILE* file_;
};

/// The written form of a real: 23 characters for finite values with a two-digit exponent.
std::string format_real(double value);

/// " text" (an empty text gives the record of a single blank).
void write_text(RecordSink& out, std::string_view text);
/// " value".
void write_real(RecordSink& out, double value);
/// " label value": the label and the value as two items of one statement.
void write_labelled(RecordSink& out, std::string_view label, double value);
/// The values in order, four to a line.
void write_array(RecordSink& out, std::span<const double> values);

}  // namespace tavo
