/*
 * Turns the text of a Molden file into a MoldenFile in one forward pass over its lines, followed
 * by steps that need the whole file. A cursor runs over the split lines: parse() reads a section
 * header, steps past it and hands over to a section reader, which stops with the cursor on the
 * next header or at the end. Shells wait with their atom numbers, and orbitals with the lines of
 * their coefficients, until the pass is over, since the sections they depend on may come later. A
 * refusal throws, so a partly read file is never returned.
 */
#include "qmc/molden/molden_file.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jastrow/error.hpp>
#include <map>

#include "qmc/molden/molden_text.hpp"
#include "qmc/orbitals/angular_functions.hpp"
#include "qmc/orbitals/elements.hpp"

namespace qmc {
namespace {

using namespace molden_text;

constexpr const char* kEndOfFile = "end of file";

/// A shell of [GTO] before its atom number is looked up.
struct PendingShell {
  // As written in the file, not an index: atoms numbered 5 and 9 become nuclei 0 and 1.
  std::int32_t atom_number;
  std::int32_t line;  ///< of the atom's header
  MoldenShell shell;
};

// Good for one parse() only, which moves the result out. The lines are views into the caller's
// text, so that text must outlive the parser; what goes into the result is copied.
class Parser {
 public:
  Parser(std::string_view text, const std::string& file_name) : lines_(split_lines(text)) { file_.file_name = file_name; }

  MoldenFile parse() {
    skip_blank_lines();
    // Also reached by a text of nothing but blank lines, which have just been skipped.
    if (at_end()) fail(last_line(), "[Molden Format]", "end of file (the file is empty)");
    if (section_name(current()) != "molden format") fail(line_number(), "[Molden Format]", quoted_text(trim(current())));
    ++index_;
    bool have_atoms = false, have_gto = false, have_mo = false;
    while (!at_end()) {
      const std::string_view line = trim(current());
      if (line.empty()) {
        ++index_;
        continue;
      }
      const std::string name = section_name(line);
      // The section readers consume everything up to the next header, so a stray line can only be
      // met here after the format line or after a flag such as [5D].
      if (name.empty()) fail(line_number(), "a section such as [Atoms], [GTO] or [MO]", quoted_text(line));
      const std::string_view rest = trim(line.substr(line.find(']') + 1));
      const std::int32_t header_line = line_number();
      // The cursor must leave the header before a reader runs: readers stop at the first header
      // they see and would otherwise read nothing.
      ++index_;
      if (name == "atoms") {
        read_atoms(rest, header_line);
        have_atoms = true;
      } else if (name == "gto") {
        read_gto();
        have_gto = true;
      } else if (name == "mo") {
        file_.mo_line = header_line;
        read_mo();
        have_mo = true;
      } else if (name == "5d" || name == "5d7f") {
        // Flags are only switched on, so several headers add up in whatever order they come:
        // [5D10F] and [7F] together make both d and f spherical.
        file_.spherical_d = file_.spherical_f = true;
      } else if (name == "5d10f") {
        file_.spherical_d = true;
      } else if (name == "7f") {
        file_.spherical_f = true;
      } else if (name == "9g") {
        file_.spherical_g = true;
      } else if (name == "pseudo") {
        fail(header_line, "no [Pseudo] section (effective-core potentials are not supported)", quoted_text(line));
      } else {
        skip_section();
      }
    }
    // Sections may come in any order, so absence is known only now. These tests ask for the header
    // alone; a section without contents is refused by its reader or, for [GTO], by
    // resolve_shells().
    if (!have_atoms) fail(last_line(), "an [Atoms] section", kEndOfFile);
    if (!have_gto) fail(last_line(), "a [GTO] section", kEndOfFile);
    if (!have_mo) fail(last_line(), "an [MO] section", kEndOfFile);
    // Must come before the count check, which takes the size of the basis from file_.shells. Until
    // this call that list is empty and the size would be 0.
    resolve_shells();
    check_coefficient_counts();
    // A member is not moved implicitly on return; without the move the whole file would be copied.
    return std::move(file_);
  }

