// Listings of space groups, their special positions and magnetic space
// groups on text units. Two-column pages hold items of 50 columns (an item
// wider than that is cut at the field's end).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// The width goes into a Fortran-style edit descriptor built at run time, so I(v, 3) formats v with
// "(i3)".
std::string I(int32_t v, int w) { return vtlo::Fmt("(i" + std::to_string(w) + ")", v); }

// The line continued at column col (1-based): padded with blanks up to it,
// or cut there when it reaches beyond.
void Tab(std::string& line, std::size_t col) {
    // The length becomes col - 1, so the next text appended starts exactly at col: Tab(line, 15)
    // leaves 14 characters. col must be at least 1, since col - 1 is unsigned and would wrap at 0.
    if (line.size() < col - 1) line.resize(col - 1, ' ');
    else line.resize(col - 1);
}

// What follows an operator text starts at column col, or one blank after a
// text that reaches it: the text is never overwritten.
void Tab_After(std::string& line, std::size_t col) {
    // A line that already holds col - 1 characters or more gets a single blank. With col 50, a
    // text of 48 characters is padded to 49 and the next part starts in column 50, while one of 49
    // characters gets its blank and the next part starts in column 51.
    if (line.size() < col - 1) line.resize(col - 1, ' ');
    else line += ' ';
}

std::string Vector_Text(float a, float b, float c) {
    // The three components are gathered into one array because the formatter takes a view over
    // contiguous values. The text is built in a buffer of 40 characters and returned without its
    // padding.
    const float v[3] = {a, b, c};
    vtlo::Fixed_String s(40);
    Legacy_Vector_String(vtlo::Vec_View<const float>(v, 3), s);
    return std::string(s.Trimmed());
}

// Items placed two to a line, odd ones in columns 1-50, even ones in 51-100.
class Two_Column_Page {
public:
    // lines: lines held before the page is full (0: no limit).
    explicit Two_Column_Page(int32_t lines) : limit_(lines) { lines_.emplace_back(100, ' '); }
    // False once the page is full and the item was not placed.
    bool Place(int32_t k, std::string_view item) {
        // k is the 1-based number of the item and only its parity picks the half of the line, so
        // callers must place items in the order 1, 2, 3 and so on. A skipped or repeated number
        // would leave a half blank or overwrite one.
        if (full_) return false;
        std::string& line = lines_.back();
        const std::size_t at = (k % 2 == 1) ? 0 : 50;
        // The whole half is written, with blanks after a short item, so the line keeps its 100
        // columns and the other half is untouched.
        for (std::size_t i = 0; i < 50; ++i) line[at + i] = i < item.size() ? item[i] : ' ';
        // An even item completes its line. The page is declared full only here, so the item that
        // fills it is still placed and reported as such; the next call is the first to return
        // false.
        if (k % 2 == 0) {
            if (limit_ > 0 && static_cast<int32_t>(lines_.size()) >= limit_) {
                full_ = true;
                return true;
            }
            // The next line is opened at once, before there is an item for it. After an even
            // number of items the page therefore ends with a blank line: two items give two lines,
            // the second one blank. The reference held in line must not be used past this point,
            // as the vector may move its strings.
            lines_.emplace_back(100, ' ');
        }
        return true;
    }
    bool Full() const { return full_; }
    // The vector is handed out for change: Write_Page rewrites its last line in place. A reference
    // to the vector stays valid while Place adds lines, but one to a single string may not.
    std::vector<std::string>& Lines() { return lines_; }

private:
    // Never empty, because the constructor puts in the first blank line; Place relies on this when
    // it takes the last one.
    std::vector<std::string> lines_;
    int32_t limit_;
    bool full_ = false;
};

// Serves both as the closing message and as the mark by which Write_Page recognises the line that
// carries it.
constexpr std::string_view exhausted = "   <= Maximum number of lines exhausted!";

