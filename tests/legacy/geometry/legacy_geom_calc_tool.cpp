// Drives the older structure-geometry module for the Python tests. Each line
// of standard input is one command; its output ends with a line "end".
// Matrices are given and printed row by row, reals with 9 significant digits;
// "err" prints the error flag after a call that can set it (cleared before).
//
//   ptc m(9) [code]                 Get_PhiTheChi(_Units): "angles", "err"
//   ocp m(9) [code]                 Get_OmegaChiPhi: "angles", "err"
//   axang m(9)                      Get_Rotation_Axis_Angle: "axis", "angle"
//   between a(3) b(3)               Get_Rotation_Between_Vectors: "m", "axis", "angle"
//   xyz a(3)                        Get_Rotation_Matrix_XYZ: "m"
//   zyz a1 a2 a3 [code]             Get_Rotation_Matrix_ZYZ: "m"
//   frame p1(3) p2(3) p0(3) c(9) [code]   Legacy_Angles_From_Matrix: "f", "angles", "err"
//   orth cell(6)                    Cr_Orth_cel of the cell set up in the frame "AC"
//   dist cell(6) su(6) x0 x1 s0 s1  Distance_With_Sigma, derivatives of the frame "AC": "dist"
//   angle cell(6) su(6) x0 x1 x2 s0 s1 s2   Angle_With_Sigma: "angle", "err"
//   torsion cell(6) x1..x4 s1..s4   Torsion_With_Sigma: "torsion", "err"
//   dihedral p1..p4                 Legacy_Torsion_Angle: "angle"
//   stale                           sets the error state (a failure left by an earlier call)
//   psiscan z(3) a ps pe n lo/hi(omega) lo/hi(chi) lo/hi(phi)
//                                   Psi_Scan_Angles_In_Limits: "m", then per step
//                                   "step psi omega chi phi in_limits"
//   group R centred nlat lat(3 nlat) nops (rot(9) tr(3) symbol) x nops
//                                   the space group of later searches
//   cell a b c alpha beta gamma     the cell of later searches (frame "AC")
//   atoms n (label x y z) x n       the atom list of later searches
//   search dmax dangl [FILE]        List_Distances_Angles, the listing on FILE:
//                                   "err", "msg |...|", then per neighbour
//                                   "nb i k d t1 t2 t3"
//   build L dmax                    Alloc_Coordination_Tables and Build_Coordination_Tables:
//                                   "err", "msg |...|", per neighbour "nb i k d t1 t2 t3 op"
//   move p x y z                    atom p moved
//   symdist dmax FILE               List_Symmetry_Distances on FILE
//   p1 dmax [FILE]                  P1_dist over the atom list as a cell record: "err", "msg",
//                                   per atom "coord i k", per neighbour "p1 i j d t1 t2 t3",
//                                   "nd N", per distinct distance "dd d |pair|"
//   update p L dmax                 Update_Coordination_Tables, printed as "build"
//   setgroup SYMBOL                 the space group of later searches from its symbol: "multip N centred"
//   cellsu cell(6) su(6) [FRAME]    the cell of later searches with its s.u., in the frame
//                                   FRAME ("-": the set-up's default; absent: "AC")
//   atomsu n (label x(3) su(3)) x n   the atom list of later searches with s.u.
//   restr dmax dangl LIST RFILE CIF [rdmax [ramax]]
//                                   List_Distances_Restraints, "-" for an absent file
//                                   ("=" for RFILE: the default name): "err", "msg |...|",
//                                   per neighbour "nbs i k d sig t1 t2 t3 op"
//   nsgroup SYMBOL | m(9) o(3)      the group of later point commands: SYMBOL in the setting
//                                   whose cell edges are the rows of m, origin o: "ns multip |lat|"
//   points n (label x y z) x n      the point list of later point commands
//   orbits                          Assign_Orbit_Numbers: "tags t1 .. tn"
//   newcell m(9) o(3) cap           Get_Points_In_New_Cell into a list made for cap points
//                                   holding one point "keep": "ier", "np N", per point
//                                   "pt label x y z"
//   equivlist na (label m x(3 m)) x na   the equivalent-atom list of "change"
//   change m(9) o(3) KIND DEBUG     Change_Setting_SG (KIND "-" absent, DEBUG 0 or 1): "err",
//                                   "msg |...|", per atom "atom label x y z mult occ"
//   cd DIR                          working folder
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}
void Put_F(const char* key, float x) { Put(key, &x, 1); }
void Put_Mat(const char* key, const Geom_Mat3& m) {
    float r[9];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = m(i, j);
    Put(key, r, 9);
}
void Put_Err() { std::printf("err %d\n", Geom_Calc_Error ? 1 : 0); }

