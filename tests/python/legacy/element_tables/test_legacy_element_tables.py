"""The older generation's element tables, read from the compiled data through
the dump tool, against the values they must hold and against cctbx, gemmi and
pymatgen (Debian's python3-pymatgen, installed by tools/setup.sh)."""
import json
import math
import pathlib
import subprocess
from decimal import Decimal, ROUND_HALF_UP

import numpy as np
import gemmi
from cctbx.eltbx import covalent_radii, icsd_radii, neutron, sasaki, tiny_pse, wavelengths, xray_scattering

ROOT = pathlib.Path(__file__).resolve().parents[4]
PMG_JSON = pathlib.Path("/usr/lib/python3/dist-packages/pymatgen/core/periodic_table.json")
RADIATIONS = ("CrA1", "FeA1", "CuA1", "MoA1", "AgA1")


def f(x):
    """The float nearest to a decimal text or number."""
    return np.float32(x) if not isinstance(x, str) else np.float32(Decimal(x))


def dump(tool):
    out = {}
    for line in tool("element_tables_tool", input_text="dump\n").split("\n"):
        if line:
            r = line.split("\t")
            out.setdefault(r[0], []).append(r[1:])
    for rows in out.values():
        assert [int(r[0]) for r in rows] == list(range(1, len(rows) + 1))
    return out


def chem(tool):
    rows = []
    for r in dump(tool)["chem"]:
        rows.append(dict(sym=r[1], name=r[2], z=int(r[3]), reals=[f(float(v)) for v in r[4:8]],
                         states=[int(v) for v in r[8:13]], radii=[f(float(v)) for v in r[13:18]],
                         neut=[f(float(v)) for v in r[18:21]]))
    return rows


def cap(sym):
    return sym.strip()[0] + sym.strip()[1:].lower()


def half_up(value, places):
    return Decimal(value).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)


def f32_text(x):
    return np.format_float_positional(np.float32(x), unique=True, trim="-")


# ---- generator ----

def test_generator_reproduces_the_committed_tables(tmp_path):
    names = {"dispersion": "dispersion_table.cpp", "mag": "mag_form_table.cpp", "xray": "xray_coeff_table.cpp",
             "chem": "chem_elements_table.cpp"}
    root = str(PMG_JSON)[: -len("usr/lib/python3/dist-packages/pymatgen/core/periodic_table.json")]
    subprocess.run(["/usr/bin/python3", str(ROOT / "tools/gen_legacy_element_tables.py"), "--out", str(tmp_path),
                    "--only", ",".join(names), "--pymatgen-root", root], check=True)
    for key, name in names.items():
        assert (tmp_path / name).read_bytes() == (ROOT / "legacy/element_tables" / name).read_bytes(), name
    for pkg in ("python3-cctbx", "python3-gemmi"):
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True).stdout
        assert f"Debian {pkg} {version}" in (ROOT / "legacy/element_tables/xray_coeff_table.cpp").read_text()
    head = (ROOT / "legacy/element_tables/chem_elements_table.cpp").read_text().split("#include")[0]
    for needle in ("tools/data/legacy_elements.tsv", "periodic_table.json", "Debian python3-cctbx",
                   "Debian python3-gemmi", "Debian python3-pymatgen"):
        assert needle in head


# ---- identity and chemical data ----

NAMES = ("Hydrogen Helium Lithium Beryllium Boron Carbon Nitrogen Oxygen Fluorine Neon Sodium Magnesium Aluminum "
         "Silicon Phosphorus Sulfur Chlorine Argon Potassium Calcium Scandium Titanium Vanadium Chromium Manganese "
         "Iron Cobalt Nickel Copper Zinc Gallium Germanium Arsenic Selenium Bromine Krypton Rubidium Strontium "
         "Yttrium Zirconium Niobium Molybdenum Technetium Ruthenium Rhodium Palladium Silver Cadmium Indium Tin "
         "Antimony Tellurium Iodine Xenon Cesium Barium Lanthanum Cerium Praseodymium Neodymium Promethium Samarium "
         "Europium Gadolinium Terbium Dysprosium Holmium Erbium Thulium Ytterbium Lutetium Hafnium Tantalum "
         "Tungsten Rhenium Osmium Iridium Platinum Gold Mercury Thallium Lead Bismuth Polonium Astatine Radon "
         "Francium Radium Actinium Thorium Protactinium Uranium Neptunium Plutonium Americium Curium Berkelium "
         "Californium Einsteinium Fermium Mendelevium Nobelium Lawrencium - - Boron-11 Zero-scatter Deuterium").split()

