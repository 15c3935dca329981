"""An evaluator's state as bytes: state() read by an evaluator of a system made apart
(from any bytes-like object, into a walker of an ensemble too) moves on as the original
does, to the bit; bytes that are not such a state, and the state of another system, are
refused and change nothing; a pickled System is the same system, and a pickled evaluator
arrives in its state, in this process and in another one (multiprocessing)."""

import concurrent.futures
import multiprocessing
import operator
import pickle
import shutil

import numpy as np
import pytest

import jastrow
from conftest import EXAMPLES
from test_moves import assert_identical, evaluator_at, everything



def water():
    return jastrow.read_system(EXAMPLES / "water", system="system.toml")


def walked(system, positions):
    """An evaluator after an accepted move, with a proposal pending."""
    evaluator = evaluator_at(system, positions)
    evaluator.ratio_gradient(2, positions[2] + 0.3)
    evaluator.accept()
    evaluator.ratio(5, positions[5] - 0.2)
    return evaluator


def moved_on(evaluator, positions):
    """The pending proposal accepted, then a move accepted and one rejected: everything the
    evaluator answers then."""
    evaluator.accept()
    evaluator.ratio_gradient(7, positions[7] + 0.25)
    evaluator.accept()
    evaluator.ratio(1, positions[1] - 0.15)
    evaluator.reject()
    return everything(evaluator)


def test_a_state_read_elsewhere_moves_on_as_the_original():
    system, positions = water()
    original = walked(system, positions)
    state = original.state()
    assert isinstance(state, bytes)
    # Readers of a system read apart: fresh, standing elsewhere, a walker of an ensemble;
    # the state given as each kind of bytes-like object, and followed by other bytes.
    apart, _ = water()
    walkers = jastrow.Walkers(apart, 2, threads=1)
    walkers[1].set_positions(positions - 0.1)
    cases = [
        (jastrow.Evaluator(apart), state),
        (evaluator_at(apart, positions + 0.1), bytearray(state)),
        (walkers[1], memoryview(state)),
        (jastrow.Evaluator(apart), np.frombuffer(state, dtype=np.uint8)),
        (jastrow.Evaluator(apart), state + b"what follows"),
    ]
    for reader, data in cases:
        assert reader.read_state(data) == len(state), type(data).__name__
        assert reader.state() == state, type(data).__name__
    expected = moved_on(original, positions)
    for reader, data in cases:
        assert_identical(moved_on(reader, positions), expected)


def test_bytes_that_are_not_a_state_of_the_system_are_refused_and_change_nothing():
    system, positions = water()
    state = walked(system, positions).state()
    fixed, _ = jastrow.read_system(EXAMPLES)
    refusals = [
        (jastrow.Evaluator(fixed).state(), "evaluator state: expected a state of this evaluator's system, found one of "),
        (state[:-1], f"evaluator state: expected a state of {len(state)} bytes, as its header says, found "
                     f"{len(state) - 1} bytes"),
        (b"", "evaluator state: expected a state of at least 24 bytes, found 0 bytes"),
        (memoryview(state)[::2], r"data: expected a contiguous bytes-like object \(bytes, bytearray, memoryview\), "
                                 r"found <memory"),
        ("a str", r"data: expected a contiguous bytes-like object .*, found 'a str' \(str\)"),
    ]
    reader = walked(system, positions + 0.05)
    before = reader.state()
    for data, message in refusals:
        with pytest.raises(jastrow.Error, match=message):
            reader.read_state(data)
        assert reader.state() == before


def test_a_pickled_system_is_the_same_system(tmp_path):
    # The fixed system, water, water with its types named, and a system made in code.
    named = tmp_path / "named.toml"
    named.write_text(water()[0].to_toml().replace("kappa", 'elements = ["O", "H"]\nkappa', 1))
    shutil.copy(EXAMPLES / "water" / "elec_coord.txt", tmp_path)
    made = jastrow.System(electrons=3, spin_up=1, nucleus_types=[1], nuclear_positions=[[0.1, -0.2, 0.3]],
                          coefficients=np.linspace(0.01, 0.1, 7), kappa=0.7,
                          orders={"electron_nucleus": 2, "electron_electron": 3, "three_body": 0})
    systems = [jastrow.read_system(EXAMPLES)[0], water()[0], jastrow.read_system(tmp_path, system="named.toml")[0], made]
    assert 'elements = ["O", "H"]' in systems[2].to_toml()
    for system in systems:
        unpickled = pickle.loads(pickle.dumps(system))
        assert unpickled.to_toml() == system.to_toml()
        np.testing.assert_array_equal(unpickled.coefficients, system.coefficients)
        np.testing.assert_array_equal(unpickled.nuclear_positions, system.nuclear_positions)


def test_a_pickled_evaluator_arrives_in_its_state():
    system, positions = water()
    original = walked(system, positions)
    walkers = jastrow.Walkers(system, 1, threads=1)
    walkers[0].copy_from(original)
    unpickled = [pickle.loads(pickle.dumps(e)) for e in (original, walkers[0])]
    for e in unpickled:
        assert type(e) is jastrow.Evaluator and e.state() == original.state()
    expected = moved_on(original, positions)
    for e in unpickled:
        assert_identical(moved_on(e, positions), expected)
    # In another process: the state it arrived in, and a proposal made there.
    point = tuple(positions[4] + 0.1)
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=multiprocessing.get_context("spawn")) as other:
        arrived = other.submit(operator.methodcaller("state"), original).result()
        ratio = other.submit(operator.methodcaller("ratio", 4, point), original).result()
    assert arrived == original.state()
    assert ratio == original.ratio(4, point)
