"""What an Ombrix run can tell is off, said in one line, on synthetic scans
with known truth (tests/ombrix/synth): strong reflections found far from
where the UB of another crystal predicts them; normalised intensities too
wide for the fields of the Info records, written whole there as in the
.hkl; a scan name with blanks, quoted in the .hkl so that its lines split
into their values."""
import math
import pathlib
import re
import shlex
import sys

import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import dataset, files, model  # noqa: E402

from ombrix_files import make_example, run_ombrix_job as run  # noqa: E402

BASE = dataset.Spec(seed=3, nscans=3, min_blocks=6)
FAR = re.compile(r"^    the strong reflections of scan (\S+) lie (\S+) pixels and (\S+) frames from their predictions on "
                 r"average: check the UB and the instrument's offsets$")


@pytest.fixture(scope="module")
def base():
    return dataset.build(BASE)


def strong_of_first_pass(path):
    """The STRONG reflections of a first-pass report: (estimated box sizes,
    observed centroid, expected centroid), as the report writes them."""
    out, cur = [], {}
    number = r"(-?[\d.]+)"
    for line in path.read_text().splitlines():
        if "STARTED REFLECTION NO." in line:
            cur = {}
        for axis in ("Z", "X", "F"):
            m = re.search(rf"{axis}min, {axis}max, Delta_{axis}:\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)", line)
            if m:
                cur.setdefault("size", []).append(int(m.group(3)))
        for key, label in (("observed", "Observed centroid:"), ("expected", "Expected centroid:")):
            if label in line:
                cur[key] = [float(v) for v in re.findall(number, line.split(label)[1])]
        if "Reflection will be treated as STRONG" in line:
            out.append((cur["size"], cur["observed"], cur["expected"]))
    return out


def far_line(strong):
    """What the run says of a scan with these STRONG reflections: None, or
    the mean distance on the detector and the mean in frames, computed
    from the report (positions of the prediction count pixel k from k - 1
    to k, the centroid's pixel k at k)."""
    if not strong:
        return None
    d = np.array([[o[0] - (e[0] + 0.5), o[1] - (e[1] + 0.5), o[2] - e[2]] for _, o, e in strong])
    half = 0.5 * np.array([s for s, _, _ in strong], dtype=float)
    if not np.any(np.abs(d).mean(axis=0) > half.mean(axis=0)):
        return None
    return float(np.hypot(d[:, 0], d[:, 1]).mean()), float(np.abs(d[:, 2]).mean())


def said_far(stdout):
    return [FAR.match(line).groups() for line in stdout.splitlines() if FAR.match(line)]


def test_the_ub_of_another_crystal_is_said_once_a_scan(tmp_path, base):
    """The crystal file's UB replaced by that of an orthorhombic 4.1 x 9.7 x
    12.2 cell in another orientation: the strong test still finds the real
    peaks inside the test boxes, far from the predictions; each scan whose
    strong reflections lie on average more than half their box away says
    so once, with the mean distances the first-pass report gives."""
    t = dataset.write(base, tmp_path)
    rng = np.random.default_rng(11)
    other = dataset.crystal.Phase(cell=(4.1, 9.7, 12.2, 90.0, 90.0, 90.0),
                                  ubs=[files.float32(model.random_rotation(rng) @ model.b_matrix((4.1, 9.7, 12.2, 90.0,
                                                                                                   90.0, 90.0)))],
                                  group="P 21 21 21", kvecs=[], qcoeffs=[])
    (tmp_path / "synth.cry").write_text(files.crystal_text([other]))
    stdout = run(tmp_path)
    expected = {}
    for sc in t["scans"]:
        code = sc["file"][:-len(".nxs")]
        strong = strong_of_first_pass(tmp_path / "Info" / f"{code}_first_pass.dat")
        expected[code] = far_line(strong)
    assert sum(v is not None for v in expected.values()) >= 1, expected
    said = said_far(stdout)
    assert sorted(code for code, _, _ in said) == sorted(c for c, v in expected.items() if v is not None), stdout
    for code, pixels, frames in said:
        want = expected[code]
        # the report's centroids carry two decimals
        assert float(pixels) == pytest.approx(want[0], abs=0.06) and float(frames) == pytest.approx(want[1], abs=0.06)
    # the same lines in the log
    log = (tmp_path / "synth.log").read_text().splitlines()
    assert [FAR.match(line).groups() for line in log if FAR.match(line)] == said