TELLING = """1 1.00797 0.32 1.33 14.1|2 4.0026 0.93 1.5 31.8|5 10.81 0.82 1.93 4.6|14 28.086 1.31 2.3 12.1|
23 50.9414 1.32 2.43 8.3|26 55.847 1.17 2.44 7.1|43 97 1.27 2.45 0|61 145 1.63 2.9 0|70 173.04 0 3.04 24.8|
73 180.9479 1.44 2.53 10.9|84 209 1.46 2.6 22.7|85 210 0 2.6 0|86 222 0 2.6 0|87 223 0 3 0|88 226.0254 0 3 45|
89 227 0 2.98 0|90 232.0381 1.65 2.89 19.9|91 231.03596 0 2.71 15|92 238.029 1.42 2.68 12.5|
93 237.0482 0 2.65 21.1|94 244 0 2.43 0|95 243 0 2.61 20.8|96 247 0 2.6 0|97 247 0 2.6 0|98 251 0 2.6 0|
99 254 0 0 0|100 257 0 0 0|101 258 0 0 0|102 255 0 0 0|103 260 0 0 0|104 261 0 0 0|105 262 0 0 0|
106 10.81 0.82 1.93 4.6|107 0 0.82 1.93 4.6|108 2.00797 0.32 1.33 14.1"""
# values stated elsewhere: (symbol, column, value), columns weight 0, covalent 1, vdw 2, volume 3
STATED = [("C ", 1, "0.77"), ("O ", 1, "0.73"), ("AL", 1, "1.18"), ("P ", 1, "1.06"), ("TI", 1, "1.32"),
          ("HF", 1, "1.44"), ("TM", 1, "1.56"), ("LU", 1, "1.56"), ("C ", 2, "1.7"), ("F ", 2, "1.47"),
          ("BR", 2, "1.85"), ("I ", 2, "1.98"), ("LI", 0, "6.941")]


def test_identity_rows_and_stated_values(tool):
    rows = chem(tool)
    assert len(rows) == 108
    syms = [r["sym"] for r in rows]
    assert len(set(syms)) == 108 and all(len(s) == 2 and s == s.upper() for s in syms)
    assert [r["z"] for r in rows] == list(range(1, 106)) + [5, 1, 1]
    for r, name in zip(rows, NAMES):
        assert r["name"] == (" " * 12 if name == "-" else name.ljust(12))
    assert syms[103:108] == ["KU", "HA", "BS", "ZE", "D "]
    assert [s.strip() for s in syms[:105]] == [gemmi.Element(z).name.upper() for z in range(1, 104)] + ["KU", "HA"]
    telling = {}
    for item in TELLING.replace("\n", "").split("|"):
        n, *vals = item.split()
        telling[int(n)] = vals
        assert rows[int(n) - 1]["reals"] == [f(v) for v in vals], n
    by_sym = {r["sym"]: r for r in rows}
    for sym, col, val in STATED:
        assert by_sym[sym]["reals"][col] == f(val), sym
    for i, r in enumerate(rows, 1):
        w, cov, vdw, vol = r["reals"]
        if i not in telling:
            assert w != 0 and cov != 0 and vdw != 0 and vol != 0, r["sym"]
        if cov != 0 and vdw != 0:
            assert vdw > cov, r["sym"]


def test_generated_weights_and_radii_equal_cctbx(tool):
    telling = {int(item.split()[0]) for item in TELLING.replace("\n", "").split("|")}
    stated = {(s, c) for s, c, _ in STATED}
    checked = 0
    for i, r in enumerate(chem(tool), 1):
        if i in telling:
            continue
        el = cap(r["sym"])
        t = tiny_pse.table(el)
        assert t.symbol() == el
        if (r["sym"], 0) not in stated:
            assert r["reals"][0] == np.float32(t.weight()), el
        c = covalent_radii.table(el)
        assert c.label() == el
        if (r["sym"], 1) not in stated:
            assert r["reals"][1] == np.float32(c.radius()), el
            checked += 1
    assert checked > 60
    pmg = json.loads(PMG_JSON.read_text())
    for i, r in enumerate(chem(tool), 1):
        if i in telling:
            continue
        p = pmg[cap(r["sym"])]
        assert r["reals"][2] == f(repr(p["Van der waals radius"])), r["sym"]
        assert r["reals"][3] == f(p["Molar volume"].split()[0]), r["sym"]


# ---- oxidation states and ionic radii ----