 private:
  // Lines.
  bool at_end() const { return index_ >= lines_.size(); }
  // Needs !at_end(), as the index is not checked.
  std::string_view current() const { return lines_[index_]; }
  std::int32_t line_number() const { return static_cast<std::int32_t>(index_ + 1); }
  std::int32_t last_line() const { return static_cast<std::int32_t>(std::max<std::size_t>(lines_.size(), 1)); }
  void skip_blank_lines() {
    while (!at_end() && trim(current()).empty()) ++index_;
  }
  /// The name of a section header "[Name] ..." in lower case, "" for any other line.
  static std::string section_name(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return {};
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return {};
    // Case and blanks inside the brackets do not matter: "[ GTO ]" gives "gto". An empty pair "[]"
    // gives "" and so does not count as a header.
    return lower(trim(line.substr(1, close - 1)));
  }
  bool at_section() const { return !at_end() && !section_name(current()).empty(); }
  void skip_section() {
    while (!at_end() && !at_section()) ++index_;
  }
  /// What a read found where a line was expected: the line, or the end of the file.
  std::string found_here() const { return at_end() ? kEndOfFile : quoted_text(trim(current())); }
  std::int32_t line_here() const { return at_end() ? last_line() : line_number(); }

  // Being noreturn, it lets callers leave a variable unset in the branch that fails, as
  // read_atoms() does with its scale.
  [[noreturn]] void fail(std::int32_t line, const std::string& expected, const std::string& found) const {
    throw jastrow::InputError(file_.file_name + ":" + std::to_string(line) + ": expected " + expected + ", found " +
                              found);
  }

  // Blames the current line, so a word has to be converted before the cursor moves on.
  double number(std::string_view word, const std::string& expected) const {
    double value;
    if (!parse_number(word, value)) fail(line_number(), expected, quoted_text(word));
    return value;
  }

  // [Atoms]
  void read_atoms(std::string_view unit_text, std::int32_t header_line) {
    // The unit is required: a bare [Atoms] is refused, not taken as bohr.
    const std::string unit = lower(unit_text);
    double scale;
    if (unit == "(au)" || unit == "au" || unit == "(bohr)") {
      scale = 1.0;
    } else if (unit == "(angs)" || unit == "angs" || unit == "(angstrom)") {
      // The constant is angstrom per bohr, hence the division: a coordinate of 0.52917721067
      // angstrom becomes 1 bohr.
      scale = 1.0 / kBohrInAngstrom;
    } else {
      fail(header_line, "the unit of [Atoms], (AU) or (Angs)", unit_text.empty() ? "none" : quoted_text(unit_text));
    }
    for (; !at_end() && !at_section(); ++index_) {
      const std::string_view line = trim(current());
      if (line.empty()) continue;
      const auto w = words(line);
      const std::string atom = "atom " + std::to_string(file_.nuclei.size() + 1);
      // Words after the sixth are ignored.
      if (w.size() < 6) fail(line_number(), "name, number, atomic number and x, y, z of " + atom, quoted_text(line));
      // A name may carry a running number, which is cut off before the lookup: "C12" is looked up
      // as "C".
      std::string_view letters = w[0];
      while (!letters.empty() && std::isdigit(static_cast<unsigned char>(letters.back()))) letters.remove_suffix(1);
      const std::int32_t z = atomic_number(letters);
      if (z == 0) fail(line_number(), "the element of " + atom, quoted_text(w[0]));
      std::int32_t number_in_file, charge;
      if (!parse_integer(w[1], number_in_file)) fail(line_number(), "the number of " + atom + " as an integer", quoted_text(w[1]));
      if (!parse_integer(w[2], charge)) fail(line_number(), "the atomic number of " + atom + " as an integer", quoted_text(w[2]));
      // Taken from the atomic number, so the nucleus gets the table's spelling of the symbol and
      // not the file's.
      const std::string symbol(element_symbol(z));
      if (charge != z)
        fail(line_number(),
             "atomic number " + std::to_string(z) + " of " + symbol + " (effective-core potentials are not supported)",
             quoted_text(w[2]));
      Nucleus nucleus{symbol, z, {}};
      static constexpr const char* kAxes[] = {"x", "y", "z"};
      for (int x = 0; x < 3; ++x)
        nucleus.position[x] = scale * number(w[3 + x], std::string("coordinate ") + kAxes[x] + " of " + atom);
      // Taken before the push_back, when the size is still the index the new nucleus will have.
      atom_index_[number_in_file] = static_cast<std::int32_t>(file_.nuclei.size());
      file_.nuclei.push_back(std::move(nucleus));
    }
    if (file_.nuclei.empty()) fail(line_here(), "an atom in [Atoms]", found_here());
  }

