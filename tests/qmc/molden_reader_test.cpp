// The Molden reader: the psi4-made files read as psi4 wrote them, a hand-written file's
// units, shells and spins, and every refused file with its message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <jastrow/error.hpp>
#include <iterator>
#include <sstream>
#include <string>

#include "molecule_files.hpp"
#include "qmc/molden/molden_conventions.hpp"
#include "qmc/molden/orbital_orthonormality.hpp"
#include "qmc/molden/read_molden.hpp"
#include "qmc/orbitals/gaussian_basis.hpp"
#include "qmc/orbitals/molecular_orbitals.hpp"

namespace {

// Lithium hydride, hand-written: positions in angstrom, an sp shell, two doubly occupied
// orbitals and an empty one, orthonormal under the basis's overlap (made so by Gram-Schmidt,
// written with 10 decimals).
const std::string kLithiumHydride = R"([Molden Format]
[Title]
 written by hand for the reader's tests
[Atoms] (Angs)
H     1    1    0.0   0.0   0.0
Li    2    3    0.0   0.0   1.5
[GTO]
  1 0
 s    2 1.00
   3.0  0.4
   0.5  0.7

  2 0
 s    1 1.00
  10.0  1.0
 sp   1 1.00
   0.8  0.5  0.6

[MO]
 Sym= 1A1
 Ene= -2.0
 Spin= Alpha
 Occup= 2.0
  1  0.0996408518
  2  0.8967676664
  3  0.1992817036
  4  0.0
  5  0.0
  6  0.0996408518
 Sym= 2A1
 Ene= -0.3
 Spin= Alpha
 Occup= 2.0
  1  0.8221260438
  2 -0.2508358291
  3  0.3452005402
  4  0.0
  5  0.0
  6 -0.3325864427
 Sym= 3A1
 Ene= 0.1
 Spin= Alpha
 Occup= 0.0
  1  0.5686319730
  2  0.3191539007
  3 -0.7652993194
  4  0.0
  5  0.0
  6  0.5462190875
)";

/// A temporary directory for files of one test, removed afterwards.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    path_ = std::filesystem::temp_directory_path() /
            ("qmc-molden-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string file = (path_ / name).string();
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// The text with its first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture has no '" + from + "'");
  return text.replace(at, from.size(), to);
}

/// The text up to (without) the first occurrence of `cut`.
std::string cut_before(const std::string& text, const std::string& cut) { return text.substr(0, text.find(cut)); }

/// The hand-written file unrestricted, with more beta than alpha electrons: orbital 1
/// alpha, orbitals 2 and 3 beta, each of one electron (the reader exchanges the spins).
std::string more_beta_than_alpha() {
  return replaced(replaced(replaced(kLithiumHydride, "Occup= 2.0", "Occup= 1.0"), "Spin= Alpha\n Occup= 2.0",
                           "Spin= Beta\n Occup= 1.0"),
                  "Spin= Alpha\n Occup= 0.0", "Spin= Beta\n Occup= 1.0");
}

/// The text of a file.
std::string text_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The text with coefficient `index` of every orbital of [MO] left out and the later ones
/// numbered on.
std::string without_coefficient(const std::string& text, int index) {
  std::istringstream in(text);
  std::string result, line;
  bool in_mo = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int number;
    std::string value, rest;
    if (line.find("[MO]") != std::string::npos) in_mo = true;
    if (in_mo && line.find('=') == std::string::npos && (fields >> number >> value) && !(fields >> rest)) {
      if (number == index) continue;
      if (number > index) line = " " + std::to_string(number - 1) + " " + value;
    }
    result += line + "\n";
  }
  return result;
}

struct ExpectedMolecule {
  std::string name;
  std::vector<std::string> elements;
  std::int32_t up, down, basis_size;
};