STATES = """H -1 (+1); HE; LI +1; BE +2; B +3; C (+2) -4 +4; N (+2) -3 (+3) (+4) +5; O -2 +6; F -1 +7; NE; NA +1;
MG +2; AL +3; SI -4 +4; P -3 (+3) (+4) +5; S -2 (+2) (+4) +6; CL -1 (+1) (+3) (+5) +7; AR; K +1; CA +2; SC +3;
TI +2 +4; V (+2) +3 (+4) +5; CR (+2) +3 +6; MN +2 +3 +4 +6 +7; FE +2 +3; CO +2 +3; NI +2 +3; CU +1 +2; ZN +2;
GA +1 +3; GE +2 +4; AS -3 (+3) +5; SE -2 (+2) (+4) +6; BR -1 (+1) (+3) (+5) +7; KR; RB +1; SR +2; Y +3; ZR +4;
NB +3 (+5); MO (+2) (+3) +4 (+5) +6; TC (+7); RU (+2) +3 +4 (+6) (+8); RH +2 (+3) (+4); PD +2 (+4); AG +1; CD +2;
IN +1 +3; SN +2 +4; SB -3 (+3) +5; TE -2 (+2) (+4) +6; I -1 (+1) (+3) (+5) +7; XE; CS +1; BA +2; LA +3; CE +3 +4;
PR +3 +4; ND +3; PM +3; SM (+2) +3; EU +2 (+3); GD +3; TB +3 (+4); DY +3; HO +3; ER +3; TM (+2) +3; YB +2 +3;
LU +3; HF +4; TA +5; W (+2) (+3) +4 (+5) +6; RE (+1) (+2) (+4) (+6) (+7); OS (+2) (+3) +4 (+6) (+8);
IR (+2) (+3) +4 (+6); PT +2 (+4); AU +1 (+3); HG +2; TL +1 +3; PB +2 +4; BI +3 +5; PO (+2) (+4);
AT (-1) (+1) (+3) (+5) (+7); RN; FR +1; RA +2; AC +3; TH +3 +4; PA +3 +4 (+5); U +3 +4 (+5) (+6);
NP +3 +4 (+5) (+6); PU +3 +4 (+5) (+6); AM +3 +4 (+5) (+6); CM (+3); BK (+3) (+4); CF (+3); ES; FM; MD; NO; LR;
KU (+4); HA; BS +3; ZE; D -1 (+1)"""

# radii printed as values, Pauling's crystal radii of the named ions, and the
# 34 further radii (Shannon's six-fold effective radii, ICSD where marked)
RADII = """H -1 2.08, C -4 2.60, N -3 1.71, O -2 1.40, SI -4 2.71, CL -1 1.81, I -1 2.16, LI +1 0.60, CS +1 1.69,
AL +3 0.50, C +4 0.15, N +5 0.11, S +6 0.29, MN +7 0.46, BI +5 0.74, O +6 0.09, SI +4 0.41, S -2 1.84,
CL +7 0.26, MN +2 0.80, MN +3 0.72, MN +4 0.53, MN +6 0.46, FE +2 0.76, FE +3 0.64, CO +2 0.74, CO +3 0.63,
NB +3 0.70, TH +3 1.14, TH +4 0.95, PA +3 1.12, PA +4 0.98, BS +3 0.20, LA +3 1.15, CE +3 1.11, PR +3 1.09,
ND +3 1.08, PM +3 1.06, SM +3 1.04, GD +3 1.02, TB +3 1.00, DY +3 0.99, HO +3 0.97, ER +3 0.96, TM +3 0.95,
YB +3 0.94, LU +3 0.93, CE +4 1.01, PR +4 0.92, EU +2 1.12, YB +2 1.13,
F -1 1.36, P -3 2.12, AS -3 2.22, SE -2 1.98, BR -1 1.95, SB -3 2.45, TE -2 2.21, BE +2 0.31, F +7 0.07,
NA +1 0.95, MG +2 0.65, P +5 0.34, K +1 1.33, CA +2 0.99, SC +3 0.81, TI +4 0.68, V +5 0.59, CR +6 0.52,
CU +1 0.96, ZN +2 0.74, GA +3 0.62, GE +4 0.53, AS +5 0.47, SE +6 0.42, BR +7 0.39, RB +1 1.48, SR +2 1.13,
ZR +4 0.80, MO +6 0.62, AG +1 1.26, CD +2 0.97, IN +3 0.81, SN +4 0.71, SB +5 0.62, TE +6 0.56, I +7 0.50,
BA +2 1.35, AU +1 1.37, HG +2 1.10, TL +3 0.95, PB +4 0.84"""
SHANNON = """TI +2 0.86, V +3 0.64, CR +3 0.62, CU +2 0.73, GE +2 0.73, MO +4 0.65, RU +3 0.68, RU +4 0.62,
PD +2 0.86, HF +4 0.71, TA +5 0.64, W +4 0.66, W +6 0.60, OS +4 0.63, IR +4 0.63, PT +2 0.80, TL +1 1.50,
PB +2 1.19, BI +3 1.03, FR +1 1.80, AC +3 1.12, U +3 1.03, U +4 0.89, NP +3 1.01, NP +4 0.87, PU +3 1.00,
PU +4 0.86, AM +3 0.98, AM +4 0.85"""
ICSD = {("GA", 1): "Ga1+", ("RH", 2): "Rh2+", ("IN", 1): "In1+", ("SN", 2): "Sn2+", ("RA", 2): "Ra2+"}


