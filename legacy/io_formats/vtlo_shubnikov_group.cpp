// A magnetic space group from one entry of the magnetic database, named by
// its number or its BNS or OG symbol, in the database's setting or another.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// An integer read in free format: blanks skipped, an optional sign and
// digits ended by a blank, a comma or the end of the text.
bool Free_Integer(std::string_view text, int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t digits = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == digits) return false;
    // A number followed by anything but a blank or a comma is refused, so "12.5" is no integer and
    // Set_Shubnikov_Group goes on to compare it as a symbol.
    if (j < text.size() && text[j] != ' ' && text[j] != ',') return false;
    long long v = 0;
    for (std::size_t k = digits; k < j; ++k) {
        v = v * 10 + (text[k] - '0');
        // Tested after every digit, so v cannot overflow however long the text is. The test is on
        // the magnitude, so -2147483648 is refused too; on any failure value keeps what it held.
        if (v > 2147483647LL) return false;
    }
    value = static_cast<int32_t>(text[i] == '-' ? -v : v);
    return true;
}


// chars is a set of single characters, each dropped wherever it occurs in s, not a substring to
// look for.
std::string Without(std::string s, std::string_view chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

// The first blank-delimited word of s, empty when s is blank. rest starts at the blank that ended
// the word, so it can be passed straight back for the next word; it views the storage of s, which
// must outlive it.
std::string First_Word(std::string_view s, std::string_view* rest = nullptr) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = s.find(' ', i);
    if (j == std::string_view::npos) j = s.size();
    if (rest) *rest = s.substr(j);
    return std::string(s.substr(i, j - i));
}

// The integer before the first "." of a number text.
int32_t Leading_Number(std::string_view s) {
    int32_t v = 0;
    const std::size_t dot = s.find('.');
    return Free_Integer(s.substr(0, dot == std::string_view::npos ? s.size() : dot), v) ? v : 0;
}

// Derives the point group from the BNS symbol: the lattice part goes, glide letters become m and a
// screw axis loses its subscript. "P2_1/c'" gives "2/m'". For type 4 the lattice part is three
// characters and 1' is appended, so "P_b2_1/c" gives "2/m1'".
std::string Point_Group(const std::string& b, int32_t type) {
    const std::size_t n = vtlo::Len_Trim(b);
    const std::size_t skip = type == 4 ? 3 : 1;
    if (n <= skip) return type == 4 ? "1'" : "";
    std::string r = b.substr(skip);
    // Characters are read from b and written to r, so a replacement already made is never examined
    // again. Removed characters are blanked rather than erased to keep the two strings in step by
    // skip; the blanks go at the end.
    for (std::size_t p = skip; p < n; ++p) {  // 0-based position in b; acts at p - skip in r
        const char c = b[p];
        const std::size_t q = p - skip;
        if (std::string_view("abcdegn").find(c) != std::string_view::npos) {
            r[q] = 'm';
        } else if (c == '_') {
            r[q] = ' ';
            if (q + 1 < r.size()) r[q + 1] = ' ';
        }
    }
    if (type == 4) r = std::string(vtlo::Trim_Right(r)) + "1'";
    return Without(r, " ");
}

// f is the running number of the entry in the database, not the number of its space group. The
// upper bounds are tested in ascending order, so 98 is still monoclinic and 99 orthorhombic. The
// caller has already checked the range of f.
const char* Crystal_System(int32_t f) {
    if (f <= 7) return "Triclinic";
    if (f <= 98) return "Monoclinic";
    if (f <= 660) return "Orthorhombic";
    if (f <= 1230) return "Tetragonal";
    if (f <= 1338) return "Trigonal";
    if (f <= 1502) return "Hexagonal";
    return "Cubic";
}

// The two texts of an operator: from the "(xyz;uvw)" form, or the first
// two words of the magnetic CIF form.
void Op_Texts(const SYM_OPER_TYPE& s, const MSYM_OPER_TYPE& m, bool mcif, vtlo::Fixed_String& xyz,
              vtlo::Fixed_String* mxyz) {
    vtlo::Fixed_String text(256);
    Legacy_Magnetic_Op_String(s.rot, m.rot, s.tr, text, mcif ? std::optional<bool>(true) : std::nullopt);
    const std::string t(vtlo::Trim_Right(text.View()));
    if (mcif) {
        std::string_view rest;
        xyz = First_Word(t, &rest);
        if (mxyz) *mxyz = First_Word(rest);
        return;
    }
    // "(x,y,z;u,v,w)" has its semicolon at 6 and length 13: five characters from 1 give "x,y,z"
    // and 13 - 6 - 2 = 5 from 7 give "u,v,w", which leaves out both parentheses. Without a
    // semicolon the whole text goes to xyz.
    const std::size_t semi = t.find(';');
    if (semi == std::string::npos || t.size() < 2) {
        xyz = t;
        if (mxyz) *mxyz = "";
        return;
    }
    xyz = t.substr(1, semi - 1);
    if (mxyz) *mxyz = semi + 1 < t.size() ? t.substr(semi + 1, t.size() - semi - 2) : "";
}