// What psi4 and NWChem wrote, read back: the elements and charges, the electrons of each spin (the
// quartet and doublet atoms from their alpha and beta sets) and the basis size of the
// spherical and cartesian shells.
TEST(MoldenReader, ReadsPsi4sFiles) {
  const std::vector<ExpectedMolecule> cases = {
      {"h2o-cc-pvtz", {"O", "H", "H"}, 5, 5, 58},           // spherical: 4s3p2d1f + 2 (3s2p1d)
      {"lih-6-31gs-cartesian", {"Li", "H"}, 2, 2, 17},      // cartesian: 3s2p1d(6) + 2s
      {"n-cc-pvdz-uhf", {"N"}, 5, 2, 14},                   // 3s2p1d
      {"ne-cc-pvqz-cartesian", {"Ne"}, 5, 5, 70},           // 5s4p3d(6)2f(10)1g(15)
      {"li-cc-pvqz-uhf", {"Li"}, 2, 1, 55},                 // spherical: 5s4p3d2f1g
      {"h2o-cc-pvdz-nwchem", {"O", "H", "H"}, 5, 5, 24}};   // NWChem's: 3s2p1d + 2 (2s1p)
  for (const ExpectedMolecule& expected : cases) {
    SCOPED_TRACE(expected.name);
    const qmc::MoldenFile file = qmc::read_molden_file(qmc_testing::molden_path(expected.name));
    const qmc::Molecule molecule = qmc::molecule_of(file);
    ASSERT_EQ(molecule.nuclei.size(), expected.elements.size());
    for (std::size_t a = 0; a < expected.elements.size(); ++a) EXPECT_EQ(molecule.nuclei[a].element, expected.elements[a]);
    EXPECT_EQ(molecule.up->count(), expected.up);
    EXPECT_EQ(molecule.down->count(), expected.down);
    EXPECT_EQ(file.basis_size(), expected.basis_size);
  }
}

// Every committed file reads: its occupied orbitals pass the reader's check of their
// orthonormality (measured: within 1e-10 of the identity, NWChem's; psi4's within 1e-12).
TEST(MoldenReader, ReadsEveryCommittedFile) {
  const std::vector<std::string> files = qmc_testing::committed_molden_files();
  EXPECT_GE(files.size(), 9u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(qmc::read_molden(path));
  }
}

TEST(MoldenReader, ReadsUnitsShellsAndSpins) {
  TemporaryDirectory directory;
  const std::string path = directory.write("lih.molden", kLithiumHydride);
  const qmc::MoldenFile file = qmc::read_molden_file(path);
  ASSERT_EQ(file.nuclei.size(), 2u);
  EXPECT_EQ(file.nuclei[1].element, "Li");
  EXPECT_EQ(file.nuclei[1].charge, 3);
  EXPECT_DOUBLE_EQ(file.nuclei[1].position[2], 1.5 / 0.52917721067);
  // The sp shell is an s and a p shell of the same exponent.
  ASSERT_EQ(file.shells.size(), 4u);
  EXPECT_EQ(file.shells[2].l, 0);
  EXPECT_EQ(file.shells[3].l, 1);
  EXPECT_EQ(file.shells[3].coefficients, std::vector<double>{0.6});
  EXPECT_EQ(file.basis_size(), 6);

  // Bohr as they stand.
  EXPECT_EQ(qmc::read_molden_file(directory.write("au.molden", replaced(kLithiumHydride, "(Angs)", "(AU)")))
                .nuclei[1]
                .position[2],
            1.5);

  // The flags of spherical shells, wherever they stand.
  struct FlagCase {
    std::string flags;
    bool d, f, g;
  };
  for (const FlagCase& c : {FlagCase{"", false, false, false}, FlagCase{"[5D]", true, true, false},
                            FlagCase{"[5D7F]", true, true, false}, FlagCase{"[5D10F]", true, false, false},
                            FlagCase{"[7F]", false, true, false}, FlagCase{"[9G]", false, false, true},
                            FlagCase{"[5d]\n[9g]", true, true, true}}) {
    SCOPED_TRACE(c.flags);
    const qmc::MoldenFile flagged =
        qmc::read_molden_file(directory.write("flags.molden", replaced(kLithiumHydride, "[MO]", c.flags + "\n[MO]")));
    EXPECT_EQ(flagged.spherical(2), c.d);
    EXPECT_EQ(flagged.spherical(3), c.f);
    EXPECT_EQ(flagged.spherical(4), c.g);
    EXPECT_FALSE(flagged.spherical(1));
  }

  struct SpinCase {
    std::string name, text;
    std::int32_t up, down;
  };
  const std::string open_shell = replaced(kLithiumHydride, "Occup= 2.0\n  1  0.8221260438", "Occup= 1.0\n  1  0.8221260438");
  const std::string more_beta = more_beta_than_alpha();
  for (const SpinCase& c : {SpinCase{"restricted", kLithiumHydride, 2, 2},
                            SpinCase{"restricted open shell", open_shell, 2, 1},
                            SpinCase{"more beta than alpha", more_beta, 2, 1}}) {
    SCOPED_TRACE(c.name);
    const qmc::Molecule molecule = qmc::read_molden(directory.write("spins.molden", c.text));
    EXPECT_EQ(molecule.up->count(), c.up);
    EXPECT_EQ(molecule.down->count(), c.down);
  }
}