// The page of 192 lines: after item 382 its last line says so and no more
// items are placed.
void Write_Page(int32_t unit, const std::vector<std::string>& items, bool whole) {
    // The page itself has no limit here; the loop below does the cutting. An empty item list still
    // yields the one blank line the page starts with.
    Two_Column_Page page(0);
    std::vector<std::string>& lines = page.Lines();
    for (std::size_t k = 1; k <= items.size(); ++k) {
        page.Place(static_cast<int32_t>(k), items[k - 1]);
        // After an even item k the page holds k / 2 + 1 lines, the last of them blank, so 192
        // lines are reached at k = 382 (191 filled lines and the blank one). The message goes into
        // that blank line, which is why no item is overwritten.
        if (k % 2 == 0 && lines.size() == 192) {
            lines.back() = std::string(vtlo::Trim_Right(lines.back())) + std::string(exhausted);
            break;
        }
    }
    // whole keeps the lines at their full 100 columns; otherwise trailing blanks are removed. The
    // line with the message is trimmed in both cases.
    for (const std::string& l : lines)
        vtlo::Write_Line(unit, whole && l.find(exhausted) == std::string::npos ? l : std::string(vtlo::Trim_Right(l)));
}

// The symbol is derived from the matrix and translation parsed out of the text, not from the text
// itself. It is returned with whatever padding the buffer has, so callers trim it.
std::string Symbol_Of_Text(std::string_view op_text) {
    Legacy_Rot r{};
    Legacy_Tr t{};
    Legacy_Read_Xsym(op_text, 1, r, &t);
    vtlo::Fixed_String symbol(100);
    Legacy_Symmetry_Element_Symbol(r, t, symbol);
    return std::string(symbol.View());
}

}  // namespace

// Orbits are listed from the last to the first, and the letter comes from the place in the list,
// not from the record. With three orbits and no sort, the order is orbit 3 as c, orbit 2 as b,
// orbit 1 as a. A count of 0 or less writes nothing, not even the heading.
void Legacy_Write_Wyckoff(const WYCKOFF_TYPE& wyckoff, std::string_view symbol, std::optional<int32_t> unit_arg,
                          std::optional<bool> sort) {
    int32_t n = wyckoff.num_orbit;
    if (n <= 0) return;
    // The limited count bounds the indices into the orbits, the order and the letters alike; there
    // are 26 letters, so the maximum must not exceed that.
    if (n > Legacy_Max_Orbits) n = Legacy_Max_Orbits;
    const int32_t unit = unit_arg.value_or(vtlo::Unit_Stdout);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    // The order holds 1-based orbit numbers, hence the index - 1 when the record is read below.
    // Without sort it stays as filled here.
    for (int32_t k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k + 1;
    if (sort.value_or(false)) {
        std::vector<int32_t> sizes(static_cast<std::size_t>(n));
        for (int32_t k = 0; k < n; ++k) sizes[static_cast<std::size_t>(k)] = wyckoff.orbit[static_cast<std::size_t>(k)].norb;
        SORT(vtlo::Vec_View<const int32_t>(sizes), n, vtlo::Vec_View<int32_t>(order));
    }
    vtlo::Write_Line(unit, "");
    vtlo::Write_Line(unit, " => Special Wyckoff Positions for " + std::string(vtlo::Trim_Right(symbol)));
    vtlo::Write_Line(unit, "     Multp     Site        Representative Coordinates (centring translations excluded)");
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t index = order[static_cast<std::size_t>(n - j)];
        const ORBIT_TYPE& orb = wyckoff.orbit[static_cast<std::size_t>(index - 1)];
        const char letter = letters[static_cast<std::size_t>(n - j)];
        int32_t p = orb.norb;
        if (p > Legacy_Max_Orbit_Positions) p = Legacy_Max_Orbit_Positions;
        // Numbers outside the array of positions give a blank field of 40 columns, so the last row
        // of an orbit can ask for them freely.
        auto entry = [&](int32_t e) {
            return e >= 1 && e <= Legacy_Max_Orbit_Positions ? std::string(orb.str_orbit(static_cast<std::size_t>(e)).View())
                                                             : std::string(40, ' ');
        };
        // Three positions go on a row: p = 4 gives two rows, i = 1 for positions 1 to 3 and i = 2
        // for 4 to 6. With p = 0 no row is written and only the separating line follows. The
        // multiplicity and the letter stand on the first row alone.
        for (int32_t i = 1; 3 * (i - 1) < p; ++i) {
            std::string line = "    ";
            if (i == 1) line += I(orb.multp, 3);
            Tab(line, 15);
            if (i == 1) line += std::string(1, letter) + std::string(11, ' ');
            Tab(line, 30);
            line += entry(3 * i - 2);
            // Tab also cuts here: the first and second texts each keep 20 columns (30 to 49 and 50
            // to 69), which removes the padding of the fixed-length strings. The third, from
            // column 70, is not cut.
            Tab(line, 50);
            line += entry(3 * i - 1);
            Tab(line, 70);
            line += entry(3 * i);
            vtlo::Write_Line(unit, line);
        }
        vtlo::Write_Line(unit, " ");
    }
}

