// Listings of one magnetic group of the database: the report for a reader
// (standard or a non-standard setting), the compact form and the
// unformatted records.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using Mat3f = vtlo::Col_Mat3<float>;

// What a position is made of: coordinate and moment matrices and the
// constant part.
struct Position {
    Legacy_Rot r{};
    Legacy_Rot m{};
    Legacy_Tr t{};
};

// A zero denominator gives 0 and avoids the division. Both integers are converted before dividing,
// so 1 over 2 gives 0.5 and not 0.
float Frac(int32_t num, int32_t den) { return den == 0 ? 0.0f : static_cast<float>(num) / static_cast<float>(den); }


// Aw: the text in w columns, right-justified, or its first w characters.
std::string A(std::string_view text, std::size_t w) {
    // Text that is too long loses its right end, so a column never pushes the following ones out
    // of place: with w = 25, text of 30 characters keeps its first 25.
    if (text.size() >= w) return std::string(text.substr(0, w));
    return std::string(w - text.size(), ' ') + std::string(text);
}

// Builds a format such as "(i3)" from the width, so 7 in width 3 comes out as two blanks and the
// digit.
std::string I(int32_t v, int w) { return vtlo::Fmt("(i" + std::to_string(w) + ")", v); }

// Text of operator j of group g in the OG or the BNS setting. The three translation numerators
// share one denominator per operator and become fractions before the symbol is formed; time
// reversal goes in as a separate argument. All three kinds of listing use this text.
std::string Op_Text(int32_t j, int32_t g, bool og) {
    vtlo::Fixed_String text(30);
    const Legacy_Tr t = og ? Legacy_Tr{Frac(og_op_translation(1, j, g), og_op_denom(j, g)),
                                       Frac(og_op_translation(2, j, g), og_op_denom(j, g)),
                                       Frac(og_op_translation(3, j, g), og_op_denom(j, g))}
                           : Legacy_Tr{Frac(bns_op_translation(1, j, g), bns_op_denom(j, g)),
                                       Frac(bns_op_translation(2, j, g), bns_op_denom(j, g)),
                                       Frac(bns_op_translation(3, j, g), bns_op_denom(j, g))};
    Legacy_Magnetic_Seitz_Symbol(og ? og_op_point(j, g) : bns_op_point(j, g),
                                 og ? og_op_time_reversal(j, g) : bns_op_time_reversal(j, g), t, text);
    return text.Str();
}

Legacy_Tr Lattice_Vector(int32_t j, int32_t g, bool og) {
    Legacy_Tr v{};
    // Database indices count from 1 while the elements of a Legacy_Tr count from 0, hence the k -
    // 1.
    for (int k = 1; k <= 3; ++k)
        v[static_cast<std::size_t>(k - 1)] = og ? Frac(og_lattice_vector(k, j, g), og_lattice_denom(j, g))
                                                : Frac(bns_lattice_vector(k, j, g), bns_lattice_denom(j, g));
    return v;
}

std::string Translation_Text(const Legacy_Tr& v) {
    vtlo::Fixed_String text(30);
    Legacy_Translation_String(v, text);
    return text.Str();
}

// Position p of site s, read from the tables of the setting chosen by og. Matrix elements are
// integers and are copied as they are; the offsets are numerators over one denominator per
// position. Note the argument order: position first, then site, then group.
Position Stored_Position(int32_t p, int32_t s, int32_t g, bool og) {
    Position x;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) {
            x.r(r, c) = og ? og_wyckoff_matrix(r, c, p, s, g) : bns_wyckoff_matrix(r, c, p, s, g);
            x.m(r, c) = og ? og_wyckoff_moment(r, c, p, s, g) : bns_wyckoff_moment(r, c, p, s, g);
        }
    const int32_t den = og ? og_wyckoff_denom(p, s, g) : bns_wyckoff_denom(p, s, g);
    for (int k = 1; k <= 3; ++k)
        x.t[static_cast<std::size_t>(k - 1)] = Frac(og ? og_wyckoff_offset(k, p, s, g) : bns_wyckoff_offset(k, p, s, g), den);
    return x;
}

