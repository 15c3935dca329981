#pragma once
// Four electrons (or the four components of one derivative entry) at a time: a vector of
// four doubles, and the loads and stores with which the three-body builds and the power
// derivatives run one loop over four neighbouring values at once.
//
// Every operation on Lanes acts lane by lane with the same IEEE rounding as the scalar
// operation, and the builds are compiled without contraction, so a lane computes exactly
// what the scalar loop computes for its electron, bit for bit. Where the processor has no
// 4-wide vectors the compiler splits each operation into narrower ones, with the same
// results. The templates take Lanes, Lanes2 or plain double, so the remainder of a loop
// (fewer than four electrons left) runs the same source two or one electrons at a time.

#include <cstddef>
#include <cstring>

/// LANES_SHUFFLE(a, b, i...): the vector of lanes i... of the concatenation of a and b.
#if defined(__clang__)
#define LANES_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define LANES_SHUFFLE(a, b, ...) \
  __builtin_shuffle(a, b, typename lanes::LaneMask<sizeof(a) / sizeof(double)>::type{__VA_ARGS__})
#endif

namespace lanes {

typedef double Lanes __attribute__((vector_size(4 * sizeof(double))));
inline constexpr int kLanes = 4;
/// Two electrons at a time: for a remainder of two or three electrons.
typedef double Lanes2 __attribute__((vector_size(2 * sizeof(double))));
/// Eight electrons at a time, where the processor has 512-bit vectors (the build is for
/// x86-64-v4); the loops then run eight, four, two and one electrons at a time.
#if defined(__AVX512F__)
#define JASTROW_EIGHT_LANES 1
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));
#else
#define JASTROW_EIGHT_LANES 0
#endif

/// The index vector of a shuffle of N-lane vectors.
template <std::size_t N>
struct LaneMask;
template <>
struct LaneMask<4> {
  typedef long long type __attribute__((vector_size(4 * sizeof(long long))));
};
template <>
struct LaneMask<8> {
  typedef long long type __attribute__((vector_size(8 * sizeof(long long))));
};

/// The number of electrons a V holds (1 for double).
template <class V>
inline constexpr int lanes_of = static_cast<int>(sizeof(V) / sizeof(double));

/// The value `s` in every lane (built element-wise, so that a negative zero stays one).
template <class V>
inline V broadcast(double s) {
  if constexpr (lanes_of<V> == 1) {
    return s;
  } else if constexpr (lanes_of<V> == 2) {
    return V{s, s};
  } else if constexpr (lanes_of<V> == 4) {
    return V{s, s, s, s};
  } else {
    return V{s, s, s, s, s, s, s, s};
  }
}

/// lanes_of<V> consecutive values from p.
template <class V>
inline V load(const double* p) {
  if constexpr (lanes_of<V> == 1) {
    return *p;
  } else {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}

template <class V>
inline void store(double* p, V v) {
  if constexpr (lanes_of<V> == 1) {
    *p = v;
  } else {
    std::memcpy(p, &v, sizeof v);
  }
}

/// The four components of lanes_of<V> neighbouring derivative entries, p[0..3] = entry 0
/// components 1..4, p[4..7] = entry 1 components 1..4, ...: out[x] holds component x + 1
/// of each entry (for four entries a 4 x 4 transpose). For double, out[x] = p[x].
template <class V>
inline void load_components(const double* p, V (&out)[4]) {
  if constexpr (lanes_of<V> == 1) {
    for (int x = 0; x < 4; ++x) out[x] = p[x];
  } else if constexpr (lanes_of<V> == 2) {
    for (int x = 0; x < 4; ++x) out[x] = V{p[x], p[4 + x]};
  } else if constexpr (lanes_of<V> == 8) {
    // e01 holds entries 0 and 1, e23 entries 2 and 3, ...; first the components of
    // entries 0..3 and 4..7 are gathered in halves, then the halves are joined.
    const V e01 = load<V>(p), e23 = load<V>(p + 8), e45 = load<V>(p + 16), e67 = load<V>(p + 24);
    const V low01 = LANES_SHUFFLE(e01, e23, 0, 4, 8, 12, 1, 5, 9, 13);   // x = 1, 2 of 0..3
    const V high01 = LANES_SHUFFLE(e01, e23, 2, 6, 10, 14, 3, 7, 11, 15);  // x = 3, 4 of 0..3
    const V low45 = LANES_SHUFFLE(e45, e67, 0, 4, 8, 12, 1, 5, 9, 13);
    const V high45 = LANES_SHUFFLE(e45, e67, 2, 6, 10, 14, 3, 7, 11, 15);
    out[0] = LANES_SHUFFLE(low01, low45, 0, 1, 2, 3, 8, 9, 10, 11);
    out[1] = LANES_SHUFFLE(low01, low45, 4, 5, 6, 7, 12, 13, 14, 15);
    out[2] = LANES_SHUFFLE(high01, high45, 0, 1, 2, 3, 8, 9, 10, 11);
    out[3] = LANES_SHUFFLE(high01, high45, 4, 5, 6, 7, 12, 13, 14, 15);
  } else {
    const V e0 = load<V>(p), e1 = load<V>(p + 4), e2 = load<V>(p + 8), e3 = load<V>(p + 12);
    const V t0 = LANES_SHUFFLE(e0, e1, 0, 4, 2, 6);
    const V t1 = LANES_SHUFFLE(e0, e1, 1, 5, 3, 7);
    const V t2 = LANES_SHUFFLE(e2, e3, 0, 4, 2, 6);
    const V t3 = LANES_SHUFFLE(e2, e3, 1, 5, 3, 7);
    out[0] = LANES_SHUFFLE(t0, t2, 0, 1, 4, 5);
    out[1] = LANES_SHUFFLE(t1, t3, 0, 1, 4, 5);
    out[2] = LANES_SHUFFLE(t0, t2, 2, 3, 6, 7);
    out[3] = LANES_SHUFFLE(t1, t3, 2, 3, 6, 7);
  }
}

/// The inverse of load_components: writes component x + 1 of each entry from in[x].
template <class V>
inline void store_components(double* p, const V (&in)[4]) {
  if constexpr (lanes_of<V> == 1) {
    for (int x = 0; x < 4; ++x) p[x] = in[x];
  } else {
    for (int e = 0; e < lanes_of<V>; ++e)
      for (int x = 0; x < 4; ++x) p[4 * e + x] = in[x][e];
  }
}

}  // namespace lanes
