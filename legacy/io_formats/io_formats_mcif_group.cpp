// Magnetic CIF reader: the cell, the operators of the group with their
// centrings, the completion of the group, the irreducible representations
// and the propagation vectors, built from the rows the scan collected.
//
// Operator rows are "id x,y,z,t" with an optional moment word
// "mx,my,mz" (the standard form) or "id x,y,z mx,my,mz t" (the four-column
// form of old files whose centring loop had no mxmymz header line); a time
// inversion other than +1 or -1 does not read. Rows,
// words and values are read whole; the operator lists are sized to what the
// rows give.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy::io_formats_detail {

namespace {

// Operators a group read from a file may hold: eight times the largest
// group of the database (a magnetic cell of 64 pure translations in a
// parent's setting), low enough that a short file of two long
// loops cannot ask for an allocation of hundreds of megabytes, nor the
// completion, which compares the operators pair by pair, run for minutes.
constexpr int64_t Max_Operators = 3072;


// The text up to its first blank (the text left-adjusted first).
std::string First_Word(std::string_view s) {
    const std::string a(vtlo::Trim_Left(s));
    return a.substr(0, a.find(' '));
}

// The text without its first word, left-adjusted.
std::string Drop_First_Word(std::string_view s) {
    const std::string a(vtlo::Trim_Left(s));
    const std::size_t b = a.find(' ');
    return b == std::string::npos ? std::string() : std::string(vtlo::Trim_Left(a.substr(b)));
}

// Row k (1-based) of a table; blank when the table holds fewer rows.
std::string Row(const std::vector<std::string>& rows, int32_t k) {
    return k >= 1 && static_cast<std::size_t>(k) <= rows.size() ? rows[static_cast<std::size_t>(k - 1)]
                                                                 : std::string();
}

// One integer read list-directed from the text.
bool Read_Int(std::string_view s, int32_t& v) {
    int32_t x = 0;
    const vtlo::List_Result res = vtlo::List_Read(s, x);
    if (res.status != vtlo::Read_Status::Ok || res.values != 1) return false;
    v = x;
    return true;
}

// A time inversion: one integer, +1 or -1 (any other value would scale the
// moment matrices of the group).
bool Read_Time_Inversion(std::string_view s, int32_t& t) { return Read_Int(s, t) && (t == 1 || t == -1); }

// A moment text with its letters m removed: "mx,-my,mz" reads as "x,-y,z".
std::string Unpacked_Moment(std::string_view s) {
    std::string t(s);
    for (char& c : t)
        if (c == 'm' || c == 'M') c = ' ';
    return std::string(vtlo::Trim_Right(Legacy_Pack_String(t)));
}

// The moment text of a moment rotation: "x" of its operator text as "mx".
std::string Moment_Text(const Legacy_Rot& mrot) {
    vtlo::Fixed_String op(256);
    Legacy_Op_String(mrot, Legacy_Tr{0.0f, 0.0f, 0.0f}, op);
    vtlo::Fixed_String m(768);
    Legacy_Moment_Op_String(m, vtlo::Trim_Right(op.View()), true);
    return std::string(vtlo::Trim_Right(m.View()));
}

void Allocate_Operators(MAGNETIC_SPACE_GROUP_TYPE& g, int32_t n) {
    g.symop_symbol.Allocate(n);
    g.sym_op.Allocate(n);
    g.msymop_symbol.Allocate(n);
    g.msym_op.Allocate(n);
}

bool Time_Inversion_Error(std::string_view row) {
    Set_Format_Error(" Error reading the time inversion in line: " + std::string(vtlo::Trim_Right(row)));
    return false;
}

// Operators in the four-column form: id, coordinate word, moment word, time
// inversion; no centring is applied.
bool Four_Column_Operators(const MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g) {
    const int32_t n = scan.op_count_a;
    if (n < 0 || n > Max_Operators) {
        Set_Format_Error(" The MCIF file gives more symmetry operators than can be held: " + std::to_string(n));
        return false;
    }
    Allocate_Operators(g, n);
    g.multiplicity = n;
    for (int32_t k = 1; k <= n; ++k) {
        const std::string row = Row(scan.op_rows, k);
        std::string rest = Drop_First_Word(row);
        const std::string xyz = First_Word(rest);
        rest = Drop_First_Word(rest);
        const std::string mxyz = First_Word(rest);
        int32_t t = 0;
        if (!Read_Time_Inversion(Drop_First_Word(rest), t)) return Time_Inversion_Error(row);
        g.symop_symbol(k) = xyz;
        g.msymop_symbol(k) = mxyz;
        g.msym_op(k).phas = static_cast<float>(t);
        Legacy_Read_Xsym(xyz, 1, g.sym_op(k).rot, &g.sym_op(k).tr, false);
        Legacy_Read_Xsym(Unpacked_Moment(mxyz), 1, g.msym_op(k).rot, nullptr, false);
    }
    return true;
}

// A coordinate word "x,y,z,t": the operator text before its last comma and
// the time inversion after it.
bool Split_Time_Inversion(const std::string& word, std::string& xyz, int32_t& t) {
    const std::size_t c = word.rfind(',');
    const std::string after = c == std::string::npos ? word : word.substr(c + 1);
    if (!Read_Time_Inversion(after, t)) return false;
    xyz = c == std::string::npos ? std::string() : word.substr(0, c);
    return true;
}

// Operators in the standard form, followed by their copies under each
// centring row after the first (taken as the identity).
bool Standard_Operators(const MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g) {
    const int32_t n = scan.op_count_b != 0 ? scan.op_count_b : scan.op_count_a;
    const int64_t total = scan.cent_count != 0 ? int64_t{n} * scan.cent_count : int64_t{n};
    if (n < 0 || scan.cent_count < 0 || total > Max_Operators) {
        Set_Format_Error(" The MCIF file gives more symmetry operators than can be held: " + std::to_string(total));
        return false;
    }
    g.multiplicity = static_cast<int32_t>(total);
    Allocate_Operators(g, g.multiplicity);
    for (int32_t k = 1; k <= n; ++k) {
        const std::string row = Row(scan.op_rows, k);
        const std::string rest = Drop_First_Word(row);
        const std::string word = First_Word(rest);
        std::string xyz;
        int32_t t = 0;
        if (!Split_Time_Inversion(word, xyz, t)) return Time_Inversion_Error(row);
        SYM_OPER_TYPE& so = g.sym_op(k);
        MSYM_OPER_TYPE& mo = g.msym_op(k);
        mo.phas = static_cast<float>(t);
        g.symop_symbol(k) = xyz;
        Legacy_Read_Xsym(xyz, 1, so.rot, &so.tr, false);
        const std::string moment = First_Word(Drop_First_Word(rest));
        if (!moment.empty()) {
            g.msymop_symbol(k) = moment;
            Legacy_Read_Xsym(Unpacked_Moment(moment), 1, mo.rot, nullptr, false);
        } else {
            const int32_t d = Legacy_Triple_Product_I(vtlo::Col_View<const int32_t>(so.rot.e.data(), 3, 3));
            const int32_t s = static_cast<int32_t>(std::lround(mo.phas));
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) mo.rot(a, b) = d * s * so.rot(a, b);
            g.msymop_symbol(k) = Moment_Text(mo.rot);
        }
    }
    int32_t m = n;
    for (int32_t c = 2; c <= scan.cent_count; ++c) {
        const std::string row = Row(scan.cent_rows, c);
        std::string xyz;
        int32_t t = 0;
        if (!Split_Time_Inversion(First_Word(Drop_First_Word(row)), xyz, t)) return Time_Inversion_Error(row);
        Legacy_Rot rot{};
        Legacy_Tr tc{};
        Legacy_Read_Xsym(xyz, 1, rot, &tc, false);
        for (int32_t k = 1; k <= n; ++k) {
            ++m;
            const SYM_OPER_TYPE& so = g.sym_op(k);
            const MSYM_OPER_TYPE& mo = g.msym_op(k);
            SYM_OPER_TYPE& sm = g.sym_op(m);
            MSYM_OPER_TYPE& mm = g.msym_op(m);
            sm.rot = so.rot;
            sm.tr = Legacy_Reduce_Mod_Lattice(Legacy_Tr{tc[0] + so.tr[0], tc[1] + so.tr[1], tc[2] + so.tr[2]});
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) mm.rot(a, b) = t * mo.rot(a, b);
            mm.phas = static_cast<float>(t) * mo.phas;
            vtlo::Fixed_String op(256);
            Legacy_Op_String(sm.rot, sm.tr, op);
            g.symop_symbol(m) = vtlo::Trim_Right(op.View());
            g.msymop_symbol(m) = Moment_Text(mm.rot);
        }
    }
    return true;
}