// Position as text from a buffer of 35 characters, the same width that Sites uses for its columns.
std::string Position_Text(const Position& x) {
    vtlo::Fixed_String text(35);
    Legacy_Magnetic_Op_String(x.r, x.m, x.t, text);
    return text.Str();
}

// Text of the transformation between the OG and BNS settings, from an integer matrix and an origin
// held over one denominator. The result is trimmed, so its length differs from group to group.
// Callers ask for it only for groups of type 4.
std::string Og_Bns_Text(int32_t g) {
    Legacy_Rot m{};
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r) m(r, c) = og_bns_matrix(r, c, g);
    const Legacy_Tr o{Frac(og_bns_origin(1, g), og_bns_denom(g)), Frac(og_bns_origin(2, g), og_bns_denom(g)),
                      Frac(og_bns_origin(3, g), og_bns_denom(g))};
    vtlo::Fixed_String text(30);
    Legacy_Basis_Change_String(m, o, text);
    return std::string(text.Trimmed());
}

// "BNS:" number, a blank and the symbol, in 34 characters; the number whole
// (12 characters) or trimmed.
std::string Symbol_Line(bool og, int32_t g, bool whole_number) {
    const vtlo::Fixed_String number = og ? og_number(g) : bns_number(g);
    // The OG label starts with a blank so that both labels take 4 characters. With the whole
    // number of 12 characters and one blank, the symbol then starts in column 18 for either
    // setting, and 17 columns remain for it.
    std::string s = og ? " OG:" : "BNS:";
    s += whole_number ? number.View() : number.Trimmed();
    s += ' ';
    s += (og ? og_symbol(g) : bns_symbol(g)).Trimmed();
    return vtlo::Fixed_Text(s, 34);
}

// Output of one listing: complete lines, or entries that leave the line open
// for the next output on the unit.
struct Out {
    int32_t unit;
    void Line(std::string_view s) const { vtlo::Write_Line(unit, s); }
    void Open(std::string_view s) const { vtlo::Write_Prompt(unit, s); }
};

// Guard that each of the three public routines calls before it touches the tables. It resets the
// shared error state first, so an error left by an earlier call does not survive a successful one.
// On false, the reason is in mag_db_error_message and the caller returns without writing.
bool Ready(int32_t num) {
    mag_db_error = false;
    mag_db_error_message.Clear();
    if (!mag_db_allocated || !Legacy_Magnetic_DB_Filled()) {
        mag_db_error = true;
        mag_db_error_message = " The magnetic database has not been read";
        return false;
    }
    // Group numbers count from 1, and Mag_DB_Groups itself is still valid.
    if (num < 1 || num > Mag_DB_Groups) {
        mag_db_error = true;
        mag_db_error_message = " Magnetic group number out of range: " + std::to_string(num);
        return false;
    }
    return true;
}

// Title between two dashed rules, with an empty line before and after. The leading Line("") also
// ends an entry line that is still open.
void Heading(const Out& o, std::size_t dashes, std::string_view title) {
    const std::string dash = "   " + std::string(dashes, '-') + " ";
    o.Line("");
    o.Line(dash);
    o.Line(title);
    o.Line(dash);
    o.Line("");
}

// Operators in rows of four. Each entry leaves its line open and every fourth one closes it; six
// operators give a full row, then two entries.
void Operators(const Out& o, int32_t g, bool og) {
    const int32_t n = op_count(g);
    for (int32_t k = 1; k <= n; ++k) {
        o.Open("   #" + I(k, 3) + ": " + A(Op_Text(k, g, og), 25));
        if (k % 4 == 0) o.Line("  ");
    }
    // Ends the last row. When the count is a multiple of four the row is already closed, and this
    // gives a blank line instead.
    o.Line("  ");
}

// With a unit given by the caller, each vector has a line of its own, followed by its three
// components as decimals. Without one, the vectors go four to a row as text only, and an
// incomplete last row stays open for the next output to close.
void Lattice(const Out& o, int32_t g, bool og, bool lun_given) {
    const int32_t n = og ? og_lattice_count(g) : bns_lattice_count(g);
    for (int32_t k = 1; k <= n; ++k) {
        const Legacy_Tr v = Lattice_Vector(k, g, og);
        const std::string entry = "   #" + I(k, 3) + ": " + A(Translation_Text(v), 20);
        if (lun_given) {
            o.Line(entry + vtlo::Fmt("(4x,3f8.4)", v[0], v[1], v[2]));
        } else {
            o.Open(entry);
            if (k % 4 == 0) o.Line("  ");
        }
    }
}