  // [GTO]
  void read_gto() {
    bool have_atom = false;  // whether an atom's number precedes, and its shells follow
    std::int32_t atom = 0, atom_line = 0;
    // There is no increment because each branch moves the cursor itself; read_shell() leaves it
    // after the shell's last primitive.
    for (; !at_end() && !at_section();) {
      const std::string_view line = trim(current());
      if (line.empty()) {
        // A blank line ends the atom's shells. A shell that follows without a new atom number is
        // refused instead of going to the previous atom.
        have_atom = false;
        ++index_;
        continue;
      }
      const auto w = words(line);
      // trim() keeps commas but words() splits at them, so a line of commas only is not blank and
      // yet has no words.
      if (w.empty()) fail(line_number(), "the number of an atom or a shell", quoted_text(line));
      std::int32_t number_in_file;
      // The first word tells the two kinds of line apart: an integer opens an atom, as in "1 0",
      // and a label opens a shell, as in "s 3 1.00". Whatever follows the atom number is not read.
      if (parse_integer(w[0], number_in_file)) {
        have_atom = true;
        atom = number_in_file;
        atom_line = line_number();
        ++index_;
        continue;
      }
      if (!have_atom) fail(line_number(), "the number of the atom whose shells follow", quoted_text(line));
      read_shell(w, atom, atom_line);
    }
  }

  void read_shell(const std::vector<std::string_view>& w, std::int32_t atom, std::int32_t atom_line) {
    // The -1 marks sp, which stands for two shells and has no single angular momentum.
    static const std::map<std::string, std::int32_t> kLabels = {{"s", 0}, {"p", 1}, {"d", 2}, {"f", 3}, {"g", 4}, {"sp", -1}};
    const auto label = kLabels.find(lower(w[0]));
    if (label == kLabels.end()) fail(line_number(), "a shell label s, p, d, f, g or sp", quoted_text(w[0]));
    std::int32_t count;
    // The size is tested first, so that w[1] is read only where it exists.
    if (w.size() < 2 || !parse_integer(w[1], count) || count < 1)
      fail(line_number(), "the number of primitives of the shell as a positive integer",
           w.size() < 2 ? "nothing" : quoted_text(w[1]));
    // A scale factor of 0 (NWChem's) means unscaled, as no scale at all does.
    double scale = w.size() >= 3 ? number(w[2], "the scale factor of the shell") : 1.0;
    if (scale == 0) scale = 1.0;
    const bool sp = label->second < 0;
    // Holds the whole shell unless the label is sp, when it is the s half. Nucleus 0 is a
    // placeholder until resolve_shells().
    MoldenShell s_part{0, sp ? 0 : label->second, {}, {}};
    MoldenShell p_part{0, 1, {}, {}};
    ++index_;
    for (std::int32_t i = 1; i <= count; ++i, ++index_) {
      const std::string expected = "exponent and coefficient" + std::string(sp ? "s of s and p" : "") + " of primitive " +
                                   std::to_string(i) + " of " + std::to_string(count);
      // The shell must have as many lines as it announced. After "s 3" and two primitives, a blank
      // line is refused as a missing "primitive 3 of 3".
      if (at_end() || at_section() || trim(current()).empty()) fail(line_here(), expected, found_here());
      const auto p = words(current());
      if (p.size() < (sp ? 3u : 2u)) fail(line_number(), expected, quoted_text(trim(current())));
      const double exponent = number(p[0], "the exponent of primitive " + std::to_string(i) + " as a number");
      if (!(exponent > 0)) fail(line_number(), "a positive exponent of primitive " + std::to_string(i), quoted_text(p[0]));
      // An exponent goes with the inverse square of a length, so the scale enters squared: 0.5
      // with a scale of 1.2 becomes 0.5 * 1.44 = 0.72.
      s_part.exponents.push_back(exponent * scale * scale);
      s_part.coefficients.push_back(number(p[1], "the coefficient of primitive " + std::to_string(i) + " as a number"));
      if (sp) {
        // Both halves of an sp shell share the exponents and differ only in their coefficients.
        p_part.exponents.push_back(exponent * scale * scale);
        p_part.coefficients.push_back(number(p[2], "the p coefficient of primitive " + std::to_string(i) + " as a number"));
      }
    }
    // The order of the shells fixes the order of the basis functions, to which the coefficients of
    // [MO] refer, so the s half has to precede the p half.
    pending_.push_back({atom, atom_line, std::move(s_part)});
    if (sp) pending_.push_back({atom, atom_line, std::move(p_part)});
  }

