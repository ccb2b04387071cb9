// Drives the symbol tables, moment and magnetic operator texts, setting
// texts and the magnetic setting change of the older symmetry module for the
// Python comparisons. One request per line on standard input, fields
// separated by "|"; the answer follows on one line unless noted:
//   table|<hexa 0/1>          one line per entry: j|jones|symbol|h|9 ints by rows
//   seitzrot|<hexa>           the Seitz rotation texts by h number, "|"-separated
//   rotsym|<hexa>|<9 ints>    err|message|symbol|symbol with its code
//   momrot|<9 ints>           err|message|moment text (19 characters)
//   magop|<9 ints>|<9 ints>|<t>   short form|long form|time reversal
//   equiv|<ops>|<lattice vectors>|<op>
//                             the equivalent texts of op in the group of the
//                             operators (";"-separated texts) with the centring
//                             vectors ("a b c;..." or empty), "|"-separated
//   magset|<setting>|<inverse -,0,1>|<notation 0/1>|<ops>|<lattice>
//                             the magnetic setting change of a group given by
//                             "r11..r33 t1 t2 t3 theta" operators (";"), its
//                             centring vectors ("a b c" joined by ";"):
//                             err|message|num_lattice|lattice|multiplicity|
//                             centred|centre text|centre|num_anti|anti|
//                             operators (9 ints, 3 reals, phase)|
//                             position texts|moment texts|to_standard|from_standard
//   bsym|<9 ints>             err|codes|multipliers of the displacement relations
//   prod|<a>|<b>|<reduce -,0,1>  the product text (50 characters)
//   binwrite|<path>|<kind>    writes one group ("empty": nothing but one
//                             null centring column; "four": four centring
//                             columns; "example": 2 centring vectors, 8
//                             operators, orbits of 1, 2 and 4 positions) to a
//                             new unformatted file; answers err|message
// Integer matrices are given and answered row by row.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/split_text.h"

using vtlo_test::Split_Fields;
using vtlo_test::Float_Text;

using namespace vtlo_legacy;