def triples(text):
    for item in text.replace("\n", " ").split(","):
        s, st, v = item.split()
        yield s, int(st), v


def test_oxidation_states_and_radii(tool):
    rows = chem(tool)
    by = {r["sym"].strip(): r for r in rows}
    records = [rec.split() for rec in STATES.replace("\n", " ").split(";")]
    assert [rec[0] for rec in records] == [r["sym"].strip() for r in rows]
    for rec, r in zip(records, rows):
        states = [int(s.strip("()")) for s in rec[1:]]
        assert r["states"] == states + [0] * (5 - len(states)), rec[0]
        for k, s in enumerate(rec[1:]):
            assert (r["radii"][k] == 0) == s.startswith("("), rec[0]
        assert all(v == 0 for v in r["radii"][len(states):])
    assert sum(s != 0 for r in rows for s in r["states"]) == 212
    assert sum(v != 0 for r in rows for v in r["radii"]) == 131
    empty = [r["sym"].strip() for r in rows if not any(r["states"])]
    assert empty == "HE NE AR KR XE RN ES FM MD NO LR HA ZE".split()
    no_radius = [r["sym"].strip() for r in rows if any(r["states"]) and not any(r["radii"])]
    assert no_radius == "TC RE PO AT CM BK CF KU".split()
    assert [r["sym"].strip() for r in rows if all(r["states"])] == "N CL MN BR MO RU I W RE OS AT".split()
    assert by["C"]["states"][:3] == [2, -4, 4] and by["N"]["states"] == [2, -3, 3, 4, 5]
    for a, b in (("D", "H"), ("BS", "B"), ("NI", "CO"), ("LU", "Y")):
        assert (by[a]["states"], by[a]["radii"]) == (by[b]["states"], by[b]["radii"]), a
    for r in rows:
        for v in r["radii"]:
            if v:
                assert 0.07 <= float(Decimal(f32_text(v))) <= 2.71
                assert f(str(half_up(f32_text(v), 2))) == v, r["sym"]
    for s, st, v in list(triples(RADII)) + list(triples(SHANNON)):
        r = by[s]
        assert r["radii"][r["states"].index(st)] == f(v), (s, st)
    for (s, st), label in ICSD.items():
        t = icsd_radii.table(label)
        assert t.label() == label
        r = by[s]
        assert r["radii"][r["states"].index(st)] == f(str(half_up(f32_text(t.radius()), 2))), label
    pmg = json.loads(PMG_JSON.read_text())
    for s, st, _ in triples(SHANNON):
        six = pmg[cap(s)]["Shannon radii"][str(st)]["VI"]
        radius = (six.get("High Spin") or six[""])["ionic_radius"]
        r = by[s]
        assert r["radii"][r["states"].index(st)] == f(str(half_up(str(radius), 2))), (s, st)


# ---- neutron data ----

NEUTRON = {"H ": ("-0.3739", "80.26", "0.3326"), "B ": ("0.53", "1.7", "767"), "SI": ("0.4149", "0.004", "0.171"),
           "V ": ("-0.0382", "5.08", "5.08"), "CR": ("0.3635", "1.837", "3.05"), "GE": ("0.8185", "0.17", "2.2"),
           "TC": ("0.68", "0.5", "20"), "PM": ("1.26", "1.3", "168.4"), "GD": ("0.65", "0", "49700"),
           "BI": ("0.8532", "0.0084", "0.034"), "RA": ("1", "0", "12.8"), "PA": ("0.91", "0.1", "200.6"),
           "NP": ("1.055", "0.5", "175.9"), "PU": ("1.41", "0", "558"), "AM": ("0.83", "0.3", "75.3"),
           "CM": ("0.95", "0", "16.2"), "BS": ("0.665", "1.7", "767"), "D ": ("0.6671", "0", "0"),
           "FE": ("0.945", "0.4", "2.56")}
