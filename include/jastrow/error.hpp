#pragma once
// The errors of the library. Every error is an exception derived from jastrow::Error whose
// message is the one the programs print after their name, e.g.
//   "elec_coord.txt:4: expected coordinate z of electron 4, found end of file".

#include <stdexcept>
#include <string>

namespace jastrow {

/// Any error of the library.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Bad input: a data file or a description that cannot be read, or a system or positions
/// given in code that break a constraint (a wrong length, a value out of range, a value
/// that is not finite, sizes the machine cannot hold).
class InputError : public Error {
 public:
  using Error::Error;
};

/// A call the evaluator's state does not allow, e.g. an evaluation before any positions
/// were given.
class UsageError : public Error {
 public:
  using Error::Error;
};

/// Storage for an array of the evaluation could not be obtained. The evaluator is left
/// without results; setting positions again and evaluating retries.
class StorageError : public Error {
 public:
  using Error::Error;
};

}  // namespace jastrow
