"""Displacement relations, equivalent operator texts, operator-text products
and the binary space-group writer of the older symmetry module: relations
against numpy for every rotation of m-3m, 6/mmm and gemmi's settings,
equivalent texts and products against gemmi's group operations, and the
written file decoded with struct. The driver is
tests/legacy/crystallographic_symmetry/legacy_symbols_tool.cpp.
"""
import random
import struct

import gemmi
import numpy as np

TOOL = "legacy_symbols_tool"
PAIRS = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]


def rows_text(m):
    return " ".join(str(int(v)) for v in np.asarray(m).reshape(-1))


def relation_matrix(r):
    """A with A b = 0 for the components b of a tensor that R^T B R keeps."""
    a = np.zeros((6, 6))
    for j, (c, d) in enumerate(PAIRS):
        e = np.zeros((3, 3))
        e[c, d] = e[d, c] = 1
        t = r.T @ e @ r
        a[:, j] = [t[k, l] for k, l in PAIRS]
    return a - np.eye(6)


def all_rotations():
    rots = {}
    for sg in gemmi.spacegroup_table():
        for op in sg.operations():
            m = np.array(op.rot) // gemmi.Op.DEN
            rots[rows_text(m)] = m
    return rots


def component(i, codes, mults, value):
    """Component i from its code and multiplier, ties followed to a free one."""
    if codes[i] == i + 1:
        return value.get(i, 0.0) if mults[i] != 0 else 0.0
    return mults[i] * component(codes[i] - 1, codes, mults, value)


def test_displacement_relations_keep_the_tensor(tool):
    rots = all_rotations()
    # The point operations of both holohedries come from the module's own tables.
    for hexa in (0, 1):
        for line in tool(TOOL, input_text=f"table|{hexa}\n").splitlines():
            m = np.array([int(v) for v in line.split("|")[4].split()]).reshape(3, 3)
            rots[rows_text(m)] = m
    keys = sorted(rots)
    out = tool(TOOL, input_text="".join(f"bsym|{k}\n" for k in keys)).splitlines()
    assert len(out) == len(keys)
    rng = np.random.default_rng(212)
    for k, line in zip(keys, out):
        r = rots[k]
        err, codes, mults = line.split("|")
        codes = [int(v) for v in codes.split()]
        mults = [float(v) for v in mults.split()]
        assert err == "0", (k, line)
        free = [i for i in range(6) if codes[i] == i + 1 and mults[i] != 0]
        assert len(free) == 6 - np.linalg.matrix_rank(relation_matrix(r)), (k, line)
        for _ in range(2):
            value = {i: rng.uniform(-1, 1) for i in free}
            b = [component(i, codes, mults, value) for i in range(6)]
            t = np.zeros((3, 3))
            for (p, q), v in zip(PAIRS, b):
                t[p, q] = t[q, p] = v
            assert np.allclose(r.T @ t @ r, t, atol=1e-6), (k, line)
    # A rotation of no holohedry leaves components unsettled.
    err, codes, _ = tool(TOOL, input_text="bsym|-1 -1 -1 -1 0 -1 -1 -1 0\n").strip().split("|")
    assert err == "1" and codes == "-1 -1 -1 -1 -1 -1"


def canonical(op, centring):
    """The smallest triplet among op plus the centring vectors, modulo 1."""
    return min((op * gemmi.Op(c) if c else op).wrap().triplet() for c in centring)


def test_equivalent_texts_are_the_group_products(tool):
    rng = random.Random(205)
    table = list(gemmi.spacegroup_table())[::7]
    requests, expect = [], []
    for sg in table:
        go = sg.operations()
        prim = [op.triplet() for op in go.sym_ops]
        cen = [gemmi.Op("x,y,z").translated(c) for c in go.cen_ops]
        centring = [c.triplet() for c in cen[1:]]
        lattice = ";".join(" ".join(str(v / gemmi.Op.DEN) for v in c) for c in go.cen_ops[1:])
        base = gemmi.Op(rng.choice(["x,y,z", "-y,x-y,z+1/3", "x+1/4,-y,z", "-x,-y+1/2,-z", "z,x,y"]))
        cset = ["x,y,z"] + centring
        products = {canonical(g * base, cset) for g in (gemmi.Op(p) for p in prim)}
        requests.append(f"equiv|{';'.join(prim)}|{lattice}|{base.triplet()}\n")
        expect.append((sg.hm, products, base.triplet(), cset))
    out = tool(TOOL, input_text="".join(requests)).splitlines()
    assert len(out) == len(expect)
    for line, (hm, products, base, cset) in zip(out, expect):
        f = line.split("|")
        count, texts = int(f[0]), f[1:]
        assert count == len(texts) == len(products), hm
        assert texts[0] == base
        assert {canonical(gemmi.Op(t), cset) for t in texts} == products, hm