NEUTRON_NONE = "PO AT RN FR AC BK CF ES FM MD NO LR KU HA ZE".split()


def test_neutron_columns(tool):
    rows = chem(tool)
    for r in rows:
        s = r["sym"]
        if s in NEUTRON:
            assert r["neut"] == [f(v) for v in NEUTRON[s]], s
        elif s.strip() in NEUTRON_NONE:
            assert r["neut"] == [0, 0, 0], s
        else:
            el = cap(s)
            b = Decimal(repr(gemmi.Element(el).neutron92.get_coefs()[0])).scaleb(-1)
            assert r["neut"][0] == f(str(b)), s
            t = neutron.neutron_news_1992_table(el)
            assert t.label() == el
            assert r["neut"][2] == np.float32(t.abs_cross_sect()), s
            assert r["neut"][1] == 0, s  # incoherent cross-sections outside the stated rows are not held
    assert [r["sym"].strip() for r in rows if r["neut"] == [0, 0, 0]] == NEUTRON_NONE
    assert [r["sym"].strip() for r in rows if r["neut"][0] < 0] == ["H", "LI", "TI", "V", "MN"]
    assert all(r["neut"][1] >= 0 and r["neut"][2] >= 0 for r in rows)
    gd = next(r for r in rows if r["sym"] == "GD")
    assert max(r["neut"][2] for r in rows) == gd["neut"][2]


# ---- anomalous dispersion ----

DISPERSION = """1 h 0 0 0 0 0 0 0 0 0 0|2 he 0 0 0 0 0 0 0 0 0 0|3 li 0.002 0.002 0.001 0.000 0.000 0.001 0.001 0.000 0.000 0.000|
6 c 0.035 0.026 0.017 0.002 0.000 0.021 0.015 0.009 0.002 0.001|
17 cl 0.335 0.375 0.348 0.132 0.084 1.423 1.061 0.702 0.159 0.099|
26 fe -1.339 -2.095 -1.179 0.301 0.244 0.764 0.566 3.204 0.845 0.545|
29 cu -0.795 -1.129 -2.019 0.263 0.265 1.196 0.888 0.589 1.266 0.826|
42 mo -0.063 -0.012 -0.191 -1.825 -1.416 5.353 4.043 2.735 0.688 3.103|
47 ag -0.924 -0.259 -0.060 -1.085 -1.834 8.235 6.271 4.282 1.101 0.717|
64 gd -5.779 -7.565 -9.242 -0.564 -0.774 5.773 4.427 11.946 3.904 2.595|
82 pb -5.161 -4.596 -4.818 -4.133 -1.910 15.595 12.108 8.505 10.102 6.930|
92 u -10.930 -7.126 -5.359 -10.673 -6.735 23.121 18.879 13.409 9.654 10.637|
97 bk -14.827 -10.539 -6.498 -7.990 -7.485 26.801 21.942 16.317 4.908 7.931|98 ze 0 0 0 0 0 0 0 0 0 0"""


def live_dispersion(z):
    waves = [wavelengths.characteristic(r).as_angstrom() for r in RADIATIONS]
    el = gemmi.Element(z).name
    if z <= 83 or z == 92:
        t = sasaki.table(el)
        assert t.label() == el
        vals = [t.at_angstrom(w) for w in waves]
        return ([half_up(f32_text(v.fp()), 3) for v in vals], [half_up(f32_text(v.fdp()), 3) for v in vals])
    vals = [gemmi.cromer_liberman(z=z, energy=gemmi.hc / w) for w in waves]
    return [half_up(repr(a), 3) for a, _ in vals], [half_up(repr(b), 3) for _, b in vals]