void Legacy_Write_SpaceGroup(const SPACE_GROUP_TYPE& g, std::optional<int32_t> unit_arg, std::optional<bool> full) {
    const int32_t unit = unit_arg.value_or(vtlo::Unit_Stdout);
    // The presence of full selects the long listing, whatever its value; full given as false still
    // lists all operators.
    const bool all = full.has_value();
    auto line = [&](std::string_view s) { vtlo::Write_Line(unit, s); };
    line("");
    line("");
    line("        Information on Space Group: ");
    line("        --------------------------- ");
    line("");
    line(" =>   Number of Space group: " + I(g.numspg, 3));
    line(" =>  Hermann-Mauguin Symbol: " + std::string(g.spg_symb.Trimmed()));
    line(" =>             Hall Symbol: " + std::string(g.hall.Trimmed()));
    // A text of fewer than two characters counts as absent and its line is left out; the same
    // holds for the setting choice below.
    if (g.generalized_hall.Trimmed_Length() >= 2)
        line(" => Generalized Hall Symbol: " + std::string(g.generalized_hall.Trimmed()));
    if (g.info.Trimmed_Length() >= 2) line(" =>    Table Setting Choice: " + std::string(g.info.Trimmed()));
    line(" =>            Setting Type: " + std::string(g.setting.Trimmed()));
    line(" =>          Crystal System: " + std::string(g.crystalsys.Trimmed()));
    line(" =>              Laue Class: " + std::string(g.laue.Trimmed()));
    line(" =>             Point Group: " + std::string(g.pg.Trimmed()));
    line(" =>         Bravais Lattice: " + std::string(g.spg_lat.Trimmed()));
    line(" =>          Lattice Symbol: " + std::string(g.lattice_symbol.Trimmed()));
    line(" =>  Reduced Number of S.O.: " + I(g.numops, 3));
    line(" =>    General multiplicity: " + I(g.multip, 3));
    line(" =>          Centrosymmetry: " + std::string(g.centre.Trimmed()));
    line(" =>  Generators (exc. -1&L): " + I(g.num_gen, 3));
    const char axes[3] = {'x', 'y', 'z'};
    for (int i = 1; i <= 3; ++i) {
        // The rows for y and z start with 29 blanks, the width of the label, so that the limits
        // line up under those of x.
        const std::string label = i == 1 ? " =>         Asymmetric unit: " : std::string(29, ' ');
        line(label + vtlo::Fmt("(f6.3)", g.asym_unit(i, 1)) + " <= " + axes[i - 1] + " <= " +
             vtlo::Fmt("(f6.3)", g.asym_unit(i, 2)));
    }
    // 0 means centric with the centre off the origin, the one case in which the position of the
    // centre needs stating.
    if (g.centred == 0)
        line(" =>               Centre at: " + Vector_Text(g.centre_coord[0], g.centre_coord[1], g.centre_coord[2]));

    const bool z = vtlo::Trim_Right(g.spg_lat.View()) == "Z";
    // An array not yet allocated counts as having no columns, which keeps the loop below from
    // reading it whatever num_lat says.
    const int32_t ncols = g.lat_tr.Allocated() ? g.lat_tr.Cols() : 0;
    if (z || all) {
        if (z) line(" => Non-conventional Centring vectors:" + I(g.num_lat, 3));
        else line(" => Centring vectors:" + I(g.num_lat - 1, 3));
        std::vector<std::string> items;
        // Column 1 is passed over and vector k is read from column k + 1: num_lat = 4 lists
        // columns 2, 3 and 4 as vectors 1 to 3.
        for (int32_t k = 1; k <= g.num_lat - 1 && k + 1 <= ncols; ++k)
            items.push_back(" => Latt(" + I(k, 2) + "): " +
                            Vector_Text(g.lat_tr(1, k + 1), g.lat_tr(2, k + 1), g.lat_tr(3, k + 1)));
        Write_Page(unit, items, true);
    }
    const int32_t nops = g.symb_op.Allocated() ? g.symb_op.Size() : 0;
    if (all) {
        line("");
        line(" => List of all Symmetry Operators and Symmetry Symbols");
        line("");
        // The loop ends at the smaller of the multiplicity and the number of texts held, so a
        // partly filled record gives a shorter list.
        for (int32_t k = 1; k <= g.multip && k <= nops; ++k) {
            std::string l = " => SYMM(" + I(k, 3) + "): " + std::string(g.symb_op(k).Trimmed());
            // The text before this is 15 columns plus the operator, so operators of up to 33
            // characters have their symbol in column 50; longer ones push it to the right.
            Tab_After(l, 50);
            l += "Symbol: " + std::string(vtlo::Trim_Right(Symbol_Of_Text(g.symb_op(k).View())));
            line(l);
        }
        // The unit is passed on so that the positions follow in the same output; sort is not
        // given, so the stored order applies.
        if (g.wyckoff.num_orbit != 0) Legacy_Write_Wyckoff(g.wyckoff, g.spg_symb.View(), unit);
    } else {
        line("");
        line(" => List of S.O. without inversion and lattice centring translations");
        std::vector<std::string> items;
        // The prefix takes 15 of the 50 columns of an item, which leaves 35 for the operator text
        // before the page cuts it.
        for (int32_t k = 1; k <= g.numops && k <= nops; ++k)
            items.push_back(" => SYMM(" + I(k, 3) + "): " + std::string(g.symb_op(k).Trimmed()));
        Write_Page(unit, items, false);
    }
}

