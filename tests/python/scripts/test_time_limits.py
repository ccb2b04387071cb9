"""Every test has a time limit, so that a test that does not end (a routine
that loops) fails by its limit, named, and the run goes on: each CTest test
of the build carries a TIMEOUT property, and pytest runs with the timeout
plugin and a limit per test."""

import pytest

from conftest import ctest_tests

# Programs of the embedded interpreter whose one test takes the sweeps' limit.
LONG_PROGRAMS = {"vtlopy_vtlopy_casts_test", "vtlopy_vtlopy_refs_test"}


def test_every_ctest_test_has_a_time_limit():
    tests = ctest_tests()
    assert tests, "the build has no CTest test"
    limits = {}
    for t in tests:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        limits[t["name"]] = props.get("TIMEOUT", 0)
    assert [name for name, limit in limits.items() if not limit > 0] == []
    # the sweeps get the larger limit
    labels = {t["name"]: {p["name"]: p["value"] for p in t.get("properties", [])}.get("LABELS", []) for t in tests}
    sweeps = [name for name in limits if "sweep" in labels[name]]
    others = [name for name in limits if "sweep" not in labels[name]]
    assert sweeps and others
    assert min(limits[s] for s in sweeps) > max(limits[o] for o in others if o not in LONG_PROGRAMS)


def test_pytest_runs_with_a_limit_per_test(pytestconfig):
    assert pytestconfig.pluginmanager.hasplugin("timeout")
    assert float(pytestconfig.getini("timeout")) > 0


@pytest.mark.sweep
def test_a_sweep_gets_the_larger_limit(request, pytestconfig):
    marker = request.node.get_closest_marker("timeout")
    assert marker is not None and marker.args[0] > float(pytestconfig.getini("timeout"))
