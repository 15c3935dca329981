#pragma once
// The refusal of a run description that is not TOML. Where the error stands on a line of
// a key (`walkers =` with no value, `walkers = 6 6`), the message names the key with its
// table, as every other refusal of a value does: "run.toml:3: expected sampling.walkers =
// VALUE, found nothing after '='".

#include <string>
#include <string_view>

#include <jastrow/error.hpp>

namespace qmc {

/// `text` is the whole file, `line` (1-based) the line of the parser's error and
/// `description` the parser's own words.
jastrow::InputError toml_syntax_error(std::string_view text, const std::string& file_name, int line,
                                      const std::string& description);

}  // namespace qmc