struct RefusedFile {
  std::string name;
  std::string text;
  std::string message;  ///< after "PATH:"
};

/// Each file, written to a temporary folder, is refused with its message.
void expect_refused(const std::vector<RefusedFile>& cases) {
  TemporaryDirectory directory;
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory.write("refused.molden", c.text);
    try {
      qmc::read_molden(path);
      ADD_FAILURE() << "read without an error";
    } catch (const jastrow::InputError& error) {
      EXPECT_EQ(error.what(), path + ":" + c.message);
    }
  }
}

// Every file the reader refuses, with its exact message.
TEST(MoldenReader, RefusesFilesItCannotRead) {
  const std::string& f = kLithiumHydride;
  const std::vector<RefusedFile> cases = {
      {"empty", "", "1: expected [Molden Format], found end of file (the file is empty)"},
      {"not a Molden file", "hello\n", "1: expected [Molden Format], found 'hello'"},
      {"truncated in a shell", cut_before(f, "   0.5  0.7"),
       "10: expected exponent and coefficient of primitive 2 of 2, found end of file"},
      {"truncated in an orbital", cut_before(f, "  5  0.0"),
       "27: expected coefficient 5 of orbital 1 (6 basis functions), found end of file"},
      {"shell letter it does not know", replaced(f, " sp   1", " h    1"),
       "16: expected a shell label s, p, d, f, g or sp, found 'h'"},
      {"too few coefficients", replaced(f, "  6  0.0996408518\n", ""),
       "29: expected coefficient 6 of orbital 1 (6 basis functions), found 'Sym= 2A1'"},
      {"too many coefficients", replaced(f, "  6  0.0996408518\n", "  6  0.0996408518\n  7  0.2\n"),
       "30: expected 6 coefficients of orbital 1 (the number of basis functions), found coefficient 7"},
      {"coefficients out of order", replaced(f, "  2  0.8967676664", "  3  0.8967676664"),
       "25: expected the index and value of coefficient 2 of orbital 1, found '3  0.8967676664'"},
      {"fractional occupation", replaced(f, "Occup= 2.0", "Occup= 1.5"),
       "23: expected Occup= 0, 1 or 2 (whole electrons), found '1.5'"},
      {"two electrons in a spin orbital", replaced(f, "Spin= Alpha\n Occup= 0.0", "Spin= Beta\n Occup= 0.0"),
       "23: expected Occup= 0 or 1 (whole electrons of one spin), found '2.0'"},
      {"no occupied orbital", replaced(replaced(f, "Occup= 2.0", "Occup= 0"), "Occup= 2.0", "Occup= 0"),
       "19: expected an occupied orbital in [MO], found none"},
      {"no occupation", replaced(f, " Occup= 2.0\n", ""),
       "23: expected Occup= among the keys of orbital 1, found '1  0.0996408518'"},
      {"spin neither alpha nor beta", replaced(f, "Spin= Alpha", "Spin= Up"), "22: expected Spin= Alpha or Beta, found 'Up'"},
      {"pseudopotentials", replaced(f, "[MO]", "[Pseudo]\nLi 2 1\n[MO]"),
       "19: expected no [Pseudo] section (effective-core potentials are not supported), found '[Pseudo]'"},
      {"charge not the atomic number", replaced(f, "Li    2    3", "Li    2    1"),
       "6: expected atomic number 3 of Li (effective-core potentials are not supported), found '1'"},
      {"unknown element", replaced(f, "Li    2", "Xq    2"), "6: expected the element of atom 2, found 'Xq'"},
      {"coordinate not a number", replaced(f, "1.5\n", "1.5x\n"),
       "6: expected coordinate z of atom 2, found '1.5x'"},
      {"exponent not a number", replaced(f, "10.0  1.0", "1O.0  1.0"),
       "15: expected the exponent of primitive 1 as a number, found '1O.0'"},
      {"exponent not positive", replaced(f, "10.0  1.0", "-1.0  1.0"),
       "15: expected a positive exponent of primitive 1, found '-1.0'"},
      {"coefficient not a number", replaced(f, "  3  0.1992817036", "  3  nan"),
       "26: expected the value of coefficient 3 of orbital 1 as a number, found 'nan'"},
      {"energy not a number", replaced(f, "Ene= -2.0", "Ene= -2.0.1"),
       "21: expected the energy Ene= of orbital 1 as a number, found '-2.0.1'"},
      {"unit of the atoms missing", replaced(f, "[Atoms] (Angs)", "[Atoms]"),
       "4: expected the unit of [Atoms], (AU) or (Angs), found none"},
      {"atom line too short", replaced(f, "H     1    1    0.0   0.0   0.0", "H 1 1 0.0"),
       "5: expected name, number, atomic number and x, y, z of atom 1, found 'H 1 1 0.0'"},
      {"shells of an atom not in [Atoms]", replaced(f, "  2 0\n", "  7 0\n"),
       "13: expected the number of an atom of [Atoms], found '7'"},
      {"shell before its atom's number", replaced(f, "  1 0\n", ""),
       "8: expected the number of the atom whose shells follow, found 's    2 1.00'"},
      {"no [MO] section", cut_before(f, "[MO]"), "18: expected an [MO] section, found end of file"},
      {"separators alone", replaced(f, "  2 0\n", " , \n"), "13: expected the number of an atom or a shell, found ','"},
      {"text between sections", replaced(f, "[GTO]", "[GTO]x\nstray"), "8: expected the number of the atom whose shells follow, found 'stray'"},
      // Orbitals that are not orthonormal under the basis as read: an edited coefficient,
      // a primitive's contraction coefficient in another normalisation (as NWChem's
      // "molden_norm nwchem" writes them), a beta orbital edited in an unrestricted file.
      {"a coefficient edited", replaced(f, "  3  0.3452005402", "  3  0.3552005402"),
       "30: expected orthonormal occupied orbitals in one of the conventions molden, unnormalised-primitives, found in molden (the closest) the overlap of orbital 2 with itself (alpha) = 1.00608"},
      {"a primitive's coefficient scaled", replaced(f, "   3.0  0.4", "   3.0  0.8"),
       "20: expected orthonormal occupied orbitals in one of the conventions molden, unnormalised-primitives, found in unnormalised-primitives (the closest) the overlap of orbital 1 with itself (alpha) = 1.00018"},
      {"an orbital written twice",
       replaced(f, "  1  0.8221260438\n  2 -0.2508358291\n  3  0.3452005402\n  4  0.0\n  5  0.0\n  6 -0.3325864427",
                "  1  0.0996408518\n  2  0.8967676664\n  3  0.1992817036\n  4  0.0\n  5  0.0\n  6  0.0996408518"),
       "30: expected orthonormal occupied orbitals in one of the conventions molden, unnormalised-primitives, found in molden (the closest) the overlap of orbitals 1 and 2 (alpha) = 1"},
      {"a beta orbital edited", replaced(more_beta_than_alpha(), "  3 -0.7652993194", "  3 -0.7552993194"),
       "40: expected orthonormal occupied orbitals in one of the conventions molden, unnormalised-primitives, found in molden (the closest) the overlap of orbital 3 with itself (beta) = 0.987887"},
  };
  expect_refused(cases);
  TemporaryDirectory directory;
  const std::string missing = directory.path("missing.molden");
  try {
    qmc::read_molden(missing);
    ADD_FAILURE() << "read a missing file";
  } catch (const jastrow::InputError& error) {
    EXPECT_EQ(error.what(), missing + ": expected a readable Molden file, found no such file (No such file or directory)");
  }
}