def test_a_good_ub_says_nothing_of_its_strong_reflections(tmp_path, base):
    """The dataset's own UB: every strong reflection found within its box of
    the prediction; no scan says otherwise."""
    t = dataset.write(base, tmp_path)
    stdout = run(tmp_path)
    assert said_far(stdout) == [] and "from their predictions" not in stdout
    for sc in t["scans"]:
        strong = strong_of_first_pass(tmp_path / "Info" / f"{sc['file'][:-4]}_first_pass.dat")
        assert strong and far_line(strong) is None


def test_the_shipped_example_says_nothing_of_its_strong_reflections(tmp_path):
    """The shipped example (examples/, its scans made as tools/example.sh
    makes them), whose crystal file holds the UB of its scans: silent."""
    make_example(tmp_path)
    stdout = run(tmp_path, "example")
    assert said_far(stdout) == [] and "from their predictions" not in stdout
    assert any(strong_of_first_pass(f) for f in (tmp_path / "Info").glob("*_first_pass.dat"))


def test_info_records_write_too_wide_values_whole(tmp_path, base):
    """A job monitor of 1e14 makes normalised intensities of about 1e12, too
    wide for F10.2: the integration report writes each whole, the value the
    .hkl holds, never asterisks."""
    t = dataset.write(base, tmp_path)
    job = tmp_path / "synth.vtl"
    job.write_text(job.read_text().replace("monitor 100000.0\n", "monitor 1e14\n"))
    run(tmp_path)
    hkl = {}
    for line in (tmp_path / "synth.hkl").read_text().splitlines():
        f = line.split()
        hkl[(f[0], f[1], f[2], f[10])] = float(f[3])
    normalised = re.compile(r"^        Normalized integrated intensity          :\s*(\S+) \+-\s*(\S+)$")
    seen = 0
    for sc in t["scans"]:
        code = sc["file"][:-4]
        text = (tmp_path / "Info" / f"{code}_integration.dat").read_text()
        assert "*****" not in text.replace("!F!**2", "")
        head = None
        for line in text.splitlines():
            m = re.search(r"HKL =\s*(\S+)\s+(\S+)\s+(\S+)", line)
            if "STARTED REFLECTION NO." in line and m:
                head = (m.group(1), m.group(2), m.group(3), code)
            m = normalised.match(line)
            if m and float(m.group(1)) > 0:
                value = float(m.group(1))
                assert value > 1e10
                # the .hkl's intensity in its eight columns: its digits and an exponent
                assert value == pytest.approx(hkl[head], rel=1e-3), (line, hkl[head])
                seen += 1
    assert seen > 0


def test_a_scan_name_with_blanks_is_quoted_in_the_hkl(tmp_path, base):
    """A scan "my data/scan F.nxs": its file code "scan F" written quoted,
    as user.hkl reads a name, so that every line splits into its twelve
    values (and the list-directed reader, which keeps quoted blanks, reads
    the code back)."""
    (tmp_path / "my data").mkdir()
    names = ["my data/scan F.nxs", "scan_02.nxs", "scan_03.nxs"]
    dataset.write(base, tmp_path, scan_names=names)
    job = tmp_path / "synth.vtl"
    job.write_text(job.read_text().replace("\nmy data/scan F.nxs\n", '\n"my data/scan F.nxs"\n'))
    run(tmp_path)
    codes = set()
    lines = (tmp_path / "synth.hkl").read_text().splitlines()
    assert any('"scan F"' in line for line in lines)
    for line in lines:
        fields = shlex.split(line)
        assert len(fields) == 12, line
        codes.add(fields[10])
        assert math.isfinite(float(fields[3])) and fields[11] in ("S", "W")
    assert codes == {"scan F", "scan_02", "scan_03"}
