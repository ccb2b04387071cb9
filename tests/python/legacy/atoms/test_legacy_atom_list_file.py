"""The binary atom list of the older atom module: the file written by the
module decoded with struct (a 4-byte count record, then one 639-byte record
per atom with its fields at fixed offsets), read back by the module field by
field, and files made here with damaged counts refused."""
import struct

from test_legacy_atom_positions import group_input

# The fields of one atom record in file order (wyck and the magnetic fields
# are not stored).
ATOM = struct.Struct("<20s2s4s3i3f3f3f3i3fi3fi4s5s6f6ff6f6iff5ii25f25f25i80s")

SITES = [("Fe1", (0.1, 0.2, 0.3), 1.0), ("O2", (0.5, 0.0, 0.25), 0.5), ("Cu3", (-0.25, 0.75, 0.1), 0.75)]


def records(data):
    out, at = [], 0
    while at < len(data):
        (n,) = struct.unpack_from("<i", data, at)
        out.append(data[at + 4:at + 4 + n])
        assert struct.unpack_from("<i", data, at + 4 + n)[0] == n
        at += 8 + n
    return out


def frame(payload):
    return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))


def text(v):
    if isinstance(v, bytes):
        return v.decode()
    if isinstance(v, float):
        return "%.9g" % v
    return str(v)


def tool_input():
    _, lines = group_input("P 1")
    lines.append(str(len(SITES)))
    lines += [f"{label} {x[0]!r} {x[1]!r} {x[2]!r} {occ!r}" for label, x, occ in SITES]
    return "\n".join(lines) + "\n"


def test_atom_list_file_layout_and_read_back(tool, tmp_path):
    path = tmp_path / "atoms.bin"
    assert tool("legacy_atoms_tool", "binwrite", path, input_text=tool_input()).split() == ["error", "0"]
    recs = records(path.read_bytes())
    assert [len(r) for r in recs] == [4] + [639] * len(SITES)
    assert struct.unpack("<i", recs[0]) == (len(SITES),)
    assert ATOM.size == 639
    decoded = [ATOM.unpack(r) for r in recs[1:]]
    for k, ((label, x, occ), f) in enumerate(zip(SITES, decoded), 1):
        assert f[0].decode() == label.ljust(20) and f[1].decode() == label[:2]
        assert f[2].decode() == ("S%d" % k).ljust(4)
        assert f[3] == (-1 if k % 2 else 0)          # logicals: true is -1
        assert f[4:6] == (100 + k, 2 * k)
        assert f[6:9] == struct.unpack("<3f", struct.pack("<3f", *x))
        assert f[15:18] == (10 * k, 10 * k + 1, 10 * k + 2)
        assert f[26].decode() == "u_ij" and f[27].decode() == "aniso"
        assert f[-1].decode() == ("info of " + label).ljust(80)
    # read back by the module, field by field; wyck and the moment come back initial
    out = tool("legacy_atoms_tool", "binread", path).splitlines()
    assert out[0] == "ok 1 n %d" % len(SITES)
    for line, f in zip(out[1:], decoded):
        got = line.split("|")
        want = [text(v) for v in f]
        want[3] = "1" if f[3] == -1 else "0"
        assert got[:-2] == want
        assert got[-2:] == [".", "0"]


def test_damaged_counts_are_refused(tool, tmp_path):
    path = tmp_path / "atoms.bin"
    tool("legacy_atoms_tool", "binwrite", path, input_text=tool_input())
    recs = records(path.read_bytes())
    atom = recs[1]
    cases = {
        "count zero": frame(struct.pack("<i", 0)),
        "three announced, two present": frame(struct.pack("<i", 3)) + frame(atom) + frame(atom),
        "empty file": b"",
        "negative count": frame(struct.pack("<i", -1)) + frame(atom),
    }
    for name, data in cases.items():
        path.write_bytes(data)
        assert tool("legacy_atoms_tool", "binread", path).splitlines()[0].startswith("ok 0"), name
    path.write_bytes(frame(struct.pack("<i", 2)) + frame(atom) + frame(atom))
    assert tool("legacy_atoms_tool", "binread", path).splitlines()[0] == "ok 1 n 2"
