#pragma once
// The record writer: every line the programs write to standard output goes through it,
// onto the stream it is given.
//
// A record begins with one blank; the items of one statement follow, separated by one
// blank. A real is written with 17 significant digits in exponent form, in a field of 23
// characters (sign or blank, then d.dddddddddddddddddE+dd), so that it reads back as the
// same double: " -1.2345678901234567E-02". A whole array is one statement written over as
// many lines as needed, four values per line, each line beginning with one blank. The
// written form does not depend on the locale.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

/// The written form of a real: 23 characters for finite values with a two-digit exponent.
std::string format_real(double value);

/// " text" (an empty text gives the record of a single blank).
void write_text(std::ostream& out, std::string_view text);
/// " value".
void write_real(std::ostream& out, double value);
/// " label value": the label and the value as two items of one statement.
void write_labelled(std::ostream& out, std::string_view label, double value);
/// The values in order, four to a line.
void write_array(std::ostream& out, std::span<const double> values);

}  // namespace tavo