// The sites with their positions, each made by make (the stored position,
// or one transformed to another setting).
template <class Make>
void Sites(const Out& o, int32_t g, bool og, bool lun_given, Make make) {
    for (int32_t s = 1; s <= wyckoff_count(g); ++s) {
        // Besides separating the sites, this closes a row left open by the positions of the
        // previous site or by the lattice vectors.
        o.Line("  ");
        o.Line("   Wyckoff site #" + I(s, 3) + ": " + I(wyckoff_orbit_size(s, g), 4) + I(wyckoff_multiplicity(s, g), 4) +
               wyckoff_letter(s, g).Str());
        for (int32_t p = 1; p <= wyckoff_orbit_size(s, g); ++p) {
            const std::string text = Position_Text(make(p, s));
            const std::string head = "   #" + I(p, 3) + ": ";
            if (lun_given) {
                // On a given unit each position has its own line; OG text is padded or cut to 35
                // columns, BNS text only loses its trailing blanks.
                o.Line(head + (og ? A(text, 35) : std::string(vtlo::Trim_Right(text))));
            } else {
                o.Open(head + A(text, 35));
                // Three positions to a row, since 35 columns each leave no room for a fourth on a
                // usual listing line. With eight positions the rows close after 3 and 6, and the
                // last two wait for the next line.
                if (p % 3 == 0) o.Line("  ");
            }
        }
    }
}

// Setting whose Wyckoff sites are to be listed. The description counts only for type 4; other
// groups always give "BNS". The result is fitted to 3 characters, so callers compare with "OG "
// including its blank. A type 4 description that matches neither name selects no sites at all.
std::string Chosen(int32_t g, std::optional<std::string_view> description) {
    if (mag_type(g) == 4 && description) return vtlo::Fixed_Text(*description, 3);
    return "BNS";
}

void Header(const Out& o, int32_t num) {
    o.Line(" ");
    o.Line("");
    o.Line(" Group Ordering Number (BNS): " + I(num, 4));
    o.Line("         Magnetic Group type: " + I(mag_type(num), 4));
    o.Line("      Magnetic Group Symbols: " + Symbol_Line(false, num, true) + Symbol_Line(true, num, true));
}

// Nearest integer, with halves away from zero: 0.99999 gives 1 where a plain cast would give 0,
// and -0.5 gives -1.
int32_t Nint(float v) { return static_cast<int32_t>(std::lround(v)); }

