"""The older XRDML reader against Python's XML parser: a two-scan file made
here with xml.etree.ElementTree, whose sums, positions and wavelengths are
read back by ElementTree and compared with the record."""
import xml.etree.ElementTree as ET

import numpy as np

NS = "http://www.xrdml.com/XRDMeasurement/1.5"


def make_file(path, scans, wl=(1.5406, 1.5444, 1.3922, 0.5)):
    ET.register_namespace("", NS)
    root = ET.Element(f"{{{NS}}}xrdMeasurements")
    m = ET.SubElement(root, f"{{{NS}}}xrdMeasurement", measurementType="Scan")
    u = ET.SubElement(m, f"{{{NS}}}usedWavelength", intended="K-Alpha 1")
    for tag, v in zip(("kAlpha1", "kAlpha2", "kBeta"), wl[:3]):
        ET.SubElement(u, f"{{{NS}}}{tag}", unit="Angstrom").text = str(v)
    ET.SubElement(u, f"{{{NS}}}ratioKAlpha2KAlpha1").text = str(wl[3])
    for start, end, counts in scans:
        s = ET.SubElement(m, f"{{{NS}}}scan", scanAxis="Gonio")
        d = ET.SubElement(s, f"{{{NS}}}dataPoints")
        other = ET.SubElement(d, f"{{{NS}}}positions", axis="Omega", unit="deg")
        ET.SubElement(other, f"{{{NS}}}startPosition").text = "1.0"
        ET.SubElement(other, f"{{{NS}}}endPosition").text = "2.0"
        p = ET.SubElement(d, f"{{{NS}}}positions", axis="2Theta", unit="deg")
        ET.SubElement(p, f"{{{NS}}}startPosition").text = f"{start:.4f}"
        ET.SubElement(p, f"{{{NS}}}endPosition").text = f"{end:.4f}"
        ET.SubElement(d, f"{{{NS}}}intensities", unit="counts").text = " ".join(str(c) for c in counts)
    ET.indent(root)
    path.write_bytes(ET.tostring(root, xml_declaration=True, encoding="UTF-8"))


def parse(out):
    lines = out.strip("\n").split("\n")
    head = dict(line.split(" ", 1) for line in lines[:11])
    pts = np.array([[float(v) for v in line.split()] for line in lines[11:]])
    return head, pts


def test_two_scans_summed_on_the_first_range(tool, tmp_path):
    rng = np.random.default_rng(30113)
    n = 400
    scans = [(10.0, 70.0, rng.integers(0, 100000, n)), (10.5, 71.0, rng.integers(0, 100000, n))]
    f = tmp_path / "two.xrdml"
    make_file(f, scans)
    tree = ET.parse(f)
    ns = {"x": NS}
    blocks = [np.array(e.text.split(), dtype=np.int64) for e in tree.iterfind(".//x:intensities", ns)]
    ranges = [(float(p.find("x:startPosition", ns).text), float(p.find("x:endPosition", ns).text))
              for p in tree.iterfind(".//x:positions[@axis='2Theta']", ns)]
    head, pts = parse(tool("legacy_pattern_formats_tool", "xrdml", f))
    assert head["error"].startswith("0"), head["error"]
    assert int(head["npoints"]) == len(blocks[0])
    want = np.sum(blocks, axis=0).astype(np.float32)
    assert np.array_equal(pts[:, 1].astype(np.float32), want)
    assert np.array_equal(pts[:, 2].astype(np.float32), np.abs(want))
    x0, x1 = (np.float32(v) for v in ranges[0])
    step = np.float32((x1 - x0) / np.float32(n - 1))
    assert np.float32(head["step"]) == step
    grid = x0 + np.arange(n, dtype=np.float32) * step
    assert np.array_equal(pts[:, 0].astype(np.float32), grid.astype(np.float32))
    wl = [float(e.text) for e in tree.iterfind(".//x:usedWavelength/*", ns)]
    conv = [float(v) for v in head["conversion"].split()]
    assert np.allclose(conv, [wl[0], wl[1], wl[3], wl[2]], rtol=1e-6)
    assert float(head["ymax"]) == want.max() and float(head["ymin"]) == want.min()
    assert head["constant"] == "1"


def test_a_data_line_of_300000_characters_is_read_whole(tool, tmp_path):
    counts = np.arange(1, 60001) % 9999 + 10000  # five digits and a blank each
    f = tmp_path / "long.xrdml"
    make_file(f, [(5.0, 125.0, counts)])
    line = max(f.read_text().split("\n"), key=len)
    assert len(line) > 300000
    head, pts = parse(tool("legacy_pattern_formats_tool", "xrdml", f))
    assert head["error"].startswith("0"), head["error"]
    assert int(head["npoints"]) == len(counts)
    assert np.array_equal(pts[:, 1], counts.astype(float))