  // Replaces atom numbers by indices into the nuclei, keeping the order of the shells. An unknown
  // number is reported at the line of the atom's header, not of the shell.
  void resolve_shells() {
    for (PendingShell& pending : pending_) {
      const auto found = atom_index_.find(pending.atom_number);
      if (found == atom_index_.end())
        fail(pending.line, "the number of an atom of [Atoms]", quoted_text(std::to_string(pending.atom_number)));
      pending.shell.nucleus = found->second;
      file_.shells.push_back(std::move(pending.shell));
    }
    if (file_.shells.empty()) fail(last_line(), "a shell in [GTO]", "none");
  }

  // [MO]
  void read_mo() {
    // Points into file_.orbitals, so it is set again after every emplace_back, which may move the
    // elements.
    MoldenOrbital* orbital = nullptr;
    bool in_coefficients = false;
    for (; !at_end() && !at_section(); ++index_) {
      const std::string_view line = trim(current());
      if (line.empty()) continue;
      const std::size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        // A key after coefficients opens a new orbital, while a key after another key belongs to
        // the same one. No particular key has to come first: "Ene=", "Occup=", "1 0.5", "Ene="
        // makes two orbitals.
        if (orbital == nullptr || in_coefficients) {
          if (orbital != nullptr) finish_orbital();
          file_.orbitals.emplace_back();
          orbital = &file_.orbitals.back();
          orbital->line = line_number();
          in_coefficients = false;
          has_occupation_ = false;
        }
        read_key(*orbital, lower(trim(line.substr(0, equals))), trim(line.substr(equals + 1)));
        continue;
      }
      const std::string which = "coefficient " + std::to_string(orbital ? orbital->coefficients.size() + 1 : 1) +
                                " of orbital " + std::to_string(file_.orbitals.size());
      if (orbital == nullptr) fail(line_number(), "the keys Sym=, Ene=, Spin=, Occup= of an orbital", quoted_text(line));
      const auto w = words(line);
      std::int32_t index;
      // Indices must run 1, 2, 3 without gaps: after two coefficients only index 3 is accepted. A
      // file that leaves out zero coefficients is therefore refused.
      if (w.size() != 2 || !parse_integer(w[0], index) ||
          index != static_cast<std::int32_t>(orbital->coefficients.size() + 1))
        fail(line_number(), "the index and value of " + which, quoted_text(line));
      // Tested at the first coefficient, when the orbital's keys are complete.
      if (!in_coefficients && !has_occupation_)
        fail(line_number(), "Occup= among the keys of orbital " + std::to_string(file_.orbitals.size()), quoted_text(line));
      in_coefficients = true;
      // Grows the list to one entry per orbital, so that back() is the current orbital's and entry
      // k belongs to file_.orbitals[k].
      coefficient_lines_.resize(file_.orbitals.size());
      coefficient_lines_.back().push_back(line_number());
      orbital->coefficients.push_back(number(w[1], "the value of " + which + " as a number"));
    }
    // The last orbital has no following key to end it. With this call, ends_ has one entry per
    // orbital, in the same order.
    if (orbital != nullptr) finish_orbital();
    if (file_.orbitals.empty()) fail(line_here(), "an orbital in [MO]", found_here());
  }

  void read_key(MoldenOrbital& orbital, const std::string& key, std::string_view value) {
    const std::string of = " of orbital " + std::to_string(file_.orbitals.size());
    if (key == "sym") {
      orbital.symmetry = std::string(value);
    } else if (key == "ene") {
      orbital.energy = number(value, "the energy Ene=" + of + " as a number");
    } else if (key == "spin") {
      const std::string spin = lower(value);
      if (spin != "alpha" && spin != "beta") fail(line_number(), "Spin= Alpha or Beta", quoted_text(value));
      orbital.beta = spin == "beta";
    } else if (key == "occup") {
      orbital.occupation = number(value, "the occupation Occup=" + of + " as a number");
      // The text is kept beside the number because the conversion loses how the value was written.
      orbital.occupation_text = std::string(value);
      orbital.occupation_line = line_number();
      has_occupation_ = true;
    } else {
      fail(line_number(), "a key Sym=, Ene=, Spin= or Occup=", quoted_text(trim(current())));
    }
  }