Geom_Vec3 Read_Vec(std::istringstream& in) {
    Geom_Vec3 v{};
    for (float& x : v) in >> x;
    return v;
}
Geom_Mat3 Read_Mat(std::istringstream& in) {
    Geom_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> m(i, j);
    return m;
}
std::optional<std::string> Read_Code(std::istringstream& in) {
    std::string code;
    if (in >> code) return code;
    return std::nullopt;
}
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (s) return std::string_view(*s);
    return std::nullopt;
}

// The cell in the frame "AC"; with framed, in the frame a last word names
// when there is one ("-": none given, the set-up's default).
LEGACY_CELL_TYPE Read_Cell(std::istringstream& in, bool with_su, bool framed = false) {
    Legacy_Cell_Vec3 c = Read_Vec(in), a = Read_Vec(in);
    LEGACY_CELL_TYPE cell;
    if (with_su) {
        Legacy_Cell_Vec3 sc = Read_Vec(in), sa = Read_Vec(in);
        std::optional<std::string> frame = "AC";
        std::string word;
        if (framed && in >> word) frame = word == "-" ? std::nullopt : std::optional<std::string>(word);
        Legacy_Set_Crystal_Cell(c, a, cell, View(frame), sc, sa);
    } else {
        Legacy_Set_Crystal_Cell(c, a, cell, "AC");
    }
    return cell;
}

SPACE_GROUP_TYPE Group;
LEGACY_CELL_TYPE Cell;
ATOM_LIST_TYPE Atoms;
NS_SPACE_GROUP_TYPE NS_Group;
POINT_LIST_TYPE Points;
ATOM_EQUIV_LIST_TYPE Equiv;

void Read_Group(std::istringstream& in) {
    SPACE_GROUP_TYPE g;
    int32_t nops = 0;
    in >> g.numops >> g.centred >> g.num_lat;
    g.lat_tr.Allocate(3, g.num_lat);
    for (int32_t v = 1; v <= g.num_lat; ++v)
        for (int q = 1; q <= 3; ++q) in >> g.lat_tr(q, v);
    in >> nops;
    g.multip = nops;
    g.symop.Allocate(nops);
    g.symb_op.Allocate(nops);
    for (int32_t l = 1; l <= nops; ++l) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) in >> g.symop(l).rot(i, j);
        for (float& t : g.symop(l).tr) in >> t;
        std::string text;
        in >> text;
        g.symb_op(l) = text;
    }
    Group = g;
}

void Read_Atoms(std::istringstream& in) {
    int32_t n = 0;
    in >> n;
    Legacy_Allocate_Atom_List(n, Atoms);
    for (int32_t k = 1; k <= n; ++k) {
        std::string label;
        in >> label;
        Atoms.atoms(k).label = label;
        for (float& x : Atoms.atoms(k).x) in >> x;
    }
}

void Put_Search() {
    Put_Err();
    std::printf("msg |%s|\n", std::string(Geom_Calc_Message.Trimmed()).c_str());
    const auto& t = Coordination_Tables;
    if (!t.Neighbour_Count) return;
    for (int32_t i = 1; i <= t.Atom_Count; ++i)
        for (int32_t k = 1; k <= (*t.Neighbour_Count)[static_cast<std::size_t>(i - 1)]; ++k)
            std::printf("nb %d %d %.9g %.9g %.9g %.9g %d\n", i, (*t.Neighbour_Atom)(k, i),
                        static_cast<double>((*t.Neighbour_Dist)(k, i)), static_cast<double>(t.Trans(1, k, i)),
                        static_cast<double>(t.Trans(2, k, i)), static_cast<double>(t.Trans(3, k, i)),
                        (*t.Neighbour_Op)(k, i));
}

