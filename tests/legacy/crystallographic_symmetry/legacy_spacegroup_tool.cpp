// Drives the older module's space groups from symbols for the Python
// comparisons. One request per line on standard input, fields separated by
// "|"; one answer line each:
//   hall|<symbol>               err|message|system|centro|index|n|bravais|
//                               centre|generators|current centring letter|
//                               operators
//   halltab                     the Hall symbols of the settings table,
//                               separated by "|"
//   latletter|<vectors>         the letter of Legacy_Lattice_Symbol_From_Vectors_2
//   multab|<full 0/1/->|<spg_lat>|<centred>|<numops>|<ops>
//                               err|message|table by rows ("," between
//                               elements, ";" between rows)
//   readbin|<path>              the record read from the unformatted file, as
//                               TAB-separated key=value items (texts without
//                               trailing blanks, numbers space-separated)
//   convention|<from>|<to>|<numspg>|<ops>
//                               err|message|setting|trans_text|inv_text|operators|texts
//   invert|<9 ints by rows>|<t> err|message|operator
//   pos|<spg_lat>|<num_lat>|<ops>|<x y z>
//                               multiplicity|occupancy|orbit n|orbit points|
//                               orbit n modulo the centring|stabiliser
//                               operators with their lattice translations|
//                               tolerance after the calls
//   elemsym|<op>                the symmetry-element symbol of the operator
// <ops> are operator texts separated by ";" (the identity first);
// <vectors> are "x y z" triples separated by ";". Operators are answered as
// "r11 .. r33 t1 t2 t3" separated by ";".
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_units.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "runtime/vtlo_text.h"
#include "tests/support/split_text.h"

using vtlo_test::Split_Fields;
using vtlo_test::Float_Text;

using namespace vtlo_legacy;

