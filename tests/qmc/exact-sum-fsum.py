#!/usr/bin/env python3
"""The correctly rounded sums of the random sets of tests/qmc/exact_sum_test.cpp, from
Python's math.fsum, as the hex-float literals written into the test.

The sets are drawn as the test draws them: splitmix64 from the set's seed, each value two
draws, the first its sign (bit 63) and fraction (bits 0-51), the second its biased exponent
(lowest + draw mod (highest - lowest + 1)); a cancelling set is followed by its values
negated and then by a second set of small values. Each sum is checked against the exact
rational sum rounded to a double.

    python3 tests/qmc/exact-sum-fsum.py
"""
import math
import struct
from fractions import Fraction

MASK = (1 << 64) - 1


def splitmix64(state):
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def draw(seed, count, lowest, highest):
    draws = splitmix64(seed)
    values = []
    for _ in range(count):
        first = next(draws)
        exponent = lowest + next(draws) % (highest - lowest + 1)
        bits = (first & (1 << 63)) | (exponent << 52) | (first & ((1 << 52) - 1))
        values.append(struct.unpack("<d", struct.pack("<Q", bits))[0])
    return values


# (name, seed, count, lowest and highest biased exponent, cancelling)
SETS = [
    ("ten binades about one", 1, 10000, 1020, 1030, False),
    ("forty binades", 2, 10000, 1003, 1043, False),
    ("every binade to 2^1017", 3, 10000, 0, 2040, False),
    ("subnormals and the least normals", 4, 10000, 0, 2, False),
    ("large values cancelled, small left", 5, 5000, 1900, 2000, True),
]

for name, seed, count, lowest, highest, cancelling in SETS:
    values = draw(seed, count, lowest, highest)
    if cancelling:
        values += [-v for v in values] + draw(seed + 100, count, 1000, 1010)
    total = math.fsum(values)
    # A second opinion: the exact rational sum, rounded by Python's integer division.
    assert total == float(sum(map(Fraction, values))), name
    print(f"{name}: {total.hex()}")