// a b c, each element the sum of three single-precision products.
Mat3f Mul(const Mat3f& a, const Mat3f& b) {
    Mat3f c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0;
            for (int k = 1; k <= 3; ++k) s += a(i, k) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

Mat3f Real(const Legacy_Rot& r) {
    Mat3f m;
    // Copies the nine elements in storage order, which Round repeats in the other direction; both
    // rely on the two matrix types laying out their elements alike.
    for (std::size_t i = 0; i < 9; ++i) m.e[i] = static_cast<float>(r.e[i]);
    return m;
}

// Brings a product computed in single precision back to integers, removing the small errors left
// by the inverse.
Legacy_Rot Round(const Mat3f& m) {
    Legacy_Rot r;
    for (std::size_t i = 0; i < 9; ++i) r.e[i] = Nint(m.e[i]);
    return r;
}

// Matrix times column vector, the matrix on the left.
Legacy_Tr Mul(const Mat3f& a, const Legacy_Tr& v) {
    Legacy_Tr w{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0;
        for (int k = 1; k <= 3; ++k) s += a(i, k) * v[static_cast<std::size_t>(k - 1)];
        w[static_cast<std::size_t>(i - 1)] = s;
    }
    return w;
}

// Report in the stored settings. Operators and lattice translations are printed for BNS and, for
// type 4, also for OG; the description decides only which of the two gets its Wyckoff sites
// listed.
void Standard(const Out& o, int32_t num, bool lun_given, std::optional<std::string_view> description) {
    const int32_t type = mag_type(num);
    const bool t4 = type == 4;
    const std::string chosen = Chosen(num, description);
    const bool is_bns = chosen == "BNS", is_og = chosen == "OG ";
    Header(o, num);
    if (t4) o.Line("       OG-BNS transformation: " + Og_Bns_Text(num));
    if (t4) Heading(o, 35, "   Belov-Neronova-Smirnova Description ");
    else Heading(o, 25, "   Common BNS-OG Description ");
    o.Line((t4 ? "   Number of BNS operators: " : "   Number of operators: ") + I(op_count(num), 3));
    Operators(o, num, false);
    o.Line((t4 ? "  Number of BNS lattice translations: " : "  Number of lattice translations: ") +
           I(bns_lattice_count(num), 3));
    Lattice(o, num, false, lun_given);
    auto stored_bns = [&](int32_t p, int32_t s) { return Stored_Position(p, s, num, false); };
    auto stored_og = [&](int32_t p, int32_t s) { return Stored_Position(p, s, num, true); };
    if (is_bns) {
        o.Line("  ");
        o.Line((t4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ") + I(wyckoff_count(num), 3));
        Sites(o, num, false, lun_given, stored_bns);
    }
    // For the other types one common description serves both settings, so the report ends here.
    if (!t4) return;
    // Closes a row that the BNS lattice vectors or positions may have left open.
    o.Line("  ");
    Heading(o, 31, "   Opechowski-Guccione Description ");
    o.Line("   Number of OG operators: " + I(op_count(num), 3));
    Operators(o, num, true);
    o.Line("  Number of OG lattice translations: " + I(og_lattice_count(num), 3));
    Lattice(o, num, true, lun_given);
    if (is_og) {
        o.Line("  ");
        o.Line("  Number of OG Wyckoff positions: " + I(wyckoff_count(num), 3));
        Sites(o, num, true, lun_given, stored_og);
    }
    o.Line("  ");
}

void Non_Standard(const Out& o, int32_t num, bool lun_given, const Mat3f& p, const Legacy_Tr& origin, bool direct,
                  std::optional<std::string_view> description) {
    // The rounded copy is used only for the text of the setting; the transformation below works
    // with p itself.
    const Legacy_Rot p_round = Round(p);
    Mat3f q;
    int32_t ifail = 0;
    Legacy_Invert_3x3(p.view(), q.view(), ifail);
    // A matrix without an inverse ends the report before the header, so only this message appears,
    // on unit 6 whatever unit was asked for.
    if (ifail != 0) {
        vtlo::Write_Line(6, " => Inversion Matrix Failed in: write_magnetic_data!");
        return;
    }
    const int32_t type = mag_type(num);
    const bool t4 = type == 4;
    const std::string chosen = Chosen(num, description);
    const bool is_bns = chosen == "BNS", is_og = chosen == "OG ";
    Header(o, num);
    vtlo::Fixed_String setting(30);
    if (direct) {
        Legacy_Basis_Change_String(p_round, origin, setting, true);
    } else {
        Legacy_Basis_Change_String(Round(q), Legacy_Tr{-origin[0], -origin[1], -origin[2]}, setting, true);
    }
    const std::string setting_line =
        "   The operators are transformed from the standard setting to: " + std::string(setting.Trimmed());

    // Takes one stored position to the new setting. Coordinate and moment matrices undergo the
    // same change of basis: q R p when the given matrix is direct, p R q when it is the inverse
    // one. The rotation part must be finished first, because the constant part is computed from
    // it.
    auto transform = [&](const Position& x, bool reduce) {
        Position y;
        const Mat3f a = direct ? Mul(Mul(q, Real(x.r)), p) : Mul(Mul(p, Real(x.r)), q);
        y.r = Round(a);
        const Mat3f b = direct ? Mul(Mul(q, Real(x.m)), p) : Mul(Mul(p, Real(x.m)), q);
        y.m = Round(b);
        Mat3f i_r;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) i_r(i, j) = (i == j ? 1.0f : 0.0f) - static_cast<float>(y.r(i, j));
        const Legacy_Tr io = Mul(i_r, origin);
        Legacy_Tr u{};
        for (std::size_t k = 0; k < 3; ++k) u[k] = direct ? x.t[k] - io[k] : x.t[k] + io[k];
        y.t = Mul(direct ? q : p, u);
        // Done for BNS positions only; the OG call passes false and prints the constant part as
        // computed.
        if (reduce) y.t = Legacy_Reduce_Mod_Lattice(y.t);
        return y;
    };
    // Only the sites of the chosen setting are listed here, without operators or lattice
    // translations.
    if (is_bns) {
        Heading(o, 59, t4 ? "   Belov-Neronova-Smirnova Description in non-standard setting "
                          : "   Common BNS/OG Description in non-standard setting ");
        o.Line(setting_line);
        o.Line("  ");
        o.Line((t4 ? "  Number of BNS Wyckoff positions: " : "  Number of Wyckoff positions: ") + I(wyckoff_count(num), 3));
        Sites(o, num, false, lun_given,
              [&](int32_t pp, int32_t s) { return transform(Stored_Position(pp, s, num, false), true); });
    }
    if (!t4) return;
    if (is_og) {
        Heading(o, 57, "   Opechowski-Guccione Description in a non-standard setting ");
        o.Line(setting_line);
        o.Line("  ");
        o.Line("  Number of OG Wyckoff positions: " + I(wyckoff_count(num), 3));
        Sites(o, num, true, lun_given,
              [&](int32_t pp, int32_t s) { return transform(Stored_Position(pp, s, num, true), false); });
    }
    o.Line("  ");
}

// The items of the short listings, in their order; each writes through sink.
struct Record_Sink {
    int32_t unit;
    bool stream = false;
    bool failed = false;
    // Writes one item as a record. After the first failure later calls do nothing, so the caller
    // can run through the whole listing and test failed once at the end.
    void Put(const void* data, std::size_t bytes) {
        if (failed) return;
        vtlo::Unit_Status st = stream ? vtlo::Write_Bytes(unit, data, bytes) : vtlo::Write_Record(unit, data, bytes);
        // The unit does not accept records: switch to plain bytes and write the same item again,
        // so that none is lost. The switch lasts for the life of the sink, and later items go
        // straight to bytes.
        if (!stream && st.iostat == vtlo::Unit_Err_Wrong_Form) {
            stream = true;
            st = vtlo::Write_Bytes(unit, data, bytes);
        }
        if (!st.ok()) failed = true;
    }
    void Int(int32_t v) {
        unsigned char b[4];
        // Going through unsigned keeps the shifts well defined for negative values. The lowest
        // byte comes first on any machine: 258 is written as 2, 1, 0, 0.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>((u >> (8 * k)) & 0xff);
        Put(b, 4);
    }
    void Text(std::string_view s) { Put(s.data(), s.size()); }
};

}  // namespace

void write_magnetic_data(int32_t num, const int32_t* lun, const vtlo::Col_Mat3<float>* setting_matrix,
                         const Legacy_Tr* setting_origin, const bool* direct,
                         std::optional<std::string_view> description) {
    if (!Ready(num)) return;
    // Without a unit the report goes to unit 6. Whether lun was given also selects the layout, so
    // passing a pointer to 6 is not the same as passing null: it gives one entry per line.
    const Out o{lun ? *lun : 6};
    // Both matrix and origin are needed for a non-standard setting; with just one of them the
    // standard report is written. A missing direct flag counts as true.
    if (setting_matrix && setting_origin) {
        Non_Standard(o, num, lun != nullptr, *setting_matrix, *setting_origin, direct ? *direct : true, description);
    } else {
        Standard(o, num, lun != nullptr, description);
    }
}

// One item per line without trailing blanks or padding, each list preceded by its count. It takes
// no description: groups of type 4 get the OG to BNS transformation and both blocks, BNS first,
// while other groups get the BNS block alone.
void Legacy_Write_Magnetic_Data_Compact(int32_t num, int32_t lun) {
    if (!Ready(num)) return;
    const Out o{lun};
    const int32_t type = mag_type(num);
    o.Line("Group Number:" + I(num, 5) + " " + std::string(vtlo::Trim_Right(Symbol_Line(false, num, false))) + " " +
           std::string(vtlo::Trim_Right(Symbol_Line(true, num, false))));
    o.Line("Group Type:" + I(type, 5));
    if (type == 4) o.Line(Og_Bns_Text(num));
    auto block = [&](bool og) {
        const char* tag_ops = og ? "# Operators (OG) :" : "# Operators:";
        const char* tag_lat = og ? "# Lattice vectors (OG):" : "# Lattice vectors:";
        const char* tag_sites = og ? "# Wyckoff sites (OG):" : "# Wyckoff sites:";
        o.Line(tag_ops + I(op_count(num), 4));
        for (int32_t k = 1; k <= op_count(num); ++k) o.Line(vtlo::Trim_Right(Op_Text(k, num, og)));
        const int32_t nl = og ? og_lattice_count(num) : bns_lattice_count(num);
        o.Line(tag_lat + I(nl, 4));
        for (int32_t k = 1; k <= nl; ++k) o.Line(vtlo::Trim_Right(Translation_Text(Lattice_Vector(k, num, og))));
        o.Line(tag_sites + I(wyckoff_count(num), 4));
        for (int32_t s = 1; s <= wyckoff_count(num); ++s) {
            o.Line("Wyckoff site #" + I(s, 3) + ": " + I(wyckoff_orbit_size(s, num), 4) +
                   I(wyckoff_multiplicity(s, num), 4) + wyckoff_letter(s, num).Str());
            for (int32_t p = 1; p <= wyckoff_orbit_size(s, num); ++p)
                o.Line(vtlo::Trim_Right(Position_Text(Stored_Position(p, s, num, og))));
        }
    };
    block(false);
    if (type == 4) block(true);
}

// Same items and order as the compact form, but as records: group number and type, symbols, the
// transformation for type 4, then the blocks. Each count precedes its items, so a reader knows how
// many to expect. The type must be known before reading on, as it decides whether the
// transformation and the OG block are present.
void Legacy_Write_Magnetic_Data_Binary(int32_t num, int32_t lun) {
    if (!Ready(num)) return;
    Record_Sink r{lun};
    const int32_t type = mag_type(num);
    r.Int(num);
    r.Int(type);
    r.Text(Symbol_Line(false, num, true));
    r.Text(Symbol_Line(true, num, true));
    if (type == 4) r.Text(Og_Bns_Text(num));
    auto block = [&](bool og) {
        r.Int(op_count(num));
        for (int32_t k = 1; k <= op_count(num); ++k) r.Text(Op_Text(k, num, og));
        const int32_t nl = og ? og_lattice_count(num) : bns_lattice_count(num);
        r.Int(nl);
        for (int32_t k = 1; k <= nl; ++k) r.Text(Translation_Text(Lattice_Vector(k, num, og)));
        r.Int(wyckoff_count(num));
        for (int32_t s = 1; s <= wyckoff_count(num); ++s) {
            // One record of 9 bytes per site: orbit size in bytes 0 to 3, multiplicity in 4 to 7,
            // letter in byte 8. The integers use the byte order of Record_Sink::Int, but are
            // packed here because separate calls would make three records.
            std::string site(9, ' ');
            const int32_t v[2] = {wyckoff_orbit_size(s, num), wyckoff_multiplicity(s, num)};
            for (int i = 0; i < 2; ++i)
                for (int k = 0; k < 4; ++k)
                    site[static_cast<std::size_t>(4 * i + k)] =
                        static_cast<char>((static_cast<uint32_t>(v[i]) >> (8 * k)) & 0xff);
            site[8] = wyckoff_letter(s, num)(1);
            r.Text(site);
            for (int32_t p = 1; p <= wyckoff_orbit_size(s, num); ++p)
                r.Text(Position_Text(Stored_Position(p, s, num, og)));
        }
    };
    block(false);
    if (type == 4) block(true);
    // A failed write is reported only now, through the same error state that Ready cleared at the
    // start; items written before the failure stay on the unit.
    if (r.failed) {
        mag_db_error = true;
        mag_db_error_message = " Error writing the magnetic group records on unit " + std::to_string(lun);
    }
}

}  // namespace vtlo_legacy
