#pragma once
// Records onto a C++ stream, for tests, the fuzz targets and any other caller that keeps
// its output in one (the programs themselves write with C stdio, entities/records.hpp).

#include <ostream>
#include <string_view>

#include "entities/records.hpp"

namespace tavo {

/// Writes every piece of record text to `out` unformatted, so that the stream's locale
/// plays no part; a write error stays in the stream's state.
class OstreamRecordSink final : public RecordSink {
 public:
  explicit OstreamRecordSink(std::ostream& out) : out_(out) {}
  void write(std::string_view text) override { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }
  void flush() override { out_.flush(); }

 private:
  std::ostream& out_;
};

}  // namespace tavo
