// Arrays and numbers given by a caller, checked, and new arrays handed back.

#include "bindings/python/arrays.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "jastrow/error.hpp"

namespace jastrow_python {
namespace {

jastrow::InputError refusal(const std::string& name, const std::string& expected, const std::string& found) {
  return jastrow::InputError(name + ": expected " + expected + ", found " + found);
}

std::string type_name(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

/// What a value that is not what an argument takes is, for a message.
std::string value_text(py::handle value) {
  if (value.is_none()) return "None";
  return std::string(py::repr(value)) + " (" + type_name(value) + ")";
}

/// `value` as an array of NumPy's own choice of dtype, or an empty handle when NumPy makes
/// none of it; what it is then, for a message.
py::array any_array(py::handle value, std::string& refused) {
  if (value.is_none()) {
    refused = "None";
    return py::reinterpret_steal<py::array>(py::handle());
  }
  py::array array = py::array::ensure(value);
  if (!array) refused = "a " + type_name(value) + " that NumPy makes no array of";
  return array;
}

std::vector<py::ssize_t> shape_of(const py::array& array) {
  return {array.shape(), array.shape() + array.ndim()};
}

bool shape_matches(const std::vector<py::ssize_t>& found, const std::vector<py::ssize_t>& expected) {
  return std::equal(found.begin(), found.end(), expected.begin(), expected.end(),
                    [](py::ssize_t extent, py::ssize_t wanted) { return wanted == any_extent || extent == wanted; });
}

}  // namespace

std::string shape_text(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (std::size_t n = 0; n < shape.size(); ++n) {
    if (n > 0) text += ", ";
    text += shape[n] == any_extent ? std::string("n") : std::to_string(shape[n]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

RealArray real_array(py::handle value, const std::string& name, const std::vector<py::ssize_t>& shape) {
  // The message is made only for a refusal: positions are taken at every step of a walk.
  const auto refused = [&](const std::string& found) {
    return refusal(name, "an array of real numbers of shape " + shape_text(shape), found);
  };
  std::string not_an_array;
  const py::array array = any_array(value, not_an_array);
  if (!array) throw refused(not_an_array);
  // Floats and integers only: forcecast would also turn strings, booleans, objects and
  // complex numbers (dropping their imaginary part) into floats.
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') throw refused("an array of dtype " + std::string(py::str(array.dtype())));
  if (!shape_matches(shape_of(array), shape)) throw refused("one of shape " + shape_text(shape_of(array)));
  return RealArray::ensure(array);
}

std::array<double, 3> real_triple(py::handle value, const std::string& name) {
  // A walk proposes a point every few microseconds, mostly as a float64 array of shape
  // (3,): that one is read in place, whatever its stride; anything else is converted.
  if (py::array_t<double>::check_(value)) {
    const auto array = py::reinterpret_borrow<py::array>(value);
    if (array.ndim() == 1 && array.shape(0) == 3) {
      const auto* bytes = static_cast<const char*>(array.data());
      const py::ssize_t stride = array.strides(0);
      std::array<double, 3> point;
      for (std::size_t x = 0; x < 3; ++x)
        std::memcpy(&point[x], bytes + static_cast<py::ssize_t>(x) * stride, sizeof(double));
      return point;
    }
  }
  static const std::vector<py::ssize_t> shape{3};
  const RealArray array = real_array(value, name, shape);
  const double* x = array.data();
  return {x[0], x[1], x[2]};
}

std::vector<std::int32_t> integer_list(py::handle value, const std::string& name) {
  const std::string expected = "a sequence of integers";
  std::string not_an_array;
  const py::array array = any_array(value, not_an_array);
  if (!array) throw refusal(name, expected, not_an_array);
  if (array.ndim() != 1) throw refusal(name, expected, "an array of shape " + shape_text(shape_of(array)));
  // An empty list is an array of floats to NumPy; it has no entry of the wrong kind.
  if (array.size() == 0) return {};
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u')
    throw refusal(name, expected, "an array of dtype " + std::string(py::str(array.dtype())));
  std::vector<std::int32_t> values;
  for (py::handle entry : array) values.push_back(integer(entry, name + " entry " + std::to_string(values.size())));
  return values;
}

std::int32_t integer(py::handle value, const std::string& name) {
  const std::string expected = "an integer";
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) throw refusal(name, expected, value_text(value));
  const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0 || wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
    throw refusal(name, "an integer that fits 32 bits", std::string(py::repr(number)));
  return static_cast<std::int32_t>(wide);
}

double real(py::handle value, const std::string& name) {
  // A float or an int, or a NumPy scalar of a float dtype; never a boolean or a complex
  // number, whose conversion would drop its imaginary part.
  bool is_real = !PyBool_Check(value.ptr()) && (PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()));
  if (!is_real && !value.is_none()) {
    const py::array array = py::array::ensure(value);
    is_real = array && array.ndim() == 0 && array.dtype().kind() == 'f';
  }
  if (!is_real) throw refusal(name, "a real number", value_text(value));
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

RealArray new_array(const std::vector<py::ssize_t>& shape) { return RealArray(shape); }

RealArray new_array(const std::vector<py::ssize_t>& shape, const std::vector<double>& values) {
  RealArray array(shape);
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

ByteView::ByteView(py::handle value, const std::string& name) {
  // PyBUF_SIMPLE asks for the bytes in one piece: a strided view is refused by its exporter.
  if (PyObject_GetBuffer(value.ptr(), &view_, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();
    throw refusal(name, "a contiguous bytes-like object (bytes, bytearray, memoryview)", value_text(value));
  }
}

ByteView::~ByteView() { PyBuffer_Release(&view_); }

std::span<const std::byte> ByteView::bytes() const {
  return {static_cast<const std::byte*>(view_.buf), static_cast<std::size_t>(view_.len)};
}

}  // namespace jastrow_python