def test_dispersion_table(tool):
    rows = dump(tool)["disp"]
    assert len(rows) == 98
    keys = [r[1] for r in rows]
    assert keys[:97] == [gemmi.Element(z).name.lower().ljust(2) for z in range(1, 98)]
    assert keys[97] == "ze" and "cf" not in keys and len(set(keys)) == 98
    vals = {int(r[0]): [f(float(v)) for v in r[2:12]] for r in rows}
    given = {}
    for item in DISPERSION.replace("\n", "").split("|"):
        i, key, *v = item.split()
        given[int(i)] = [Decimal(x) for x in v]
        assert keys[int(i) - 1] == key.ljust(2)
        assert vals[int(i)] == [f(str(x)) for x in v], key
    for z in range(3, 97):
        if z in given:
            continue
        if 93 <= z <= 96:
            assert vals[z] == [0] * 10, z  # no package here holds them
            continue
        fp, fdp = live_dispersion(z)
        assert vals[z] == [f(str(x)) for x in fp + fdp], z
    worst = 0
    for z in (3, 6, 17, 26, 29, 42, 47, 64, 82, 92):
        fp, fdp = live_dispersion(z)
        worst = max(worst, max(abs(a - b) for a, b in zip(fp + fdp, given[z])))
    assert worst <= Decimal("0.042")
    assert all(v >= 0 for i in vals for v in vals[i][5:])
    # K edges: f'' drops from about 3.5 to about 0.5 between these neighbours
    for k, (below, above) in enumerate([(22, 23), (24, 25), (27, 28), (39, 40), (44, 45)]):
        assert 2.5 < vals[below][5 + k] < 4.5 and 0.3 < vals[above][5 + k] < 0.8, (below, above)


# ---- magnetic form factors ----

J0_LABELS = """MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1 MMN2 MMN3
MMN4 MMN5 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 MNI4 MCU0 MCU1 MCU2 MCU3 MCU4 MY0
MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 MRH1 MPD0 MPD1 MCE2 MND2 MND3 MSM2 MSM3 MEU2 MEU3 MGD2 MGD3
MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 MER2 MER3 MTM2 MTM3 MYB2 MYB3 MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 MPU3 MPU4 MPU5 MPU6 MAM2
MAM3 MAM4 MAM5 MAM6 MAM7 MPR3 MO1 MXX1 MXX2 JCE2 JCE3 JPR3 JND2 JND3 JGD3 JTB2 JTB3 JDY2 JDY3 JHO2 JHO2 JHO3 JER2
JER3 JTM2 JTM3 JYB3 JO1""".split()
MAG_ROWS = """j0 1 0.2512 90.0296 0.329 39.4021 0.4235 14.3222 -0.0043|j0 23 0.7405 5.07409 0.29237 11.66547 -1.78834 0.00593 1.75568|
j0 27 0.3972 13.2442 0.6295 4.9034 -0.0314 0.3496 0.0044|j0 98 0.115285 85.1973 0.556229 25.2522 0.332476 6.36207 -0.00460676|
j0 99 0 0 0 0 0 0 0|j0 100 0 0 0 0 0 0 0|j0 101 0.031972 8.926222 0.265792 7.67851 0.682151 2.329783 0.020578|
j0 102 0.051183 6.115375 0.277738 7.952485 0.654079 2.287 0.016355|j0 103 0.023288 0.582954 0.349391 5.601756 0.615363 1.932779 0.011454|
j0 104 0.089354 2.282004 0.206157 1.708607 0.669916 2.297662 0.04839|j0 105 0.073287 4.412361 0.371485 4.019648 0.539459 1.557985 0.017335|
j0 106 0.060537 10.775218 0.271475 13.097898 0.665241 3.162837 0.001566|j0 107 0.049801 18.734161 0.277437 10.084129 0.661194 2.745624 0.010774|
j0 108 0.049792 15.112189 0.270644 9.158312 0.679388 2.88026 -0.000131|j0 109 0.175586 5.938148 0.228867 11.464046 0.583298 2.167554 0.011186|
j0 110 0.146536 12.639305 0.375822 5.511785 0.515731 2.090789 0.093576|j0 111 0.023234 0.70324 0.270745 9.993475 0.677581 2.521403 0.027101|
j0 112 0.023234 0.70324 0.270745 9.993475 0.677581 2.521403 0.027101|j0 113 0.043204 0.910121 0.279392 8.683387 0.668537 2.417518 0.008207|
j0 114 0.037734 6.081446 0.256447 9.598846 0.679204 2.139296 0.025543|j0 115 0.038871 5.311772 0.259781 8.173226 0.678414 2.082836 0.022169|
j0 116 0.03767 4.455198 0.254184 9.151058 0.677308 2.021746 0.029718|j0 117 0.028279 2.291633 0.265583 7.7767 0.67572 2.018924 0.029883|
j0 118 0.09238 2.046342 0.258408 7.471918 0.609716 1.913869 0.038824|j0 119 0.115285 85.1973 0.556229 25.2522 0.332476 6.36207 -0.00460676|
j2 1 10.8172 54.327 4.7353 14.847 0.6071 4.218 0.0011|j2 23 -0.11904 6.59893 -0.23941 10.73086 0.35048 1.49116 0.00776|
j2 27 1.3602 11.998 1.5188 5.003 0.4705 1.991 0.0038|j2 37 1.1612 7.700 1.0027 3.263 0.2719 1.378 0.0025|
j2 38 1.1612 7.700 1.0027 3.263 0.2719 1.378 0.0025|j2 67 0.3347 18.476 1.2465 6.877 0.9537 2.318 0.0217|
j2 80 4.1582 16.534 2.4675 5.952 -0.0252 0.765 0.0057|j2 97 0.8734 18.9876 1.5594 6.0872 0.8142 2.4150 0.0111|
j4 1 1.3420 10.200 0.3837 3.079 0.0468 0.118 -0.0328|j4 2 7.1167 15.487 -6.6671 18.269 0.4900 2.992 0.0047|
j4 23 0.19236 0.32487 1.67062 6.65663 -1.82036 6.19424 -0.04334|j4 27 -0.5507 11.493 0.2153 4.906 0.3468 1.523 0.0095|
j4 37 -0.3715 8.952 0.1211 2.940 0.2526 1.105 0.0061|j4 38 -0.3509 8.157 0.2220 2.106 0.1567 0.925 0.0065|
j4 67 -0.3621 10.353 0.1016 5.310 0.2649 1.219 0.0147|j4 80 -0.9859 16.601 0.6116 6.515 0.6020 2.597 -0.0010|
j4 87 -0.7014 16.369 -0.1162 6.697 0.7778 2.450 0.0000|j4 97 -0.3970 10.9919 0.0818 5.9897 0.3656 1.5021 0.0110|
j6 1 -0.1212 7.994 -0.0639 4.024 0.1519 1.096 0.0078|j6 9 -0.0662 6.031 -0.0850 2.154 0.1323 0.891 0.0048|
j6 18 -0.0842 4.070 0.0807 0.849 -0.2087 0.039 0.2095|j6 19 -0.0727 4.073 0.0243 0.689 3.9459 0.002 -3.9076|
j6 22 -0.3797 9.953 0.0459 5.038 0.2748 1.607 0.0016|j6 39 -0.0224 7.9931 -0.1202 3.9406 0.1299 0.8938 0.0051"""