  /// Records where an orbital's coefficients ended, for the check of their number once the
  /// basis is known (the flags of spherical shells may follow [MO]).
  void finish_orbital() { ends_.push_back({line_here(), found_here()}); }

  // Runs after the pass, when all shells and flags are known, and stops at the first orbital whose
  // count differs from the basis size.
  void check_coefficient_counts() {
    const std::size_t size = static_cast<std::size_t>(file_.basis_size());
    for (std::size_t k = 0; k < file_.orbitals.size(); ++k) {
      const MoldenOrbital& orbital = file_.orbitals[k];
      const std::string which = "coefficient " + std::to_string(orbital.coefficients.size() + 1) + " of orbital " +
                                std::to_string(k + 1) + " (" + std::to_string(size) + " basis functions)";
      // With 7 basis functions and 5 coefficients, this asks for coefficient 6 at the place where
      // the orbital ended.
      if (orbital.coefficients.size() < size) fail(ends_[k].line, which, ends_[k].found);
      // Element [size], counted from 0, is the line of the first coefficient too many: with 7
      // functions, that of the eighth.
      if (orbital.coefficients.size() > size)
        fail(coefficient_lines_[k][size],
             std::to_string(size) + " coefficients of orbital " + std::to_string(k + 1) + " (the number of basis functions)",
             "coefficient " + std::to_string(size + 1));
    }
  }

  // What stood after an orbital's last line, kept as text because the cursor has moved on by the
  // time the counts are checked.
  struct OrbitalEnd {
    std::int32_t line;
    std::string found;
  };
  std::vector<std::string_view> lines_;
  std::size_t index_ = 0;
  MoldenFile file_;
  std::map<std::int32_t, std::int32_t> atom_index_;  ///< atom number in the file -> index in nuclei
  std::vector<PendingShell> pending_;
  std::vector<OrbitalEnd> ends_;
  std::vector<std::vector<std::int32_t>> coefficient_lines_;  ///< per orbital, the line of each coefficient
  // Whether the orbital being read has had its Occup=. The value cannot tell, since 0 is both a
  // legal occupation and the default.
  bool has_occupation_ = false;
};

}  // namespace

// False for s and p whatever the flags say; their cartesian and spherical forms have equally many
// functions.
bool MoldenFile::spherical(std::int32_t l) const {
  return (l == 2 && spherical_d) || (l == 3 && spherical_f) || (l == 4 && spherical_g);
}

// Uses each shell's nucleus as an index without checking it, so the shells must be resolved.
std::vector<ShellDescription> MoldenFile::basis() const {
  std::vector<ShellDescription> result;
  for (const MoldenShell& shell : shells)
    result.push_back({nuclei[shell.nucleus].position, shell.l, spherical(shell.l), shell.exponents, shell.coefficients});
  return result;
}

// Depends on the flags: a d shell counts 5 functions if spherical and 6 if cartesian.
std::int32_t MoldenFile::basis_size() const {
  std::int32_t size = 0;
  for (const MoldenShell& shell : shells) size += function_count(shell.l, spherical(shell.l));
  return size;
}

MoldenFile parse_molden(std::string_view text, const std::string& file_name) {
  return Parser(text, file_name).parse();
}

MoldenFile read_molden_file(const std::string& path) {
  const std::string expected = ": expected a readable Molden file, found ";
  // Tested before opening, because on some platforms a directory opens as a stream and fails only
  // when read.
  if (std::filesystem::is_directory(path)) throw jastrow::InputError(path + expected + "a directory");
  // Binary mode passes the bytes on unchanged; split_lines() removes carriage returns itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Copied at once, since building the message could change errno.
    const int error = errno;
    throw jastrow::InputError(path + expected + (error == ENOENT ? "no such file (" : "a file that cannot be opened (") +
                              std::strerror(error) + ")");
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw jastrow::InputError(path + ": expected readable contents, found a read error");
  return parse_molden(text, path);
}

}  // namespace qmc