void Irreps(const MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g) {
    const int32_t nr = scan.irrep_count;
    if (nr <= 0) {
        g.num_irreps = 0;
        return;
    }
    g.num_irreps = nr;
    g.irrep_id.Allocate(nr);
    g.irrep_dim.Allocate(nr, 0);
    g.small_irrep_dim.Allocate(nr, 0);
    g.irrep_modes_number.Allocate(nr, 0);
    g.irrep_direction.Allocate(nr);
    g.irrep_action.Allocate(nr);
    const auto& col = scan.irrep_columns;
    for (int32_t r = 1; r <= nr; ++r) {
        const std::vector<std::string> w = Text_Words(Row(scan.irrep_rows, r));
        auto word = [&](int32_t c) {
            return c >= 1 && static_cast<std::size_t>(c) <= w.size() ? w[static_cast<std::size_t>(c - 1)]
                                                                     : std::string();
        };
        auto number = [&](int32_t c) {
            int32_t v = 0;
            return Read_Int(word(c), v) ? v : 0;
        };
        g.irrep_id(r) = word(col[0]);
        if (vtlo::Trim_Right(g.irrep_id(r).View()) == "?") {
            g.num_irreps = 0;
            return;
        }
        if (col[1] > 0) g.irrep_dim(r) = number(col[1]);
        if (col[2] > 0) g.small_irrep_dim(r) = number(col[2]);
        if (col[5] > 0) g.irrep_modes_number(r) = number(col[5]);
        if (col[3] > 0) g.irrep_direction(r) = word(col[3]);
        if (col[4] > 0) g.irrep_action(r) = word(col[4]);
    }
}