def jl(c, s, l):
    a = c[0] * math.exp(-c[1] * s * s) + c[2] * math.exp(-c[3] * s * s) + c[4] * math.exp(-c[5] * s * s) + c[6]
    return a * s * s if l else a


def test_magnetic_tables(tool):
    d = dump(tool)
    labels = {t: [r[1] for r in d[t]] for t in ("j0", "j2", "j4", "j6")}
    coeff = {t: {int(r[0]): [f(float(v)) for v in r[2:9]] for r in d[t]} for t in labels}
    assert [len(labels[t]) for t in ("j0", "j2", "j4", "j6")] == [119, 97, 97, 39]
    assert labels["j0"] == [lab.ljust(4) for lab in J0_LABELS]
    for k in range(97):
        assert labels["j2"][k] == labels["j4"][k] == labels["j0"][k][1:] + " "
    for k in range(39):
        assert labels["j6"][k] == labels["j2"][k + 58]
    assert labels["j2"][26] == "FE3 " and labels["j6"][38] == "PR3 "
    written = {}
    for item in MAG_ROWS.replace("\n", "").split("|"):
        t, k, *v = item.split()
        written.setdefault(t, set()).add(int(k))
        assert coeff[t][int(k)] == [f(x) for x in v], (t, k)
    # the rows that no package here holds are 0
    gaps = {"j0": sorted(set(range(2, 98)) - {23, 27}), "j2": sorted(set(range(1, 98)) - written["j2"]),
            "j4": sorted(set(range(1, 98)) - written["j4"]), "j6": sorted(set(range(1, 40)) - written["j6"])}
    assert [len(gaps[t]) for t in ("j0", "j2", "j4", "j6")] == [94, 89, 87, 33]
    for t, rows in gaps.items():
        assert all(coeff[t][k] == [0] * 7 for k in rows), t
    for k in written["j0"] - {99, 100, 104, 110}:
        assert abs(jl(coeff["j0"][k], 0, 0) - 1) <= 0.0023, k
    assert round(jl(coeff["j0"][104], 0, 0), 4) == 1.0138 and round(jl(coeff["j0"][110], 0, 0), 4) == 1.1317
    assert round(jl(coeff["j0"][27], 0, 0), 4) == 0.9997
    assert round(jl(coeff["j2"][27], 0.5, 2), 4) == 0.1981 and round(jl(coeff["j4"][27], 0.5, 4), 4) == 0.0696
    assert coeff["j2"][37] == coeff["j2"][38] and coeff["j4"][37] != coeff["j4"][38]
    assert coeff["j0"][111] == coeff["j0"][112] and coeff["j0"][98] == coeff["j0"][119]