// Each writer's convention, taken from its file: psi4's in the format's own, NWChem's
// cartesian files with each cartesian function normalised to 1 and, with "molden_norm
// nwchem", coefficients of unnormalised primitives; spherical NWChem files differ from the
// format's in the primitives alone, and only with "molden_norm nwchem". The conventions
// under which a file's orbitals are orthonormal are exactly the one taken and those that
// make the same orbitals of its numbers (psi4's lithium hydride, whose sigma orbitals have
// no xy, xz or yz part, reads the same in both cartesian conventions): one fits, as the
// reader's choice assumes.
TEST(MoldenReader, ReadsEachWritersConvention) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"h2o-cc-pvtz", "molden"},                                    // psi4: spherical d, f
      {"lih-6-31gs-cartesian", "molden"},                           // psi4: cartesian d
      {"ne-cc-pvqz-cartesian", "molden"},                           // psi4: cartesian d, f, g
      {"h2o-6-31gs-cartesian", "molden"},
      {"oh-6-31gs-cartesian-uhf", "molden"},
      {"h2o-cc-pvdz-nwchem", "molden"},                             // NWChem, spherical d, none
      {"h2o-cc-pvdz-nwchem-unnormalised", "unnormalised-primitives"},  // spherical d, nwchem
      {"oh-cc-pvdz-uhf-janpa", "molden"},                           // spherical d, UHF, janpa
      {"h2o-cc-pvtz-spherical-nwchem", "unnormalised-primitives"},  // spherical d, f, nwchem
      {"h2o-6-31gs-cartesian-none", "unit-cartesian"},
      {"h2o-6-31gs-cartesian-janpa", "unit-cartesian"},
      {"h2o-6-31gs-cartesian-nwchem", "unnormalised-primitives-unit-cartesian"},
      {"oh-6-31gs-cartesian-uhf-none", "unit-cartesian"},
      {"oh-6-31gs-cartesian-uhf-janpa", "unit-cartesian"},
      {"oh-6-31gs-cartesian-uhf-nwchem", "unnormalised-primitives-unit-cartesian"},
      {"h2o-cc-pvtz-cartesian-none", "unit-cartesian"},             // cartesian d, f
      {"h2o-cc-pvtz-cartesian-janpa", "unit-cartesian"},
      {"h2o-cc-pvtz-cartesian-nwchem", "unnormalised-primitives-unit-cartesian"},
      {"h2o-cc-pvqz-cartesian-nwchem", "unnormalised-primitives-unit-cartesian"},  // cartesian d, f, g
      {"h2o-cc-pvqz-cartesian", "molden"},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    const qmc::MoldenFile file = qmc::read_molden_file(qmc_testing::molden_path(name));
    const qmc::MoldenMolecule read = qmc::molden_molecule(file);
    ASSERT_NE(read.convention, nullptr);
    EXPECT_EQ(read.convention->name, expected);
    std::vector<std::int32_t> alpha, beta;
    for (std::size_t k = 0; k < file.orbitals.size(); ++k)
      if (file.orbitals[k].occupation > 0.5) (file.orbitals[k].beta ? beta : alpha).push_back(static_cast<std::int32_t>(k));
    for (const qmc::MoldenConvention& convention : qmc::molden_conventions()) {
      std::vector<std::vector<double>> rows;
      for (const auto& spin : {alpha, beta})
        for (const std::int32_t k : spin) rows.push_back(qmc::orbital_in(file, file.orbitals[k].coefficients, convention));
      const qmc::Orthonormality check =
          qmc::orthonormality(qmc::GaussianBasis(qmc::basis_in(file, convention)), alpha, beta, rows);
      std::vector<std::int32_t> occupied = alpha;
      occupied.insert(occupied.end(), beta.begin(), beta.end());
      EXPECT_EQ(check.orthonormal(), qmc::same_orbitals(file, occupied, convention, *read.convention))
          << convention.name << ": largest deviation " << check.largest_deviation;
      // Rounding in their own convention, far from the tolerance in any other.
      if (check.orthonormal()) {
        EXPECT_LT(check.largest_deviation, 1e-9) << convention.name;
      } else {
        EXPECT_GT(check.largest_deviation, 5 * qmc::kOrthonormalityTolerance) << convention.name;
      }
    }
  }
}