// The components of a vector text: separated by a run of blanks that may
// hold one comma, or by a comma alone ("0 0 1/2", "0,0,1/2", "0, 0, 1/2");
// commas and blanks inside double quotes belong to the component.
std::vector<std::string> Vector_Components(std::string_view text) {
    const std::string s(vtlo::Trim_Both(text));
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < s.size();) {
        const char ch = s[i];
        if (!quoted && (ch == ' ' || ch == ',')) {
            int commas = 0;
            std::size_t j = i;
            for (; j < s.size() && (s[j] == ' ' || s[j] == ','); ++j) {
                if (s[j] == ',') {
                    if (commas == 1) break;  // a second comma opens an empty component
                    ++commas;
                }
            }
            out.emplace_back();
            i = j;
            continue;
        }
        if (ch == '"') quoted = !quoted;
        out.back() += ch;
        ++i;
    }
    return out;
}

void Propagation_Vectors(const MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g) {
    const int32_t nk = scan.kvec_count;
    if (nk <= 0) {
        g.num_kvec = 0;
        return;
    }
    g.num_kvec = nk;
    if (g.kvec.Rows() != 3 || g.kvec.Cols() != nk) g.kvec.Allocate(3, nk, 0.0f);
    if (g.kvec_label.Size() != nk) g.kvec_label.Allocate(nk);
    for (int32_t i = 1; i <= nk; ++i) {
        const std::string row = Row(scan.kvec_rows, i);
        g.kvec_label(i) = First_Word(row);
        std::string rest(vtlo::Trim_Right(Drop_First_Word(row)));
        if (scan.kxkykz_form)
            rest = rest.size() >= 2 ? std::string(vtlo::Trim_Left(rest.substr(1, rest.size() - 2))) : std::string();
        // Three components; missing ones read 0, further ones are not read.
        std::vector<std::string> c = Vector_Components(rest);
        c.resize(3);
        for (std::string& x : c)
            if (x.empty()) x = "0";
        const std::string text(vtlo::Trim_Right(Legacy_Pack_String(c[0] + "a," + c[1] + "b," + c[2] + "c")));
        float m[9] = {};
        Legacy_Get_Mat_From_Symb(text, vtlo::Col_View<float>(m, 3, 3), Axis_Letters{'a', 'b', 'c'});
        g.kvec(1, i) = m[0];
        g.kvec(2, i) = m[4];
        g.kvec(3, i) = m[8];
    }
}

}  // namespace

bool Mcif_Build_Group(const MCIF_SCAN_STATE& scan, std::string_view file_name, LEGACY_CELL_TYPE& cell,
                      MAGNETIC_SPACE_GROUP_TYPE& mag_group) {
    MAGNETIC_SPACE_GROUP_TYPE& g = mag_group;
    if (g.cell_given) {
        const auto& v = scan.cell_values;
        Legacy_Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell);
        cell.scell = {scan.cell_sus[0], scan.cell_sus[1], scan.cell_sus[2]};
        cell.sang = {scan.cell_sus[3], scan.cell_sus[4], scan.cell_sus[5]};
        if (Cell_Refused()) return false;
    }
    // The four-column form reads only its own family of rows: with only the
    // other family given it has no operator either.
    const bool none = scan.four_column_ops ? scan.op_count_a <= 0 : scan.op_count_a <= 0 && scan.op_count_b <= 0;
    if (none) {
        Set_Format_Error(" No symmetry operators have been provided in the MCIF file " +
                         std::string(vtlo::Trim_Right(file_name)));
        return false;
    }
    if (scan.four_column_ops ? !Four_Column_Operators(scan, g) : !Standard_Operators(scan, g)) return false;
    Complete_MagGroup_From_MCIF(g);
    if (io_formats_error) return false;
    Irreps(scan, g);
    Propagation_Vectors(scan, g);
    return true;
}

}  // namespace vtlo_legacy::io_formats_detail