def test_products_agree_with_gemmi(tool):
    rng = random.Random(213)
    ops = [op for sg in list(gemmi.spacegroup_table())[::40] for op in sg.operations()]
    pairs = [(rng.choice(ops), rng.choice(ops)) for _ in range(300)]
    pairs.append((gemmi.Op("x+1/2,y,z"), gemmi.Op("x+1/2,y,z")))
    requests = []
    for a, b in pairs:
        for reduce in ("-", "1", "0"):
            requests.append(f"prod|{a.triplet()}|{b.triplet()}|{reduce}\n")
    out = tool(TOOL, input_text="".join(requests)).splitlines()
    assert len(out) == 3 * len(pairs)
    for k, (a, b) in enumerate(pairs):
        plain, reduced, kept = out[3 * k: 3 * k + 3]
        wrapped = a.combine(b).wrap()
        assert gemmi.Op(plain) == wrapped and gemmi.Op(reduced) == wrapped, (a, b)
        # Without reduction the translation is kept as computed.
        product = a.combine(b)
        assert list(gemmi.Op(kept).tran) == list(product.tran) and gemmi.Op(kept).rot == product.rot


def records(path):
    data = path.read_bytes()
    out, at = [], 0
    while at < len(data):
        (n,) = struct.unpack_from("<i", data, at)
        payload = data[at + 4: at + 4 + n]
        (m,) = struct.unpack_from("<i", data, at + 4 + n)
        assert m == n and len(payload) == n
        out.append(payload)
        at += 8 + n
    return out


def test_binary_writer_layout(tool, tmp_path):
    for kind in ("empty", "four", "example"):
        path = tmp_path / f"{kind}.bin"
        assert tool(TOOL, input_text=f"binwrite|{path}|{kind}\n").strip() == "0|"
        recs = records(path)
        first = recs[0]
        ncol = {"empty": 1, "four": 4, "example": 2}[kind]
        assert len(first) == 327 + 12 * ncol
        if kind == "four":
            assert len(first) == 375
        fields = struct.unpack_from("<i20s16s12s5s5s5s90si1s2si", first, 0)
        assert fields[0] == 15 and fields[1] == b"C 1 2/c 1".ljust(20) and fields[2] == b"-C 2yc".ljust(16)
        assert fields[3] == b"Monoclinic  " and fields[7] == b"Tabulated Setting".ljust(90)
        assert fields[8] == 0 and fields[9] == b"C" and fields[10] == b"mC" and fields[11] == ncol
        at = struct.calcsize("<i20s16s12s5s5s5s90si1s2si")
        lat = struct.unpack_from(f"<{3 * ncol}f", first, at)
        at += 12 * ncol
        tail = struct.unpack_from("<51s80si3fiii", first, at)
        assert tail[1] == b"Centric (-1 at origin)".ljust(80) and tail[2] == 2 and tail[3:6] == (0.25, 0.5, 0.75)
        multip = tail[7]
        assert tail[6] == 2 and tail[8] == 1
        if kind == "empty":
            assert len(recs) == 3 and multip == 0
            assert struct.unpack("<6f", recs[1]) == (0, 0, 0, 0.5, 0.25, 1.0)
            assert struct.unpack("<i", recs[2]) == (0,)
        if kind == "four":
            assert lat == (0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5)
        if kind == "example":
            assert len(recs) == 32 and multip == 8 and lat == (0, 0, 0, 0.5, 0.5, 0)
            for m in range(8):
                op, text = recs[1 + 2 * m], recs[2 + 2 * m]
                assert len(op) == 48 and len(text) == 50
                rot = np.array(struct.unpack_from("<9i", op, 0)).reshape(3, 3).T  # column by column
                tr = struct.unpack_from("<3f", op, 36)
                g = gemmi.Op(text.decode().strip())
                assert (np.array(g.rot) // gemmi.Op.DEN == rot).all()
                assert [round(v * 24) for v in tr] == [v * 24 // gemmi.Op.DEN for v in g.tran]
            rest = recs[17:]
            assert struct.unpack("<i", rest[1]) == (3,)
            at = 2
            for norb in (1, 2, 4):
                assert struct.unpack("<i", rest[at]) == (norb,)
                assert rest[at + 1].decode().rstrip().startswith("orbit ")
                for j in range(norb):
                    assert rest[at + 2 + j] == f"0,y,{j + 1}/8".ljust(40).encode()
                at += 2 + norb
            assert at == len(rest)