void Legacy_Write_Magnetic_SpaceGroup(const MAGNETIC_SPACE_GROUP_TYPE& g, std::optional<int32_t> unit_arg,
                                      std::optional<bool> full) {
    const int32_t unit = unit_arg.value_or(vtlo::Unit_Stdout);
    auto line = [&](std::string_view s) { vtlo::Write_Line(unit, s); };
    line("");
    line("");
    line("        Information on Magnetic Space Group: ");
    line("        ------------------------------------ ");
    line("");
    line(" =>              Shubnikov Number: " + I(g.shubnikov_number, 4));
    line(" =>                    BNS Number: " + std::string(g.bns_number.Trimmed()));
    line(" =>                     OG Number: " + std::string(g.og_number.Trimmed()));
    line(" =>                    BNS Symbol: " + std::string(g.bns_symbol.Trimmed()));
    line(" =>                     OG Symbol: " + std::string(g.og_symbol.Trimmed()));
    line(" =>        Type of Magnetic group: " + I(g.magnetic_type, 3));
    line(" =>           Parent group number: " + I(g.parent_number, 3));
    line(" =>           Parent group Symbol: " + std::string(g.parent_symbol.Trimmed()));
    line(" =>   Magnetic point group Symbol: " + std::string(g.magnetic_point_group.Trimmed()));
    line(" =>    Transformation   to parent: " + std::string(g.trn_to_parent.Trimmed()));
    line(" =>    Transformation from parent: " + std::string(g.trn_from_parent.Trimmed()));
    line(" =>    Transformation to standard: " + std::string(g.trn_to_standard.Trimmed()));
    line(" =>  Transformation from standard: " + std::string(g.trn_from_standard.Trimmed()));
    line(" =>                Crystal system: " + g.crystal_system.Str());
    line(" =>                  Lattice type: " + g.lattice_type.Str());
    line(" =>           Lattice type Symbol: " + g.lattice_symbol.Str());
    // Held at 0 so that a record with no lattice vectors at all does not show -1.
    line(" =>    Number of centring vectors: " + I(g.num_lattice - 1 > 0 ? g.num_lattice - 1 : 0, 3));
    line(" =>   Number of anti-translations: " + I(g.num_anti_lattice, 3));
    line(" => Number of reduced set of S.O.: " + I(g.num_ops, 3));
    line(" =>         General Multiplicitiy: " + I(g.multiplicity, 3));
    line(" =>                       Centred: " + I(g.centred, 3));
    if (g.centred == 0)
        line(" =>                     Centre at: " + Vector_Text(g.centre_coord[0], g.centre_coord[1], g.centre_coord[2]));
    line(" =>                Centrosymmetry: " + g.centre_text.Str());
    line(" =>        Generators (exc. -1&L): " + I(g.num_gen, 3));
    // This adds a remark only; the counts and the lists of operators are not changed by it.
    if (g.magnetic_type == 2) {
        line("");
        line(" =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with TimeReversal = +1");
    }
    // Pages of 24 lines that grow as needed: nothing is dropped.
    auto page = [&](const std::vector<std::string>& items) {
        Two_Column_Page p(0);
        for (std::size_t k = 1; k <= items.size(); ++k) p.Place(static_cast<int32_t>(k), items[k - 1]);
        for (const std::string& l : p.Lines()) line(l);
    };
    if (g.num_lattice > 1) {
        line(" => Centring vectors:" + I(g.num_lattice - 1, 3));
        std::vector<std::string> items;
        const int32_t ncols = g.lattice_trans.Allocated() ? g.lattice_trans.Cols() : 0;
        // As for ordinary groups, column 1 is passed over and k + 1 must exist in the array.
        for (int32_t k = 1; k <= g.num_lattice - 1 && k + 1 <= ncols; ++k)
            items.push_back(" => Latt(" + I(k, 2) + "): " +
                            Vector_Text(g.lattice_trans(1, k + 1), g.lattice_trans(2, k + 1), g.lattice_trans(3, k + 1)));
        page(items);
    }
    if (g.num_anti_lattice > 0) {
        line("");
        line(" => Anti-Centring vectors:" + I(g.num_anti_lattice, 3));
        std::vector<std::string> items;
        const int32_t ncols = g.anti_lattice_trans.Allocated() ? g.anti_lattice_trans.Cols() : 0;
        // Anti-translations are read from column 1 on, k and not k + 1, because num_anti_lattice
        // counts all the columns to be listed.
        for (int32_t k = 1; k <= g.num_anti_lattice && k <= ncols; ++k)
            items.push_back(" => aLatt(" + I(k, 2) + "): " +
                            Vector_Text(g.anti_lattice_trans(1, k), g.anti_lattice_trans(2, k), g.anti_lattice_trans(3, k)));
        page(items);
    }
    // Here the value of full decides, not its presence. The heading compares the counts instead,
    // so a group whose reduced set is already the whole group is announced as the full list even
    // without full.
    const int32_t c = full.value_or(false) ? g.multiplicity : g.num_ops;
    line("");
    line(c == g.multiplicity ? " => List of all Symmetry Operators and Symmetry Symbols"
                             : " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
    if (c < 1) return;
    line("");
    // The loop reads the text, the operator and its magnetic part under the same k, so it may only
    // run as far as the shortest of the three arrays; one that is not allocated gives an empty
    // list.
    const int32_t held = std::min({g.symop_symbol.Allocated() ? g.symop_symbol.Size() : 0,
                                   g.sym_op.Allocated() ? g.sym_op.Size() : 0,
                                   g.msym_op.Allocated() ? g.msym_op.Size() : 0});
    for (int32_t k = 1; k <= c && k <= held; ++k) {
        std::string symbol = Symbol_Of_Text(g.symop_symbol(k).View());
        // A negative phase is shown by a prime on the first word of the symbol: "2 (0,0,1/2)
        // 0,0,z" becomes "2' (0,0,1/2) 0,0,z". Leading blanks must go first, or the search would
        // stop at column 1 and put the prime before the symbol.
        if (g.msym_op(k).phas < 0.0f) {
            symbol = std::string(vtlo::Trim_Left(symbol));
            const std::size_t blank = symbol.find(' ');
            if (blank == std::string::npos) symbol += "'";
            else symbol = symbol.substr(0, blank) + "' " + symbol.substr(blank + 1);
        }
        // (the whole text: a position part of 40 characters and a moment
        // part in mx, my, mz need more than 80)
        vtlo::Fixed_String op(132);
        // The printed operator is rebuilt from the matrices and the translation, whereas its
        // symbol above comes from the stored text; the two agree only while the record keeps them
        // in step.
        Legacy_Magnetic_Op_String(g.sym_op(k).rot, g.msym_op(k).rot, g.sym_op(k).tr, op, true);
        std::string l = " => SYMM(" + I(k, 3) + "): " + std::string(op.Trimmed());
        // Column 60 instead of 50 leaves room for the moment part: operators of up to 43
        // characters keep their symbols aligned, and longer ones are followed by one blank.
        Tab_After(l, 60);
        l += "Symbol: " + std::string(vtlo::Trim_Right(symbol));
        line(l);
    }
}

}  // namespace vtlo_legacy
