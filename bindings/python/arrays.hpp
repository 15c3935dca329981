#pragma once
// NumPy arrays in and out of the module. Every array a caller gives is checked before the
// library sees it: real numbers (any float or integer dtype, cast to float64), of the shape
// the argument has; every array the module returns is a new one that nothing else holds.
// A refusal is a jastrow::InputError "NAME: expected ..., found ...", which the module
// raises as jastrow.Error.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace jastrow_python {

namespace py = pybind11;

/// A C-ordered float64 array.
using RealArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

/// Any extent, in an expected shape.
inline constexpr py::ssize_t any_extent = -1;

/// `value` (an array or anything NumPy makes one of) as a C-ordered float64 array of the
/// given shape; an extent of any_extent takes any length.
RealArray real_array(py::handle value, const std::string& name, const std::vector<py::ssize_t>& shape);

/// `value` as the three coordinates of a point: an array of shape (3,), taken as real_array
/// takes one.
std::array<double, 3> real_triple(py::handle value, const std::string& name);

/// `value` as a sequence of integers that each fit 32 bits.
std::vector<std::int32_t> integer_list(py::handle value, const std::string& name);

/// `value` as an integer that fits 32 bits (Python's int or anything with __index__).
std::int32_t integer(py::handle value, const std::string& name);

/// `value` as a real number (Python's float or int, or a NumPy scalar).
double real(py::handle value, const std::string& name);

/// A new float64 array of the given shape, uninitialised.
RealArray new_array(const std::vector<py::ssize_t>& shape);

/// A new float64 array of the given shape holding `values` (as many as the shape has).
RealArray new_array(const std::vector<py::ssize_t>& shape, const std::vector<double>& values);

/// The bytes of a contiguous bytes-like object (bytes, bytearray, a contiguous memoryview,
/// a C-contiguous NumPy array; any item size), read in place: the object's buffer is held,
/// so that it can be neither freed nor resized, while this lives, with or without the GIL.
class ByteView {
 public:
  ByteView(py::handle value, const std::string& name);
  ~ByteView();
  ByteView(const ByteView&) = delete;
  ByteView& operator=(const ByteView&) = delete;
  std::span<const std::byte> bytes() const;

 private:
  Py_buffer view_{};
};

/// "(10, 3)", "(62,)": a shape as NumPy writes it.
std::string shape_text(const std::vector<py::ssize_t>& shape);

}  // namespace jastrow_python