void Run(const std::string& cmd, std::istringstream& in) {
    float a = -999, b = -999, c = -999;
    if (cmd == "ptc" || cmd == "ocp") {
        const Geom_Mat3 m = Read_Mat(in);
        const auto code = Read_Code(in);
        Reset_Geom_Calc_Error();
        if (cmd == "ocp")
            Get_OmegaChiPhi(m, a, b, c, View(code));
        else if (code)
            Get_PhiTheChi_Units(m, a, b, c, View(code));
        else
            Get_PhiTheChi(m, a, b, c);
        const float v[3] = {a, b, c};
        Put("angles", v, 3);
        Put_Err();
    } else if (cmd == "axang") {
        Geom_Vec3 axis{};
        float angle = 0;
        Get_Rotation_Axis_Angle(Read_Mat(in), axis, angle);
        Put("axis", axis.data(), 3);
        Put_F("angle", angle);
    } else if (cmd == "between") {
        const Geom_Vec3 u = Read_Vec(in), v = Read_Vec(in);
        Geom_Mat3 m;
        Geom_Vec3 axis{};
        float angle = 0;
        Get_Rotation_Between_Vectors(u, v, m, &axis, &angle);
        Put_Mat("m", m);
        Put("axis", axis.data(), 3);
        Put_F("angle", angle);
    } else if (cmd == "xyz") {
        Put_Mat("m", Get_Rotation_Matrix_XYZ(Read_Vec(in)));
    } else if (cmd == "zyz") {
        in >> a >> b >> c;
        const auto code = Read_Code(in);
        Put_Mat("m", Get_Rotation_Matrix_ZYZ(a, b, c, View(code)));
    } else if (cmd == "frame") {
        const Geom_Vec3 p1 = Read_Vec(in), p2 = Read_Vec(in), p0 = Read_Vec(in);
        const Geom_Mat3 cm = Read_Mat(in);
        const auto code = Read_Code(in);
        Geom_Mat3 f;
        Reset_Geom_Calc_Error();
        Legacy_Angles_From_Matrix(p1, p2, p0, cm, a, b, c, &f, View(code));
        Put_Mat("f", f);
        const float v[3] = {a, b, c};
        Put("angles", v, 3);
        Put_Err();
    } else if (cmd == "orth") {
        Put_Mat("m", Read_Cell(in, false).Cr_Orth_cel);
    } else if (cmd == "dist" || cmd == "angle") {
        const LEGACY_CELL_TYPE cell = Read_Cell(in, true);
        Legacy_Orth_Derivs d{};
        Get_Deriv_Orth_Cell(cell, d, "A");
        const int n = cmd == "dist" ? 2 : 3;
        Geom_Vec3 x[3], s[3];
        for (int k = 0; k < n; ++k) x[k] = Read_Vec(in);
        for (int k = 0; k < n; ++k) s[k] = Read_Vec(in);
        float value = 0, sig = 0;
        if (n == 2) {
            Distance_With_Sigma(cell, d, x[0], x[1], s[0], s[1], value, sig);
            const float v[2] = {value, sig};
            Put("dist", v, 2);
        } else {
            Angle_With_Sigma(cell, d, x[0], x[1], x[2], s[0], s[1], s[2], value, sig);
            const float v[2] = {value, sig};
            Put("angle", v, 2);
            Put_Err();
        }
    } else if (cmd == "torsion") {
        const LEGACY_CELL_TYPE cell = Read_Cell(in, false);
        Geom_Vec3 x[4], s[4];
        for (auto& p : x) p = Read_Vec(in);
        for (auto& p : s) p = Read_Vec(in);
        float tau = 0, sig = 0;
        Torsion_With_Sigma(cell, x[0], x[1], x[2], x[3], s[0], s[1], s[2], s[3], tau, sig);
        const float v[2] = {tau, sig};
        Put("torsion", v, 2);
        Put_Err();
    } else if (cmd == "dihedral") {
        Geom_Vec3 p[4];
        for (auto& q : p) q = Read_Vec(in);
        Put_F("angle", Legacy_Torsion_Angle(p[0], p[1], p[2], p[3]));
    } else if (cmd == "group") {
        Read_Group(in);
    } else if (cmd == "cell") {
        Cell = Read_Cell(in, false);
    } else if (cmd == "atoms") {
        Read_Atoms(in);
    } else if (cmd == "search") {
        float dmax = 0, dangl = 0;
        std::string file;
        in >> dmax >> dangl >> file;
        std::optional<int32_t> unit;
        if (!file.empty()) {
            int32_t u = 0;
            if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
                std::printf("open failed\n");
                return;
            }
            unit = u;
        }
        List_Distances_Angles(dmax, dangl, Cell, Group, Atoms, unit);
        if (unit) vtlo::Close_Unit(*unit);
        Put_Search();
    } else if (cmd == "build" || cmd == "update") {
        int32_t p = 0, l = 0;
        float dmax = 0;
        if (cmd == "update") in >> p;
        in >> l >> dmax;
        Reset_Geom_Calc_Error();
        if (cmd == "build") {
            int32_t m = 0;
            Alloc_Coordination_Tables(Atoms, Group.multip, dmax, m);
            Build_Coordination_Tables(l, dmax, Cell, Group, Atoms);
        } else {
            Update_Coordination_Tables(p, l, dmax, Cell, Group, Atoms);
        }
        Put_Search();
    } else if (cmd == "p1") {
        float dmax = 0;
        std::string file;
        in >> dmax >> file;
        ATM_CELL_TYPE record;
        Legacy_Allocate_Atm_Cell(Atoms.num_atoms, 1, dmax, record);
        Legacy_Atom_List_To_Atm_Cell(Atoms, record);
        std::optional<int32_t> unit;
        if (!file.empty()) {
            int32_t u = 0;
            if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
                std::printf("open failed\n");
                return;
            }
            unit = u;
        }
        P1_dist(dmax, Cell, Group, record, unit);
        if (unit) vtlo::Close_Unit(*unit);
        Put_Err();
        std::printf("msg |%s|\n", std::string(Geom_Calc_Message.Trimmed()).c_str());
        for (int32_t i = 1; i <= record.nat; ++i) {
            std::printf("coord %d %d\n", i, record.neighb(i));
            for (int32_t k = 1; k <= record.neighb(i); ++k)
                std::printf("p1 %d %d %.9g %.9g %.9g %.9g\n", i, record.neighb_atom(k, i),
                            static_cast<double>(record.distance(k, i)),
                            static_cast<double>(record.trans(record.Trans_Index(1, k, i))),
                            static_cast<double>(record.trans(record.Trans_Index(2, k, i))),
                            static_cast<double>(record.trans(record.Trans_Index(3, k, i))));
        }
        std::printf("nd %d\n", record.ndist);
        for (int32_t e = 1; e <= record.ndist; ++e)
            std::printf("dd %.9g |%s|\n", static_cast<double>(record.ddist(e)), record.ddlab(e).Str().c_str());
    } else if (cmd == "symdist") {
        float dmax = 0;
        std::string file;
        in >> dmax >> file;
        int32_t u = 0;
        if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
            std::printf("open failed\n");
            return;
        }
        List_Symmetry_Distances(u, dmax, Cell, Group, Atoms);
        vtlo::Close_Unit(u);
    } else if (cmd == "setgroup") {
        std::string symbol;
        std::getline(in, symbol);
        Legacy_Set_SpaceGroup(symbol, Group);
        std::printf("multip %d %d\n", Group.multip, Group.centred);
    } else if (cmd == "cellsu") {
        Cell = Read_Cell(in, true, true);
    } else if (cmd == "atomsu") {
        int32_t n = 0;
        in >> n;
        Legacy_Allocate_Atom_List(n, Atoms);
        for (int32_t k = 1; k <= n; ++k) {
            std::string label;
            in >> label;
            Atoms.atoms(k).label = label;
            for (float& x : Atoms.atoms(k).x) in >> x;
            for (float& x : Atoms.atoms(k).x_std) in >> x;
        }
    } else if (cmd == "restr") {
        float dmax = 0, dangl = 0;
        std::string list, rfile, cif;
        in >> dmax >> dangl >> list >> rfile >> cif;
        std::optional<float> rdmax, ramax;
        float v = 0;
        if (in >> v) rdmax = v;
        if (in >> v) ramax = v;
        std::optional<int32_t> unit, cunit, runit;
        for (auto [name, target] : {std::pair{&list, &unit}, std::pair{&cif, &cunit}}) {
            if (*name == "-") continue;
            int32_t u = 0;
            if (vtlo::Open_Free_Unit(*name, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
                std::printf("open failed\n");
                return;
            }
            *target = u;
        }
        std::optional<std::string_view> rname;
        if (rfile != "-") {
            runit = vtlo::Free_Unit();
            if (rfile != "=") rname = rfile;
        }
        List_Distances_Restraints(dmax, dangl, Cell, Group, Atoms, unit, runit, cunit, rname, rdmax, ramax);
        if (unit) vtlo::Close_Unit(*unit);
        if (cunit) vtlo::Close_Unit(*cunit);
        std::printf("open %d\n", runit && vtlo::Unit_Connected(*runit) ? 1 : 0);
        Put_Err();
        std::printf("msg |%s|\n", std::string(Geom_Calc_Message.Trimmed()).c_str());
        const auto& t = Coordination_Tables;
        if (!t.Neighbour_Count) return;
        for (int32_t i = 1; i <= t.Atom_Count; ++i)
            for (int32_t k = 1; k <= (*t.Neighbour_Count)[static_cast<std::size_t>(i - 1)]; ++k)
                std::printf("nbs %d %d %.9g %.9g %.9g %.9g %.9g %d\n", i, (*t.Neighbour_Atom)(k, i),
                            static_cast<double>((*t.Neighbour_Dist)(k, i)),
                            static_cast<double>((*t.Neighbour_Dist_Std)(k, i)), static_cast<double>(t.Trans(1, k, i)),
                            static_cast<double>(t.Trans(2, k, i)), static_cast<double>(t.Trans(3, k, i)),
                            (*t.Neighbour_Op)(k, i));
    } else if (cmd == "nsgroup") {
        std::string rest;
        std::getline(in, rest);
        const std::size_t bar = rest.find('|');
        std::istringstream nums(rest.substr(bar + 1));
        const Geom_Mat3 m = Read_Mat(nums);
        const Geom_Vec3 o = Read_Vec(nums);
        SPACE_GROUP_TYPE g;
        Legacy_Set_SpaceGroup(rest.substr(0, bar), g);
        Setting_Change_NonConv(m, o, g, NS_Group);
        std::printf("ns %d |%s|\n", NS_Group.multip, NS_Group.spg_lat.Str().c_str());
    } else if (cmd == "points") {
        int32_t n = 0, status = 0;
        in >> n;
        Free_Point_List(Points);
        Make_Point_List(std::max(n, 1), Points, status);
        for (int32_t k = 1; k <= n; ++k) {
            std::string label;
            in >> label;
            (*Points.Labels)(static_cast<std::size_t>(k)) = label;
            for (int q = 1; q <= 3; ++q) in >> (*Points.Coords)(q, k);
        }
        Points.Num_Points = n;
    } else if (cmd == "orbits") {
        Assign_Orbit_Numbers(NS_Group, Points);
        std::printf("tags");
        for (int32_t t : *Points.Tags) std::printf(" %d", t);
        std::printf("\n");
    } else if (cmd == "newcell") {
        const Geom_Mat3 m = Read_Mat(in);
        const Geom_Vec3 o = Read_Vec(in);
        int32_t cap = 1, status = 0, ier = -1;
        in >> cap;
        POINT_LIST_TYPE out;
        Make_Point_List(cap, out, status);
        out.Num_Points = 1;
        (*out.Labels)(1) = "keep";
        for (int q = 1; q <= 3; ++q) (*out.Coords)(q, 1) = 9.0f;
        Get_Points_In_New_Cell(m, o, Points, out, ier);
        std::printf("ier %d\nnp %d\n", ier, out.Num_Points);
        for (int32_t k = 1; k <= out.Num_Points; ++k)
            std::printf("pt %s %.9g %.9g %.9g\n", std::string((*out.Labels)(static_cast<std::size_t>(k)).Trimmed()).c_str(),
                        static_cast<double>((*out.Coords)(1, k)), static_cast<double>((*out.Coords)(2, k)),
                        static_cast<double>((*out.Coords)(3, k)));
    } else if (cmd == "equivlist") {
        int32_t na = 0;
        in >> na;
        Equiv = ATOM_EQUIV_LIST_TYPE();
        Equiv.num_atoms = na;
        Equiv.atoms.Allocate(na);
        for (int32_t i = 1; i <= na; ++i) {
            ATOM_EQUIV_TYPE& a = Equiv.atoms(i);
            std::string label;
            in >> label >> a.mult;
            a.labels.Allocate(std::max(a.mult, 1));
            a.labels(1) = label;
            a.positions.Allocate(3, a.mult);
            for (int32_t j = 1; j <= a.mult; ++j)
                for (int q = 1; q <= 3; ++q) in >> a.positions(q, j);
        }
    } else if (cmd == "change") {
        const Geom_Mat3 m = Read_Mat(in);
        const Geom_Vec3 o = Read_Vec(in);
        std::string kind;
        int debug = 0;
        in >> kind >> debug;
        ATOM_LIST_TYPE out;
        Reset_Geom_Calc_Error();
        Change_Setting_SG(NS_Group, Equiv, m, o, out,
                          kind == "-" ? std::nullopt : std::optional<std::string_view>(kind), debug != 0);
        Put_Err();
        std::printf("msg |%s|\n", std::string(Geom_Calc_Message.Trimmed()).c_str());
        for (int32_t k = 1; k <= out.num_atoms; ++k) {
            const ATOM_TYPE& a = out.atoms(k);
            std::printf("atom %s %.9g %.9g %.9g %d %.9g\n", std::string(a.label.Trimmed()).c_str(),
                        static_cast<double>(a.x[0]), static_cast<double>(a.x[1]), static_cast<double>(a.x[2]), a.mult,
                        static_cast<double>(a.occ));
        }
    } else if (cmd == "cd") {
        std::string dir;
        in >> dir;
        if (chdir(dir.c_str()) != 0) std::printf("cd failed\n");
    } else if (cmd == "move") {
        int32_t p = 0;
        in >> p;
        for (float& x : Atoms.atoms(p).x) in >> x;
    } else if (cmd == "stale") {
        Geom_Calc_Set_Error("left over");
    } else if (cmd == "psiscan") {
        const Geom_Vec3 z = Read_Vec(in);
        float tilt = 0, ps = 0, pe = 0;
        int32_t n = 0;
        in >> tilt >> ps >> pe >> n;
        vtlo::Col_Matrix<float> limits(2, 3);
        for (int k = 1; k <= 3; ++k) in >> limits(1, k) >> limits(2, k);
        std::vector<float> psi(2, 9.0f), omega(2, 9.0f), chi(2, 9.0f), phi(2, 9.0f);
        std::vector<bool> inside(2, true);
        Geom_Mat3 m;
        std::fflush(stdout);
        Psi_Scan_Angles_In_Limits(z, tilt, ps, pe, n, limits.view(), psi, omega, chi, phi, inside, &m);
        vtlo::Flush_Unit(6);
        Put_Mat("m", m);
        for (std::size_t k = 0; k < psi.size(); ++k) {
            const float v[5] = {psi[k], omega[k], chi[k], phi[k], inside[k] ? 1.0f : 0.0f};
            Put("step", v, 5);
        }
    } else {
        std::printf("unknown %s\n", cmd.c_str());
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        Run(cmd, in);
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