# ---- X-ray form-factor coefficients ----

XRAY_KEYS = """h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s cl cl-1 ar k k+1
ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe fe+2 fe+3 co co+2 co+3 ni ni+2 ni+3
cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb rb+1 sr sr+2 y y+3 zr zr+4 nb nb+3 nb+5 mo mo+3 mo+5 mo+6 tc
ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1 ag+2 cd cd+2 in in+3 sn sn+2 sn+4 sb sb+3 sb+5 te i i-1 xe cs cs+1 ba
ba+2 la la+3 ce ce+3 ce+4 pr pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm
tm+3 yb yb+2 yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1 hg+2 tl tl+1
tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np np+3 np+4 np+6 pu pu+3 pu+4
pu+6 am cm bk cf o-2 ze d""".split()
XRAY_ROWS = """1 h 1 0.493002 0.322912 0.140191 0.04081 10.5109 26.1257 3.14236 57.7997 0.003038|
11 n 7 12.2126 3.1322 2.0125 1.1663 0.0057 9.8933 28.9975 0.5826 -11.529|
13 o-1 8 4.1916 1.63969 1.52673 -20.307 12.8573 4.17236 47.0179 -0.01404 21.9412|
52 fe 26 11.7695 7.3573 3.5222 2.3045 4.7611 0.3072 15.3535 76.8805 1.0369|
78 sr+2 38 18.0874 8.1373 2.5654 -34.193 1.4907 12.6963 24.5651 -0.0138 41.4025|
89 mo+6 42 17.8871 11.175 6.57891 0 1.03649 8.48061 0.058881 0 0.344941|
212 o-2 8 4.758 3.637 0 0 7.831 30.05 0 0 1.594|213 ze 1 0 0 0 0 0 0 0 0 0|
214 d 1 0.493002 0.322912 0.140191 0.04081 10.5109 26.1257 3.14236 57.7997 0.003038"""


def test_xray_coefficient_table(tool):
    rows = dump(tool)["xray"]
    assert [r[1] for r in rows] == [k.ljust(4) for k in XRAY_KEYS]
    vals = [[f(float(v)) for v in r[3:12]] for r in rows]
    zs = [int(r[2]) for r in rows]
    labels = [e.label() for e in xray_scattering.it1992_iterator() if e.label() not in ("Hiso", "O2-")]
    assert len(labels) == 211
    for i, label in enumerate(labels):
        fit = xray_scattering.it1992(label, True)
        assert fit.label() == label
        c = fit.fetch()
        assert vals[i] == [np.float32(x) for x in list(c.array_of_a()) + list(c.array_of_b()) + [c.c()]], label
        el = {"Cval": "C", "Sival": "Si"}.get(label, label.rstrip("0123456789+-"))
        assert zs[i] == gemmi.Element(el).atomic_number, label
        if el == label:  # the neutral elements also equal gemmi's table
            assert vals[i] == [np.float32(x) for x in gemmi.Element(el).it92.get_coefs()], label
    assert zs[211:] == [8, 1, 1]
    for item in XRAY_ROWS.replace("\n", "").split("|"):
        i, key, z, *v = item.split()
        assert (rows[int(i) - 1][1], zs[int(i) - 1]) == (key.ljust(4), int(z))
        assert vals[int(i) - 1] == [f(x) for x in v], key
    assert vals[213] == vals[0]
    f0 = [float(sum(np.float64(v[:4])) + np.float64(v[8])) for v in vals]
    for key, z, value in zip(XRAY_KEYS, zs, f0):
        if key == "ze":
            continue
        charge = int(key[-1]) * (1 if key[-2] == "+" else -1) if key[-1].isdigit() else 0
        assert abs(value - (z - charge)) <= 0.06, key
    assert [round(f0[i], n) for i, n in ((0, 6), (10, 4), (51, 4), (77, 4), (211, 3))] == [
        0.999953, 6.9946, 25.9904, 35.9996, 9.989]