namespace {

// Turns request lines into calls on the older symmetry module and prints the results as text. main
// splits a line at "|" and hands the fields to Answer, where the matching branch parses them with
// the Parse helpers, builds the arguments or a whole group, makes the call and joins the results
// with Rot_Text and Float_Text. The module reports failure through a shared flag and message, so
// Err has to run after the call it reports on. That state, like legacy_hexa, lives outside Answer
// and carries over from one request to the next.
std::string Rot_Text(const Legacy_Rot& r) {
    std::string s;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + std::to_string(r(i, j));
    return s;
}

// The first index moves slowest, so "0 -1 0 1 0 0 0 0 1" sets r(1, 2) to -1 and r(2, 1) to 1. The
// matrix starts at zero, so entries past the end of a short text stay 0.
Legacy_Rot Parse_Rot(const std::string& s) {
    std::istringstream in(s);
    Legacy_Rot r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> r(i, j);
    return r;
}

// Components must be decimal numbers. The stream stops at a slash, so "1/2 0 0" would give 1 0 0
// and not 0.5 0 0.
Legacy_Tr Parse_Tr(const std::string& s) {
    std::istringstream in(s);
    Legacy_Tr t{};
    for (float& v : t) in >> v;
    return t;
}

// Yields two answer fields, the flag and the trimmed message, as the module's state stands at the
// moment of the call.
std::string Err() {
    return std::string(legacy_symm_error ? "1" : "0") + "|" + std::string(legacy_symm_error_mess.Trimmed());
}

// Operators "r11 .. r33 t1 t2 t3 theta" separated by ";".
struct Mag_Op {
    Legacy_Rot rot;
    Legacy_Tr tr;
    // Becomes the phase of the magnetic operator, converted to a real number, when the group is
    // filled.
    int32_t theta;
};
std::vector<Mag_Op> Parse_Mag_Ops(const std::string& s) {
    std::vector<Mag_Op> out;
    for (const std::string& item : Split_Fields(s, ';')) {
        std::istringstream in(item);
        Mag_Op op{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) in >> op.rot(i, j);
        for (float& v : op.tr) in >> v;
        in >> op.theta;
        // The stream is still good only if all 13 numbers were read, so an empty or short item is
        // dropped and does not count towards the multiplicity. Reaching the end of the text right
        // after the last number does not count as a failure.
        if (in) out.push_back(op);
    }
    return out;
}

// An empty field gives no vectors at all, so callers that add one for the null vector end up with
// a count of 1.
std::vector<Legacy_Tr> Parse_Vectors(const std::string& s) {
    std::vector<Legacy_Tr> out;
    if (s.empty()) return out;
    for (const std::string& item : Split_Fields(s, ';')) out.push_back(Parse_Tr(item));
    return out;
}

// Fields are taken by position, so a request must carry each field its branch reads, even when
// that field is empty.
void Answer(const std::vector<std::string>& f) {
    const std::string& req = f[0];
    if (req == "table") {
        const auto table = Legacy_Point_Op_Table(f[1] == "1");
        for (std::size_t k = 0; k < table.size(); ++k)
            std::cout << k + 1 << "|" << table[k].jones << "|" << table[k].symbol << "|" << table[k].h << "|"
                      << Rot_Text(table[k].rot) << "\n";
    } else if (req == "seitzrot") {
        const bool hexa = f[1] == "1";
        std::string line;
        // The last h number depends on the table in use: 24 for the hexagonal one, 48 for the
        // other.
        for (int32_t h = 1; h <= (hexa ? 24 : 48); ++h)
            line += (h > 1 ? "|" : "") + std::string(Legacy_Seitz_Rotation_Text(hexa, h));
        std::cout << line << "\n";
    } else if (req == "rotsym") {
        // This sets the module's shared flag before either symbol is built, and the flag keeps the
        // value after the request ends.
        legacy_hexa = f[1] == "1";
        const Legacy_Rot r = Parse_Rot(f[2]);
        vtlo::Fixed_String symbol(30);
        vtlo::Fixed_String code(30);
        Legacy_Rotation_Symbol_Code(r, code);
        Legacy_Rotation_Symbol(r, symbol);
        std::cout << Err() << "|" << symbol.Trimmed() << "|" << code.Trimmed() << "\n";
    } else if (req == "momrot") {
        vtlo::Fixed_String text(19);
        Legacy_Moment_Rotation_String(Parse_Rot(f[1]), text);
        // Str and not Trimmed: the answer keeps the full width of 19, so blanks at the end are
        // part of what is compared.
        std::cout << Err() << "|" << text.Str() << "\n";
    } else if (req == "magop") {
        const Legacy_Rot r = Parse_Rot(f[1]);
        const Legacy_Rot m = Parse_Rot(f[2]);
        const Legacy_Tr t = Parse_Tr(f[3]);
        vtlo::Fixed_String short_form(132);
        vtlo::Fixed_String long_form(132);
        int32_t tr = 0;
        // The two calls differ in the optional flag, absent here and true below. Time reversal is
        // taken from this call only, through the pointer.
        Legacy_Magnetic_Op_String(r, m, t, short_form, std::nullopt, &tr);
        Legacy_Magnetic_Op_String(r, m, t, long_form, true);
        std::cout << short_form.Trimmed() << "|" << long_form.Trimmed() << "|" << tr << "\n";
    } else if (req == "equiv") {
        SPACE_GROUP_TYPE g;
        const std::vector<std::string> ops = Split_Fields(f[1], ';');
        const std::vector<Legacy_Tr> lat = Parse_Vectors(f[2]);
        // One more than the vectors given, because column 1 is kept for the null vector. Two
        // vectors make num_lat 3 and fill columns 2 and 3.
        g.num_lat = static_cast<int32_t>(lat.size()) + 1;
        g.lat_tr.Allocate(3, g.num_lat);
        for (std::size_t c = 0; c < lat.size(); ++c)
            for (int i = 1; i <= 3; ++i) g.lat_tr(i, static_cast<int32_t>(c) + 2) = lat[c][static_cast<std::size_t>(i - 1)];
        // The operators of the primitive part, then their centred copies.
        g.multip = static_cast<int32_t>(ops.size()) * g.num_lat;
        // Operators are stored in blocks, one for each centring vector, so the primitive ones fill
        // the first block. With 4 texts, the copy of the first text for centring column 2 lands at
        // (2 - 1) * 4 + 0 + 1 = 5.
        g.symop.Allocate(g.multip);
        for (int32_t c = 1; c <= g.num_lat; ++c)
            for (std::size_t k = 0; k < ops.size(); ++k) {
                SYM_OPER_TYPE& op = g.symop(static_cast<int32_t>((c - 1) * static_cast<int32_t>(ops.size()) + k + 1));
                Legacy_Read_Xsym(ops[k], 1, op.rot, &op.tr);
                // The sum is stored as it is, with no reduction into the cell: 1/2 plus 1/2 stays
                // 1.
                for (int i = 1; i <= 3; ++i) op.tr[static_cast<std::size_t>(i - 1)] += g.lat_tr(i, c);
            }
        // Room for one text of 40 characters per operator text given. Only the first count entries
        // are printed.
        vtlo::Fixed_String_Array list(ops.size(), 40);
        int32_t count = 0;
        Legacy_Equivalent_Op_Texts(g, f[3], count, list);
        std::string line = std::to_string(count);
        for (int32_t k = 1; k <= count; ++k) line += "|" + std::string(list(static_cast<std::size_t>(k)).Trimmed());
        std::cout << line << "\n";
    } else if (req == "magset") {
        MAGNETIC_SPACE_GROUP_TYPE g;
        Legacy_Init_Magnetic_SpaceGroup(g);
        g.mxmymz_notation = f[3] == "1";
        // Unlike in equiv, no centred copies are made here: the list must already hold the
        // operators of the whole group.
        const std::vector<Mag_Op> ops = Parse_Mag_Ops(f[4]);
        const std::vector<Legacy_Tr> lat = Parse_Vectors(f[5]);
        g.num_lattice = static_cast<int32_t>(lat.size()) + 1;
        g.lattice_trans.Allocate(3, g.num_lattice);
        for (std::size_t c = 0; c < lat.size(); ++c)
            for (int i = 1; i <= 3; ++i)
                g.lattice_trans(i, static_cast<int32_t>(c) + 2) = lat[c][static_cast<std::size_t>(i - 1)];
        g.multiplicity = static_cast<int32_t>(ops.size());
        // The full list is divided by the number of centring vectors, the null one included: 8
        // operators with one given vector make 8 / 2 = 4.
        g.num_ops = g.multiplicity / g.num_lattice;
        g.sym_op.Allocate(g.multiplicity);
        // Both arrays share one numbering, so the phase at k belongs to the rotation and
        // translation at k.
        g.msym_op.Allocate(g.multiplicity);
        for (std::size_t k = 0; k < ops.size(); ++k) {
            g.sym_op(static_cast<int32_t>(k + 1)) = SYM_OPER_TYPE{ops[k].rot, ops[k].tr};
            g.msym_op(static_cast<int32_t>(k + 1)).phas = static_cast<float>(ops[k].theta);
        }
        MAGNETIC_SPACE_GROUP_TYPE out;
        // A "-" leaves the last argument out, so the callee's own default applies. With "0" or "1"
        // the argument is passed as false or true.
        if (f[2] == "-") Setting_Change_MagGroup(f[1], g, out);
        else Setting_Change_MagGroup(f[1], g, out, f[2] == "1");
        std::string line = Err() + "|" + std::to_string(out.num_lattice) + "|";
        // The Allocated test in the loop condition keeps a result without a lattice array from
        // being indexed, whatever num_lattice says. The field is then empty.
        for (int32_t c = 1; c <= out.num_lattice && out.lattice_trans.Allocated(); ++c)
            line += (c > 1 ? ";" : "") + Float_Text(out.lattice_trans(1, c)) + " " + Float_Text(out.lattice_trans(2, c)) + " " +
                    Float_Text(out.lattice_trans(3, c));
        line += "|" + std::to_string(out.multiplicity) + "|" + std::to_string(out.centred) + "|" +
                std::string(out.centre_text.Trimmed()) + "|" + Float_Text(out.centre_coord[0]) + " " +
                Float_Text(out.centre_coord[1]) + " " + Float_Text(out.centre_coord[2]) + "|" + std::to_string(out.num_anti_lattice) +
                "|";
        for (int32_t c = 1; c <= out.num_anti_lattice && out.anti_lattice_trans.Allocated(); ++c)
            line += (c > 1 ? ";" : "") + Float_Text(out.anti_lattice_trans(1, c)) + " " + Float_Text(out.anti_lattice_trans(2, c)) +
                    " " + Float_Text(out.anti_lattice_trans(3, c));
        line += "|";
        // Operators are printed only when both arrays exist, because each entry takes its numbers
        // from the two of them. Otherwise n is 0 and this list and the two text lists below come
        // out empty.
        const int32_t n = out.sym_op.Allocated() && out.msym_op.Allocated() ? out.multiplicity : 0;
        for (int32_t k = 1; k <= n; ++k) {
            const SYM_OPER_TYPE& op = out.sym_op(k);
            line += (k > 1 ? ";" : "") + Rot_Text(op.rot) + " " + Float_Text(op.tr[0]) + " " + Float_Text(op.tr[1]) + " " +
                    Float_Text(op.tr[2]) + " " + Float_Text(out.msym_op(k).phas) + " " + Rot_Text(out.msym_op(k).rot);
        }
        // Separators are written even around empty lists, so the fields after them keep their
        // positions when the change fails.
        line += "|";
        for (int32_t k = 1; k <= n && out.symop_symbol.Allocated(); ++k)
            line += (k > 1 ? ";" : "") + std::string(out.symop_symbol(k).Trimmed());
        line += "|";
        for (int32_t k = 1; k <= n && out.msymop_symbol.Allocated(); ++k)
            line += (k > 1 ? ";" : "") + std::string(out.msymop_symbol(k).Trimmed());
        line += "|" + std::string(out.trn_to_standard.Trimmed()) + "|" + std::string(out.trn_from_standard.Trimmed());
        std::cout << line << "\n";
    } else if (req == "bsym") {
        std::array<int32_t, 6> codes{};
        std::array<float, 6> mult{};
        Legacy_B_Symmetry_Relations(Parse_Rot(f[1]), codes, mult);
        // Only the error flag is answered here, without the message that Err would add.
        std::string line = legacy_symm_error ? "1|" : "0|";
        for (int k = 0; k < 6; ++k) line += (k ? " " : "") + std::to_string(codes[static_cast<std::size_t>(k)]);
        line += "|";
        for (int k = 0; k < 6; ++k) line += (k ? " " : "") + Float_Text(mult[static_cast<std::size_t>(k)]);
        std::cout << line << "\n";
    } else if (req == "prod") {
        vtlo::Fixed_String product(50);
        // As in magset, "-" means the argument is absent, which is a separate case from passing
        // false.
        if (f[3] == "-") Legacy_Op_Product_Text(f[1], f[2], product);
        else Legacy_Op_Product_Text(f[1], f[2], product, f[3] == "1");
        std::cout << product.Trimmed() << "\n";
    } else if (req == "binwrite") {
        SPACE_GROUP_TYPE g;
        g.numspg = 15;
        g.spg_symb = "C 1 2/c 1";
        g.hall = "-C 2yc";
        g.crystalsys = "Monoclinic";
        g.laue = "2/m";
        g.pg = "2/m";
        g.info = "b1";
        g.setting = "Tabulated Setting";
        g.hexagonal = false;
        g.spg_lat = "C";
        g.lattice_symbol = "mC";
        g.bravais = "  C: { 000; 1/2 1/2  0  }+";
        g.centre = "Centric (-1 at origin)";
        g.centred = 2;
        // Three different values, so a reader that swaps coordinates gives a visibly different
        // result.
        g.centre_coord = {0.25f, 0.5f, 0.75f};
        // In the example group the counts fit together: 2 operators, times 2 for the centre, times
        // 2 centring vectors, make the multiplicity of 8.
        g.numops = 2;
        g.num_gen = 1;
        g.asym_unit(1, 2) = 0.5f;
        g.asym_unit(2, 2) = 0.25f;
        g.asym_unit(3, 2) = 1.0f;
        if (f[2] == "empty") {
            g.num_lat = 1;
            g.lat_tr.Allocate(3, 1);
        } else if (f[2] == "four") {
            g.num_lat = 4;
            g.lat_tr.Allocate(3, 4);
            // Each column gets a half on a different axis: column 2 is (1/2, 0, 0), column 3 is
            // (0, 1/2, 0) and column 4 is (0, 0, 1/2). Column 1 is left for the null vector.
            for (int32_t c = 2; c <= 4; ++c) g.lat_tr(c - 1, c) = 0.5f;
        } else {
            g.num_lat = 2;
            g.lat_tr.Allocate(3, 2);
            g.lat_tr(1, 2) = g.lat_tr(2, 2) = 0.5f;
            // The last four texts repeat the first four with (1/2, 1/2, 0) added, matching column
            // 2 of lat_tr.
            const char* ops[8] = {"x,y,z", "-x,y,-z+1/2", "-x,-y,-z", "x,-y,z+1/2",
                                  "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z+1/2", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z+1/2"};
            g.multip = 8;
            g.symop.Allocate(8);
            g.symb_op.Allocate(8);
            for (int32_t k = 1; k <= 8; ++k) {
                Legacy_Read_Xsym(ops[k - 1], 1, g.symop(k).rot, &g.symop(k).tr);
                // The text is stored beside the parsed operator under the same index, so symb_op
                // and symop must be filled in step.
                g.symb_op(k) = ops[k - 1];
            }
            g.wyckoff.num_orbit = 3;
            // Each orbit holds a different number of position texts, and its multiplicity is twice
            // that number: 2, 4 and 8. The orbit array counts from 0 while the texts in str_orbit
            // count from 1.
            const int32_t sizes[3] = {1, 2, 4};
            for (std::size_t k = 0; k < 3; ++k) {
                ORBIT_TYPE& o = g.wyckoff.orbit[k];
                o.norb = sizes[k];
                o.multp = 2 * sizes[k];
                o.orbit_text = "orbit " + std::to_string(k + 1);
                for (int32_t j = 1; j <= o.norb; ++j) o.str_orbit(static_cast<std::size_t>(j)) = "0,y," + std::to_string(j) + "/8";
            }
        }
        int32_t unit = 0;
        // Clearing comes before the file is opened, so the answer tells only of this request and
        // not of an error left by an earlier one.
        Legacy_Clear_Symmetry_Error();
        if (vtlo::Open_Free_Unit(f[1], vtlo::Unit_Action::Create, unit, vtlo::Unit_Form::Unformatted).ok()) {
            Legacy_Write_Bin_SpaceGroup(g, unit);
            // The unit is closed before the answer goes out, so the other side can open the file
            // once it has read the line.
            vtlo::Close_Unit(unit);
        } else {
            Legacy_Set_Symmetry_Error(" the file could not be made");
        }
        std::cout << Err() << "\n";
    } else {
        std::cout << "unknown request\n";
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        Answer(Split_Fields(line, '|'));
        // Output to a pipe is buffered, so without the flush a caller that waits for each answer
        // before sending the next request could wait forever.
        std::cout.flush();
    }
    return 0;
}