// True when a equals sign times b, element by element.
bool Same(const Legacy_Rot& a, const Legacy_Rot& b, int32_t sign) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (a(i, j) != sign * b(i, j)) return false;
    return true;
}

// With sign 1 this tests for the identity, with sign -1 for the inversion.
bool Is_Identity(const Legacy_Rot& r, int32_t sign) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (r(i, j) != (i == j ? sign : 0)) return false;
    return true;
}

// Resets the group before reporting, so a caller never sees a half-filled one. It does not end the
// calling function, which has to return itself.
void Fail(std::string_view message, MAGNETIC_SPACE_GROUP_TYPE& g) {
    Legacy_Reset_Magnetic_SpaceGroup(g);
    io_formats_error = true;
    io_formats_message = message;
}

}  // namespace

// The group is built in the local w and handed to mag_group in the last step, directly or through
// the change of setting. Every earlier exit goes through Fail and leaves mag_group reset with the
// error flag set.
void Set_Shubnikov_Group(std::string_view shub_text, std::string_view setting_text,
                         MAGNETIC_SPACE_GROUP_TYPE& mag_group, std::optional<std::string_view> parent_text,
                         std::optional<bool> mcif_flag, std::optional<bool> keep_db,
                         std::optional<bool> to_standard) {
    (void)keep_db;  // the tables are kept in any case
    Legacy_Reset_Magnetic_SpaceGroup(mag_group);
    Clear_Format_Error();

    // The database is read once and kept.
    if (!(mag_db_allocated && Legacy_Magnetic_DB_Filled())) {
        Legacy_Magnetic_DB_Tables();
        Legacy_Read_Magnetic_DB();
        if (mag_db_error || !Legacy_Magnetic_DB_Filled()) {
            std::string msg(vtlo::Trim_Right(mag_db_error_message.View()));
            if (msg.empty()) msg = " The magnetic database could not be read";
            Fail(msg, mag_group);
            return;
        }
    }

    int32_t f = 0;
    if (Free_Integer(shub_text, f)) {
        // A text that reads as an integer is settled here: 0 or a negative number is an error and
        // is not tried as a symbol.
        if (f < 1 || f > Mag_DB_Groups) {
            Fail(" => The number of the Shubnikov group: " + vtlo::Fmt("(i4)", f) + " is illegal!", mag_group);
            return;
        }
    } else {
        // Trailing blanks are ignored on both sides, but case and leading blanks count. BNS and OG
        // symbols are tried together for each entry, so the lowest-numbered entry that matches
        // either one wins.
        const std::string want(vtlo::Trim_Right(shub_text));
        f = 0;
        for (int32_t g = 1; g <= Mag_DB_Groups && f == 0; ++g)
            if (vtlo::Trim_Right(bns_symbol(g).View()) == want || vtlo::Trim_Right(og_symbol(g).View()) == want) f = g;
        if (f == 0) {
            Fail(" => The BNS symbol: " + want + " is illegal! ", mag_group);
            return;
        }
    }
    const std::string setting(vtlo::Trim_Right(setting_text));
    // The identity setting is recognised by this exact spelling; any other non-empty text goes
    // through Setting_Change_MagGroup.
    const bool change = !setting.empty() && setting != "a,b,c;0,0,0";

    // The lattice and general position of the entry, checked before use.
    const int32_t nvec = bns_lattice_count(f);
    const int32_t v = wyckoff_orbit_size(1, f);
    const int32_t m = wyckoff_multiplicity(1, f);
    const int32_t nlat = nvec - 2;
    // The copies made for the centring translations are stored up to index v * nlat in arrays of
    // size m, so a smaller m would write past their end. nvec of at least 3 makes nlat at least 1.
    if (nvec < 3 || v < 1 || v > Mag_DB_Max_Positions || m < v * nlat) {
        Fail(" => Inconsistent database entry: " + std::to_string(f), mag_group);
        return;
    }

    MAGNETIC_SPACE_GROUP_TYPE w;
    const int32_t type = mag_type(f);
    const std::string bns = bns_symbol(f).Str();
    const std::string og = og_symbol(f).Str();
    w.shubnikov_number = f;
    w.bns_number = bns_number(f).View();
    w.og_number = og_number(f).View();
    w.bns_symbol = bns;
    w.og_symbol = og;
    w.magnetic_type = type;
    w.magnetic_point_group = Point_Group(bns, type);
    w.standard_setting = true;
    w.mxmymz_notation = mcif_flag.value_or(false);
    w.cell_given = true;
    w.moment_constraints = false;
    w.trn_from_parent = "";
    w.trn_to_standard = "a,b,c;0,0,0";
    w.trn_from_standard = "a,b,c;0,0,0";

    if (parent_text) {
        std::string_view rest;
        // A named copy, since rest and after are views into it. The text is a symbol, an optional
        // number and a transformation: "Pnma 62 a,b,c;0,0,0" sets all three, while without the 62
        // the second word is taken as the transformation and the number is 0.
        const std::string text(parent_text->substr(0, std::min<std::size_t>(parent_text->size(), 256)));
        w.parent_symbol = First_Word(text, &rest);
        std::string_view after;
        const std::string word = First_Word(rest, &after);
        int32_t pn = 0;
        if (Free_Integer(word, pn)) {
            w.parent_number = pn;
            w.trn_from_parent = First_Word(after);
        } else {
            w.parent_number = 0;
            w.trn_from_parent = word;
        }
    } else if (type != 4) {
        w.parent_number = Leading_Number(w.bns_number.View());
        std::string p = bns.substr(0, std::min<std::size_t>(bns.size(), 20));
        // A grey group's symbol ends in 1', so "Pnma1'" becomes "Pnma". Trailing blanks must go
        // first, or the cut would remove them instead.
        if (type == 2) {
            p.resize(vtlo::Len_Trim(p));
            p = p.substr(0, p.size() >= 2 ? p.size() - 2 : 0);
        }
        w.parent_symbol = Without(p, "' ");
    } else {
        w.parent_number = Leading_Number(w.og_number.View());
        std::string p = og.substr(0, std::min<std::size_t>(og.size(), 20));
        // The lattice subscript of an OG symbol takes two characters, or three when it begins with
        // 2: "P_amma" and "P_2cmma" both give "Pmma".
        const bool three = p.size() > 2 && p[2] == '2';
        for (std::size_t i = 1; i <= (three ? 3u : 2u) && i < p.size(); ++i) p[i] = ' ';
        w.parent_symbol = Without(p, "' ");
    }
    w.crystal_system = Crystal_System(f);
    w.lattice_type = bns.substr(0, type == 4 ? 3 : 1);
    w.lattice_symbol = w.lattice_type.View();

    w.num_lattice = nlat;
    w.lattice_trans.Allocate(3, std::max(nlat, 0));
    // Vectors 1 to 3 of the entry are skipped and vector 4 goes to column 2, so six vectors give
    // nlat = 4 and fill columns 2 to 4. Column 1 stands for the null translation, and the loop
    // that applies the centring starts at 2.
    for (int32_t k = 4; k <= nvec; ++k) {
        const float d = static_cast<float>(bns_lattice_denom(k, f));
        for (int i = 1; i <= 3; ++i)
            w.lattice_trans(i, k - 2) = d != 0.0f ? static_cast<float>(bns_lattice_vector(i, k, f)) / d : 0.0f;
    }

    w.multiplicity = m;
    w.sym_op.Allocate(m);
    w.msym_op.Allocate(m);
    w.symop_symbol.Allocate(m);
    w.msymop_symbol.Allocate(m);
    int32_t nanti = 0;
    for (int32_t i = 1; i <= v; ++i) {
        SYM_OPER_TYPE& s = w.sym_op(i);
        MSYM_OPER_TYPE& mo = w.msym_op(i);
        const float d = static_cast<float>(bns_wyckoff_denom(i, 1, f));
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c) {
                s.rot(r, c) = bns_wyckoff_matrix(r, c, i, 1, f);
                mo.rot(r, c) = bns_wyckoff_moment(r, c, i, 1, f);
            }
            s.tr[static_cast<std::size_t>(r - 1)] =
                d != 0.0f ? static_cast<float>(bns_wyckoff_offset(r, i, 1, f)) / d : 0.0f;
        }
        // Moments are axial vectors, so without time reversal the moment matrix is the rotation
        // times its determinant. For the inversion det is -1 and the expected moment matrix is +1;
        // a different matrix gives phas -1.
        const int32_t det = Legacy_Triple_Product_I(vtlo::Col_View<const int32_t>(s.rot.e.data(), 3, 3));
        // A grey group lists each spatial operator once, with a null moment
        // matrix; its primed partner is implied by the type, so the listed
        // operator itself carries no time reversal.
        mo.phas = (type == 2 || Same(mo.rot, s.rot, det > 0 ? 1 : -1)) ? 1.0f : -1.0f;
        Op_Texts(s, mo, w.mxmymz_notation, w.symop_symbol(i), &w.msymop_symbol(i));
        if (type != 2 && Is_Identity(s.rot, 1) && mo.phas < 0.0f) ++nanti;
    }
    if (nlat >= 2) {
        // Each primed pure translation recurs once per lattice translation, so one of them with
        // nlat = 2 makes two.
        nanti *= nlat;
        for (int32_t l = 2; l <= nlat; ++l)
            for (int32_t i = 1; i <= v; ++i) {
                // Operators lie in blocks of v, one block per lattice translation: with v = 8,
                // operator 3 of block 2 is at 11. Block 1 holds the listed operators that the
                // others are computed from.
                const int32_t k = (l - 1) * v + i;
                w.sym_op(k).rot = w.sym_op(i).rot;
                Legacy_Tr t{};
                for (int c = 0; c < 3; ++c) t[static_cast<std::size_t>(c)] = w.sym_op(i).tr[static_cast<std::size_t>(c)] + w.lattice_trans(c + 1, l);
                w.sym_op(k).tr = Legacy_Reduce_Mod_Lattice(t);
                w.msym_op(k) = w.msym_op(i);
                // A lattice translation leaves the moment part unchanged, so its text is copied
                // and just the spatial text is made anew.
                w.msymop_symbol(k) = w.msymop_symbol(i).View();
                Op_Texts(w.sym_op(k), w.msym_op(k), false, w.symop_symbol(k), nullptr);
            }
    }
    w.num_anti_lattice = nanti;
    w.anti_lattice_trans.Allocate(3, std::max(nanti, 0));
    if (type != 2) {
        int32_t col = 0;
        for (int32_t i = 1; i <= m && col < nanti; ++i)
            if (Is_Identity(w.sym_op(i).rot, 1) && w.msym_op(i).phas < 0.0f) {
                ++col;
                for (int c = 1; c <= 3; ++c) w.anti_lattice_trans(c, col) = w.sym_op(i).tr[static_cast<std::size_t>(c - 1)];
            }
    }

    // centred is 1 without an inversion, 0 with one off the origin and 2 with one at the origin.
    // An inversion combined with time reversal does not count. The search goes on after an
    // off-origin inversion, because a later one may lie at the origin.
    w.centred = 1;
    w.centre_coord = {0.0f, 0.0f, 0.0f};
    w.num_ops = v;
    int32_t noted = 0;
    for (int32_t i = 1; i <= v; ++i) {
        if (!Is_Identity(w.sym_op(i).rot, -1) || w.msym_op(i).phas <= 0.0f) continue;
        noted = i;
        w.centred = 0;
        const Legacy_Tr& t = w.sym_op(i).tr;
        if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) < 0.001f) {
            w.centred = 2;
            break;
        }
    }
    w.centre_text = "Non-Centrosymmetric";
    if (w.centred == 0) {
        w.centre_text = "Centrosymmetric, -1 not @the origin ";
        // An inversion with translation t maps x to t - x and so fixes t/2: (1/2,1/2,0) puts the
        // centre at (1/4,1/4,0).
        for (int c = 0; c < 3; ++c)
            w.centre_coord[static_cast<std::size_t>(c)] = 0.5f * w.sym_op(noted).tr[static_cast<std::size_t>(c)];
    } else if (w.centred == 2) {
        w.centre_text = "Centrosymmetric, -1@the origin ";
        // With -1 at the origin the other half of the operators follows from it, so 8 listed
        // operators count as 4. An inversion off the origin leaves num_ops at v.
        w.num_ops = v / 2;
    }

    // to_standard has an effect in this branch alone; when the setting is unchanged it is ignored.
    if (change) Setting_Change_MagGroup(setting_text, w, mag_group, to_standard);
    else mag_group = w;
}

}  // namespace vtlo_legacy