namespace {


// Only the first matrix element finds s empty, so the text has no leading blank, and each
// translation component can put a blank before itself without a test. The matrix is written as
// integers and the translation through Float_Text.
std::string Op_Text(const Legacy_Rot& r, const Legacy_Tr& t) {
    std::string s;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + std::to_string(r(i, j));
    for (float x : t) s += " " + Float_Text(x);
    return s;
}

// Reads the module's shared error flag and message at the moment of the call. It must therefore
// come after the operation being reported and before another module call that could change them.
std::string Err() {
    return std::string(legacy_symm_error ? "1" : "0") + "|" +
           std::string(vtlo::Trim_Right(legacy_symm_error_mess.View()));
}

// Writes the record as key=value items, each closed by a tab, the last one included, so a caller
// can append more items directly. The first two items come from the shared error state and not
// from g, so the dump belongs right after the operation it reports.
void Dump_Group(const SPACE_GROUP_TYPE& g, std::ostringstream& out) {
    auto item = [&](const char* k, const std::string& v) { out << k << "=" << v << "\t"; };
    // The list holds pointers, so the fixed strings are not copied to build it; they are read
    // before the call returns and need to live only that long.
    auto texts = [&](std::initializer_list<std::pair<const char*, const vtlo::Fixed_String*>> l) {
        for (auto& [k, v] : l) item(k, std::string(vtlo::Trim_Right(v->View())));
    };
    item("error", legacy_symm_error ? "1" : "0");
    item("message", std::string(vtlo::Trim_Right(legacy_symm_error_mess.View())));
    item("numspg", std::to_string(g.numspg));
    texts({{"spg_symb", &g.spg_symb}, {"hall", &g.hall}, {"generalized_hall", &g.generalized_hall},
           {"crystalsys", &g.crystalsys}, {"laue", &g.laue}, {"pg", &g.pg}, {"info", &g.info},
           {"setting", &g.setting}, {"spg_lat", &g.spg_lat}, {"lattice_symbol", &g.lattice_symbol},
           {"bravais", &g.bravais}, {"centre", &g.centre}});
    item("hexagonal", g.hexagonal ? "1" : "0");
    item("num_lat", std::to_string(g.num_lat));
    // An array that was never allocated is reported as "absent", which keeps it apart from one
    // that holds zeros. The loop follows the allocated columns and not num_lat, so a difference
    // between the two can be seen in the answer.
    std::string lt = g.lat_tr.Allocated() ? "" : "absent";
    for (int j = 1; j <= g.lat_tr.Cols(); ++j)
        for (int i = 1; i <= 3; ++i) lt += (lt.empty() ? "" : " ") + Float_Text(g.lat_tr(i, j));
    item("lat_tr", lt);
    item("centred", std::to_string(g.centred));
    item("centre_coord", Float_Text(g.centre_coord[0]) + " " + Float_Text(g.centre_coord[1]) + " " + Float_Text(g.centre_coord[2]));
    item("numops", std::to_string(g.numops));
    item("multip", std::to_string(g.multip));
    item("num_gen", std::to_string(g.num_gen));
    item("symop_size", g.symop.Allocated() ? std::to_string(g.symop.Size()) : "absent");
    std::string ops, txt;
    // Runs over the allocated size and not multip, for the same reason as lat_tr. The texts are
    // read at the same indices, so symb_op must be at least as long as symop.
    for (int32_t k = 1; g.symop.Allocated() && k <= g.symop.Size(); ++k) {
        ops += (k > 1 ? ";" : "") + Op_Text(g.symop(k).rot, g.symop(k).tr);
        txt += (k > 1 ? ";" : "") + std::string(vtlo::Trim_Right(g.symb_op(k).View()));
    }
    item("symop", ops);
    item("symb_op", txt);
    std::string au;
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) au += (au.empty() ? "" : " ") + Float_Text(g.asym_unit(i, j));
    item("asym_unit", au);
    item("num_orbit", std::to_string(g.wyckoff.num_orbit));
    std::string orbits;
    for (int k = 1; k <= Legacy_Max_Orbits; ++k) {
        const ORBIT_TYPE& o = g.wyckoff.orbit[static_cast<std::size_t>(k - 1)];
        // Slots up to num_orbit are written even when empty. Later slots are written only if they
        // still hold a count or a text, so contents left beyond the declared number show up. With
        // num_orbit 2, slots 1 and 2 always appear, and slot 5 only when it is not blank.
        if (o.norb == 0 && o.orbit_text.Blank() && k > g.wyckoff.num_orbit) continue;
        // An orbit is multp, norb and its text, followed by norb position texts, all joined by
        // "#". An orbit with norb 2 thus gives five parts.
        orbits += (orbits.empty() ? "" : ";") + std::to_string(o.multp) + "#" + std::to_string(o.norb) +
                  "#" + std::string(vtlo::Trim_Right(o.orbit_text.View()));
        for (int32_t j = 1; j <= o.norb; ++j)
            orbits += "#" + std::string(vtlo::Trim_Right(o.str_orbit(static_cast<std::size_t>(j)).View()));
    }
    item("orbits", orbits);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Split_Fields(line, '|');
        const std::string& cmd = f[0];
        std::ostringstream out;
        if (cmd == "hall" && f.size() >= 2) {
            // The output arrays are sized here, before the call, and only the first n entries are
            // answered. The scalars start at -1, so one the call does not set comes back as -1.
            std::vector<Legacy_Rot> rot(384);
            std::vector<Legacy_Tr> tr(384);
            int32_t system = -1, centro = -1, index = -1, n = -1, gens = -1;
            vtlo::Fixed_String bravais(2);
            Legacy_Tr centre{};
            Legacy_Operators_From_Hall(system, centro, index, n, rot, tr, bravais, centre, gens, f[1]);
            // The centring letter is a plain char that may be zero; it is answered as the digit 0,
            // so no null character gets into the line. The bravais text keeps its trailing blanks.
            out << Err() << "|" << system << "|" << centro << "|" << index << "|" << n << "|"
                << std::string(bravais.View()) << "|" << Float_Text(centre[0]) << " " << Float_Text(centre[1]) << " "
                << Float_Text(centre[2]) << "|" << gens << "|" << (legacy_lat_letter == 0 ? '0' : legacy_lat_letter)
                << "|";
            for (int32_t k = 0; k < n; ++k) out << (k ? ";" : "") << Op_Text(rot[k], tr[k]);
        } else if (cmd == "halltab") {
            // The table has to be filled before Spg_Settings is read; the loop then takes entries
            // from 1 to Num_Spg_Settings.
            Legacy_Set_Spg_Settings_Table();
            for (int k = 1; k <= Num_Spg_Settings; ++k)
                out << (k > 1 ? "|" : "") << vtlo::Trim_Right(Spg_Settings(k).hall.View());
        } else if (cmd == "latletter" && f.size() >= 2) {
            std::vector<float> v;
            int32_t n = 0;
            // An empty field means no vectors: it is not split, n stays 0 and the letter is asked
            // for with a view of zero columns.
            if (!f[1].empty())
                for (const std::string& t : Split_Fields(f[1], ';')) {
                    std::istringstream is(t);
                    float x = 0, y = 0, z = 0;
                    is >> x >> y >> z;
                    v.insert(v.end(), {x, y, z});
                    ++n;
                }
            vtlo::Fixed_String letter(3);
            // The vectors lie one after another in v, three numbers each, which is a matrix of 3
            // rows and n columns stored by columns. Steps of 1 and 3 address it: the second vector
            // is v[3] to v[5].
            Legacy_Lattice_Symbol_From_Vectors_2(n, vtlo::Mat_View<const float>(v.data(), 3, n, 1, 3), letter);
            // The brackets keep blanks at the end of the letter visible to the caller.
            out << "[" << std::string(letter.View()) << "]";
        } else if (cmd == "multab" && f.size() >= 6) {
            SPACE_GROUP_TYPE g;
            g.spg_lat = f[2];
            g.spg_symb = "Test group";
            g.centred = std::stoi(f[3]);
            g.numops = std::stoi(f[4]);
            const std::vector<std::string> ops = Split_Fields(f[5], ';');
            g.multip = static_cast<int32_t>(ops.size());
            g.symop.Allocate(g.multip);
            for (int32_t k = 1; k <= g.multip; ++k) Legacy_Read_Xsym(ops[k - 1], 1, g.symop(k).rot, &g.symop(k).tr);
            // The size depends on multip, so the operators must be counted first. Entries begin at
            // -1, which is not an operator number, so one that was not filled stands out in the
            // answer.
            vtlo::Col_Matrix<int32_t> table(g.multip, g.multip, -1);
            // There are three cases: "-" leaves the last argument out, "1" passes true and any
            // other text passes false. Leaving it out and passing false are kept as separate
            // requests.
            if (f[1] == "-")
                Legacy_Multiplication_Table(g, table);
            else
                Legacy_Multiplication_Table(g, table, f[1] == "1");
            out << Err() << "|";
            for (int i = 1; i <= g.multip; ++i) {
                for (int j = 1; j <= g.multip; ++j) out << (j > 1 ? "," : "") << table(i, j);
                out << (i < g.multip ? ";" : "");
            }
        } else if (cmd == "convention" && f.size() >= 5) {
            SPACE_GROUP_TYPE g;
            g.numspg = std::stoi(f[3]);
            // A known text is put in first, so a setting the conversion leaves alone comes back as
            // "as built".
            g.setting = "as built";
            const std::vector<std::string> ops = f[4].empty() ? std::vector<std::string>{} : Split_Fields(f[4], ';');
            g.multip = static_cast<int32_t>(ops.size());
            g.symop.Allocate(g.multip);
            g.symb_op.Allocate(g.multip);
            for (int32_t k = 1; k <= g.multip; ++k) {
                Legacy_Read_Xsym(ops[k - 1], 1, g.symop(k).rot, &g.symop(k).tr);
                // The texts are copied from the request and not written from the matrices, so
                // those the conversion does not touch return exactly as they were sent.
                g.symb_op(k) = ops[k - 1];
            }
            vtlo::Fixed_String trans(35), inv(35);
            Legacy_Change_Setting_Convention(f[1], f[2], g, trans, inv);
            out << Err() << "|" << vtlo::Trim_Right(g.setting.View()) << "|" << vtlo::Trim_Right(trans.View()) << "|"
                << vtlo::Trim_Right(inv.View()) << "|";
            for (int32_t k = 1; k <= g.multip; ++k) out << (k > 1 ? ";" : "") << Op_Text(g.symop(k).rot, g.symop(k).tr);
            out << "|";
            for (int32_t k = 1; k <= g.multip; ++k) out << (k > 1 ? ";" : "") << vtlo::Trim_Right(g.symb_op(k).View());
        } else if (cmd == "invert" && f.size() >= 3) {
            // The two fields are joined into one stream, so the matrix and the translation are
            // read in a single pass: nine integers by rows, then three reals.
            std::istringstream is(f[1] + " " + f[2]);
            Legacy_Rot r{};
            Legacy_Tr t{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) is >> r(i, j);
            is >> t[0] >> t[1] >> t[2];
            Legacy_Rot ri{};
            Legacy_Tr ti{};
            Legacy_Invert_Operator(r, t, ri, ti);
            out << Err() << "|" << Op_Text(ri, ti);
        } else if (cmd == "pos" && f.size() >= 5) {
            SPACE_GROUP_TYPE g;
            g.spg_lat = f[1];
            g.num_lat = std::stoi(f[2]);
            const std::vector<std::string> ops = Split_Fields(f[3], ';');
            g.multip = static_cast<int32_t>(ops.size());
            g.symop.Allocate(g.multip);
            for (int32_t k = 1; k <= g.multip; ++k) Legacy_Read_Xsym(ops[k - 1], 1, g.symop(k).rot, &g.symop(k).tr);
            std::istringstream is(f[4]);
            Legacy_Tr x{};
            is >> x[0] >> x[1] >> x[2];
            out << Legacy_Get_Multip_Pos(x, g) << "|" << Float_Text(Legacy_Site_Occupancy_Factor(x, g)) << "|";
            // One column per operator is enough, since each operator sends the position to one
            // point and the orbit cannot have more points than that.
            vtlo::Col_Matrix<float> orb(3, g.multip);
            int32_t n = 0;
            Legacy_Get_Orbit_2(x, g, n, orb);
            out << n << "|";
            for (int32_t k = 1; k <= n; ++k) out << (k > 1 ? ";" : "") << Float_Text(orb(1, k)) << " " << Float_Text(orb(2, k)) << " " << Float_Text(orb(3, k));
            // This call reuses n and orb, so the first orbit has to be written out before it. The
            // nullopt only fills the place of the optional argument in front of the flag.
            Legacy_Get_Orbit_2(x, g, n, orb, std::nullopt, true);
            out << "|" << n << "|";
            std::vector<int32_t> ptr(static_cast<std::size_t>(g.multip));
            vtlo::Col_Matrix<float> atr(3, g.multip);
            Legacy_Get_Stabilizer(x, g, n, ptr, atr);
            for (int32_t k = 1; k <= n; ++k) {
                // The operator is copied, so adding the lattice translation leaves the group
                // unchanged. The translation is needed because an operator may fix the position
                // only up to a lattice step: -x takes 1/2 to -1/2, and only -x+1 brings it back to
                // 1/2. The entries of ptr are operator numbers from 1.
                SYM_OPER_TYPE op = g.symop(ptr[static_cast<std::size_t>(k - 1)]);
                for (int i = 0; i < 3; ++i) op.tr[static_cast<std::size_t>(i)] += atr(i + 1, k);
                out << (k > 1 ? ";" : "") << Op_Text(op.rot, op.tr);
            }
            // Read last, so the answer shows the tolerance as the calls above leave it.
            out << "|" << Float_Text(Legacy_Get_Tolerance());
        } else if (cmd == "elemsym" && f.size() >= 2) {
            SYM_OPER_TYPE op;
            Legacy_Read_Xsym(f[1], 1, op.rot, &op.tr);
            vtlo::Fixed_String sym(60);
            Legacy_Symmetry_Element_Symbol(op.rot, op.tr, sym);
            out << vtlo::Trim_Right(sym.View());
        } else if (cmd == "readbin" && f.size() >= 2) {
            int32_t unit = -1;
            if (!vtlo::Open_Free_Unit(f[1], vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok()) {
                out << "open failed";
            } else {
                SPACE_GROUP_TYPE g;
                g.numspg = 99;  // stale values the reader must reset
                g.generalized_hall = "stale";
                bool ok = false;
                // The error flag is shared by all requests in the run. It is cleared here so that
                // an error from an earlier line is not reported as the reader's.
                legacy_symm_error = false;
                Legacy_Read_Binary_SpaceGroup(g, unit, ok);
                vtlo::Close_Unit(unit);
                out << "ok=" << (ok ? "1" : "0") << "\t";
                Dump_Group(g, out);
            }
        } else if (cmd == "itsym") {
            // itsym: the symbols of the 230 generator strings, separated by "|"
            Set_IT_Gen_Table();
            // Only the first ten characters of each string are taken, and their trailing blanks
            // are removed; what follows them is not answered.
            for (int k = 1; k <= Num_IT_Gen_Strings; ++k)
                out << (k > 1 ? "|" : "")
                    << vtlo::Trim_Right(IT_Gen_Strings(static_cast<std::size_t>(k)).View().substr(0, 10));
        } else if (cmd == "magpos" && f.size() >= 4) {
            // magpos|<ops: "r11 .. r33 t1 t2 t3 T" by ";">|<x y z>|<m1 m2 m3>: a magnetic record of those
            // operations (moment matrix det(R) T R), then multiplicity|orbit n|points with their operator|
            // moments|stabiliser operators with lattice translations|moment-orbit n|tolerance after the calls
            MAGNETIC_SPACE_GROUP_TYPE g;
            g.lattice_type = "P";
            g.num_lattice = 1;
            const std::vector<std::string> ops = Split_Fields(f[1], ';');
            g.multiplicity = g.num_ops = static_cast<int32_t>(ops.size());
            g.sym_op.Allocate(g.multiplicity);
            g.msym_op.Allocate(g.multiplicity);
            for (int32_t k = 1; k <= g.multiplicity; ++k) {
                std::istringstream is(ops[static_cast<std::size_t>(k - 1)]);
                Legacy_Rot r{};
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) is >> r(i, j);
                Legacy_Tr t{};
                is >> t[0] >> t[1] >> t[2];
                // The sign keeps this starting value when an operator has only twelve numbers: the
                // stream is then at its end and the read leaves the variable alone, so the
                // operator counts as one without time reversal.
                int tr = 1;
                is >> tr;
                // Expanded along the first row. It is +1 for a proper rotation and -1 for an
                // operation that includes an inversion or a mirror.
                const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) -
                                r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                                r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
                g.sym_op(k) = SYM_OPER_TYPE{r, t};
                Legacy_Rot m = r;
                // A moment is an axial vector, hence the factor det. The mirror diag(1,1,-1) has
                // det -1, so with T = 1 the moment matrix is diag(-1,-1,1): the component along z
                // is kept and those in the plane are reversed. With T = -1 it is diag(1,1,-1).
                for (int32_t& v : m.e) v *= det * tr;
                g.msym_op(k) = MSYM_OPER_TYPE{m, static_cast<float>(tr)};
            }
            Legacy_Tr x{}, mom{};
            std::istringstream(f[2]) >> x[0] >> x[1] >> x[2];
            std::istringstream(f[3]) >> mom[0] >> mom[1] >> mom[2];
            out << Legacy_Get_Multip_Pos_2(x, g) << "|";
            vtlo::Col_Matrix<float> orb(3, g.multiplicity), morb(3, g.multiplicity);
            std::vector<int32_t> ptr(static_cast<std::size_t>(g.multiplicity));
            int32_t n = 0;
            // ptr is shared by the three calls that follow, and each overwrites it, so its entries
            // are written out before the next call is made.
            Legacy_Get_Orbit(x, g, n, orb, ptr);
            out << n << "|";
            for (int32_t k = 1; k <= n; ++k)
                out << (k > 1 ? ";" : "") << Float_Text(orb(1, k)) << " " << Float_Text(orb(2, k)) << " " << Float_Text(orb(3, k)) << " "
                    << ptr[static_cast<std::size_t>(k - 1)];
            // Kept apart from n because the stabiliser call below overwrites n, while the moment
            // count is written only at the end of the answer.
            int32_t nm = 0;
            Legacy_Get_Moment_Orbit(x, mom, g, nm, orb, morb, ptr);
            out << "|";
            for (int32_t k = 1; k <= nm; ++k)
                out << (k > 1 ? ";" : "") << Float_Text(morb(1, k)) << " " << Float_Text(morb(2, k)) << " " << Float_Text(morb(3, k)) << " "
                    << ptr[static_cast<std::size_t>(k - 1)];
            vtlo::Col_Matrix<float> atr(3, g.multiplicity);
            Legacy_Get_Stabilizer_2(x, g, n, ptr, atr);
            out << "|";
            for (int32_t k = 1; k <= n; ++k)
                out << (k > 1 ? ";" : "") << ptr[static_cast<std::size_t>(k - 1)] << " " << Float_Text(atr(1, k)) << " "
                    << Float_Text(atr(2, k)) << " " << Float_Text(atr(3, k));
            out << "|" << nm << "|" << Float_Text(Legacy_Get_Tolerance());
        } else if (cmd == "wyctab") {
            // wyctab: the Hermann-Mauguin symbols of the special-position table, separated by "|"
            Legacy_Set_Wyckoff_Info();
            for (int k = 1; k <= Num_Wyckoff_Rows; ++k)
                out << (k > 1 ? "|" : "") << vtlo::Trim_Right(Legacy_Wyckoff_Info(k).HM_Symbol.View());
        } else if (cmd == "settab") {
            // settab: number#hm#hall#laue#pg#asu (6 ints)#choice per entry, separated by "|"
            Legacy_Set_Spg_Settings_Table();
            for (int k = 1; k <= Num_Spg_Settings; ++k) {
                const SPG_SETTING_TYPE& e = Spg_Settings(k);
                out << (k > 1 ? "|" : "") << e.number << "#" << vtlo::Trim_Right(e.hm.View()) << "#"
                    << vtlo::Trim_Right(e.hall.View()) << "#" << e.laue << "#" << e.pg << "#";
                // The six numbers are counted from 0 here, unlike the table entries, which are
                // counted from 1.
                for (int i = 0; i < 6; ++i) out << (i ? " " : "") << e.asu[static_cast<std::size_t>(i)];
                out << "#" << vtlo::Trim_Right(e.choice.View());
            }
        } else if (cmd == "hallops" && f.size() >= 3) {
            // hallops|<space_gen>|<mode or ~>[|<texts>]: the group built, then the Hall text of its operators
            // with the record after Legacy_Hall_From_Operators
            std::vector<std::string> texts;
            if (f.size() >= 4 && !f[3].empty()) texts = Split_Fields(f[3], ';');
            vtlo::Fixed_String_Array gen(texts.size(), 40);
            // The split texts count from 0 and the generator array from 1, so text 0 becomes
            // generator 1.
            for (std::size_t k = 0; k < texts.size(); ++k) gen(k + 1) = texts[k];
            std::optional<std::string_view> mode;
            // Only "~" leaves the mode absent; an empty field is passed on as a mode that is
            // present but empty. The view points into f, which lives until the request is
            // finished.
            if (f[2] != "~") mode = f[2];
            SPACE_GROUP_TYPE g;
            Legacy_Set_SpaceGroup(f[1], g, &gen, static_cast<int32_t>(texts.size()), mode);
            vtlo::Fixed_String text(40);
            // Cleared after the constructor has run, so the dump below reports the state left by
            // the Hall derivation and not an error met while the group was built.
            legacy_symm_error = false;
            Legacy_Hall_From_Operators(g, &text);
            out << "[" << std::string(text.View()) << "]\t";
            Dump_Group(g, out);
        } else if (cmd == "setsg" && f.size() >= 5) {
            // setsg|<space_gen>|<mode or ~>|<texts ';'-separated or ~>|<prefer_hall 0/1>[|<ngen>]
            std::vector<std::string> texts;
            // A "~" and an empty field both leave texts empty but are different requests. With "~"
            // the constructor gets a null list and no count; with an empty field it gets a list
            // without entries and the count 0.
            if (f[3] != "~" && !f[3].empty()) texts = Split_Fields(f[3], ';');
            vtlo::Fixed_String_Array gen(texts.size(), 40);
            for (std::size_t k = 0; k < texts.size(); ++k) gen(k + 1) = texts[k];
            std::optional<int32_t> ngen;
            if (f[3] != "~") ngen = static_cast<int32_t>(texts.size());
            // A sixth field replaces the count taken from the texts, so a request can give a count
            // that differs from the length of the list, or a count with no list at all.
            if (f.size() >= 6) ngen = std::stoi(f[5]);
            std::optional<std::string_view> mode;
            if (f[2] != "~") mode = f[2];
            std::optional<bool> prefer;
            if (f[4] == "1") prefer = false;  // present: its value does not matter
            SPACE_GROUP_TYPE g;
            g.numspg = 77;  // stale values the constructor must reset
            g.wyckoff.num_orbit = 5;
            Legacy_Set_SpaceGroup(f[1], g, f[3] == "~" ? nullptr : &gen, ngen, mode, prefer);
            Dump_Group(g, out);
            // The shared cell flag, centring letter and lattice count are added after the dump,
            // since they are module state and not part of the record.
            out << "hexa=" << (legacy_hexa ? 1 : 0) << "\tcurrent=" << (legacy_lat_letter == 0 ? '0' : legacy_lat_letter)
                << " " << legacy_num_lat << "\t";
        } else if (cmd == "hms" && f.size() >= 2) {
            std::vector<Legacy_Rot> rot(24);
            std::vector<Legacy_Tr> tr(24);
            int32_t system = -1, centro = -1, index = -1, n = -1;
            vtlo::Fixed_String bravais(2);
            Get_SO_from_HMS(system, centro, index, n, rot, tr, bravais, f[1]);
            out << Err() << "|" << system << "|" << centro << "|" << index << "|" << n << "|"
                << std::string(bravais.View()) << "|" << (legacy_lat_letter == 0 ? '0' : legacy_lat_letter) << "|";
            for (int32_t k = 0; k < n; ++k) out << (k ? ";" : "") << Op_Text(rot[static_cast<std::size_t>(k)], tr[static_cast<std::size_t>(k)]);
        } else if (cmd == "subgroups" && f.size() >= 3) {
            // subgroups|<space_gen>|<mode or ~>: each subgroup as multip#numops#numspg#hall#symb_op(';'), then
            // the membership table as rows of 0/1 (one row per operator of the group)
            SPACE_GROUP_TYPE g;
            std::optional<std::string_view> mode;
            if (f[2] != "~") mode = f[2];
            Legacy_Set_SpaceGroup(f[1], g, nullptr, std::nullopt, mode);
            // The 400 places here and the 400 columns of the membership table go together; a
            // change to one needs the same change to the other.
            std::vector<SPACE_GROUP_TYPE> sub(400);
            int32_t nsg = 0;
            // A plain array is used because std::vector<bool> packs its elements and cannot supply
            // the bool pointer the view takes. The elements have no starting value; only the first
            // nsg columns are read back.
            std::unique_ptr<bool[]> point(new bool[static_cast<std::size_t>(g.multip) * 400]);
            Get_T_SubGroups(g, sub, nsg, vtlo::Mat_View<bool>(point.get(), g.multip, 400, 1, g.multip));
            out << nsg;
            for (int32_t j = 0; j < nsg; ++j) {
                const SPACE_GROUP_TYPE& s = sub[static_cast<std::size_t>(j)];
                out << "|" << s.multip << "#" << s.numops << "#" << s.numspg << "#" << vtlo::Trim_Right(s.hall.View())
                    << "#" << vtlo::Trim_Right(s.spg_symb.View()) << "#";
                for (int32_t k = 1; k <= s.multip; ++k)
                    out << (k > 1 ? ";" : "") << vtlo::Trim_Right(s.symb_op(k).View());
            }
            out << "|";
            for (int32_t k = 1; k <= g.multip; ++k) {
                out << (k > 1 ? ";" : "");
                // The table is stored by columns, one per subgroup, but answered by rows, one per
                // operator. In a group of 8 operators, operator 3 of subgroup 2 is at element (2 -
                // 1) * 8 + 3 - 1 = 10.
                for (int32_t j = 1; j <= nsg; ++j) out << (point[static_cast<std::size_t>((j - 1) * g.multip + k - 1)] ? '1' : '0');
            }
        } else if (cmd == "common" && f.size() >= 2) {
            // common|<description>;<description>...: the common group's operator texts and its record
            std::vector<SPACE_GROUP_TYPE> groups;
            for (const std::string& d : Split_Fields(f[1], ';')) {
                // The group is built in place at the end of the vector. The reference from back()
                // is used only for this one call, because the next emplace_back may move the
                // elements.
                groups.emplace_back();
                Legacy_Set_SpaceGroup(d, groups.back());
            }
            SPACE_GROUP_TYPE c;
            Legacy_Common_SpaceGroup(groups, c);
            Dump_Group(c, out);
        } else {
            // Reached by an unknown command and also by a known one with too few fields, since the
            // field count is part of each test.
            out << "?";
        }
        // Each request gives exactly one line, which keeps questions and answers in step. No flush
        // is needed, because cin is tied to cout and reading the next request flushes it.
        std::cout << out.str() << "\n";
    }
    return 0;
}