// Files that fit no convention, refused with the conventions tried: an edited NWChem
// file, and psi4's cartesian d functions flagged spherical by an added [5D], which the
// count of coefficients refuses where all six are written and the orbitals' check where
// five are (xx yy zz xy xz read as the five spherical functions).
TEST(MoldenReader, RefusesFilesOfNoConvention) {
  const std::string flagged = replaced(text_of(qmc_testing::molden_path("lih-6-31gs-cartesian")), "[MO]", "[5D]\n[MO]");
  const std::string nwchem = text_of(qmc_testing::molden_path("h2o-6-31gs-cartesian-nwchem"));
  const std::vector<RefusedFile> cases = {
      {"NWChem's file, an xz coefficient edited", replaced(nwchem, "    14   -0.051158633310", "    14   -0.061158633310"),
       "93: expected orthonormal occupied orbitals in one of the conventions molden, unit-cartesian, "
       "unnormalised-primitives, unnormalised-primitives-unit-cartesian, found in "
       "unnormalised-primitives-unit-cartesian (the closest) the overlap of orbital 3 with itself (alpha) = 1.0044"},
      {"cartesian d flagged spherical", flagged,
       "59: expected 16 coefficients of orbital 1 (the number of basis functions), found coefficient 17"},
      {"cartesian d flagged spherical, five written", without_coefficient(flagged, 15),
       "39: expected orthonormal occupied orbitals in one of the conventions molden, unnormalised-primitives, found in molden (the closest) the overlap of orbital 1 with itself (alpha) = 0.995502"},
  };
  expect_refused(cases);
}

}  // namespace
