// Crystal structures from SHELX instruction files: the instructions CELL,
// ZERR, LATT, SYMM, SFAC and FVAR, then the atom lines with their coded
// coordinates, occupancies and riding displacement values.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Cell_Refused;
using io_formats_detail::Eight_Pi2;
using io_formats_detail::Numbers;
using io_formats_detail::One_Number;
using io_formats_detail::Range_End;
using io_formats_detail::Set_Format_Error;

// Turns the lines of a SHELX file into a cell, a space group and an atom list.
// Read_Shelx_Structure reads the header instructions one after another with a shared line position
// that only moves forward, then hands the rest to Read_Shelx_Atom_Lines. That method collects the
// atoms first and resolves their coded values in a second pass, because a riding value needs an
// earlier atom. Multiplicities and the change to betas come last, as they need the finished group
// and cell. A refused cell or group ends the reading early with an empty atom list.
constexpr std::size_t Atom_Line_Len = 80;  // SHELX lines; longer ones continue with "="
// More room than the 9 words an atom line can have, so that a line of 10 words is counted as 10
// and refused.
constexpr std::size_t Line_Words = 15;
constexpr std::size_t Word_Len = 30;

// Instructions this module reads or writes: never atom lines.
constexpr std::array<std::string_view, 16> Instructions = {"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC",
                                                           "UNIT", "FVAR", "L.S.", "WGHT", "FMAP", "PATT",
                                                           "TREF", "HKLF", "END",  "REM"};


}  // namespace

void Read_Shelx_Atom_Lines(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                           int32_t fvar_count, const std::vector<float>& free_variables,
                           const vtlo::Fixed_String_Array& species, const LEGACY_CELL_TYPE& cell,
                           ATOM_LIST_TYPE& atom_list) {
    Legacy_Allocate_Atom_List(0, atom_list);
    const int32_t last = Range_End(lines, last_line);
    std::vector<ATOM_TYPE> work;
    for (int32_t i = std::max(first_line, 1); i <= last; ++i) {
        const std::string_view full = lines(static_cast<std::size_t>(i)).View();
        const std::string_view line = full.substr(0, std::min(full.size(), Atom_Line_Len));
        if (vtlo::Is_Blank(line)) continue;
        vtlo::Fixed_String_Array w(Line_Words, Word_Len);
        int32_t count = 0;
        Legacy_Get_Words(line, w, count);
        // Five words are label, species and x, y, z; a sixth is the occupancy and a seventh U.
        // Nine words are an anisotropic atom: U11, U22 and the "=" that announces the continuation
        // line.
        if (count < 5 || count > 9) continue;
        auto word = [&](int32_t k) { return std::string(w(static_cast<std::size_t>(k)).Trimmed()); };
        // Needed because an instruction can look like an atom: "UNIT 40 36 4 8" has five words,
        // four of them numbers, and would become an atom labelled UNIT.
        if (std::find(Instructions.begin(), Instructions.end(), Legacy_Upper_Case(word(1))) != Instructions.end())
            continue;
        // The last word that must be a number. With 9 words it is the eighth, since the ninth is
        // the "="; with 8 words the eighth is not looked at.
        const int32_t numeric_to = count == 5 ? 5 : count == 6 ? 6 : count == 9 ? 8 : 7;
        // Indexed by word number, so v[3] to v[5] are the coordinates, v[6] the occupancy and
        // v[7], v[8] the displacement values; v[0] and v[1] stay unused.
        std::array<float, 16> v{};
        int32_t sp = 0;
        bool ok = true;
        for (int32_t k = 2; k <= numeric_to && ok; ++k)
            ok = One_Number(word(k), v[static_cast<std::size_t>(k)], k == 2 ? &sp : nullptr);
        if (!ok) continue;
        std::array<float, 4> c{};
        // The continuation line is read ahead without moving i. The loop meets it again as a line
        // of its own, where its four words are too few for an atom.
        if (count == 9) {
            if (i + 1 > last) continue;  // no continuation line in the range: no atom
            Numbers num(lines(static_cast<std::size_t>(i + 1)).Length());
            GETNUM(lines(static_cast<std::size_t>(i + 1)).View(), num.values, num.integers, num.count);
            if (num.count != 4) continue;
            std::copy_n(num.values.begin(), 4, c.begin());
        }
        ATOM_TYPE& a = work.emplace_back();
        a.label = count == 5 ? word(1).substr(0, 4) : word(1);
        for (std::size_t k = 0; k < 3; ++k) a.x[k] = v[3 + k];
        if (count >= 6) a.occ = v[6];
        if (count == 7 || count == 8) {
            a.u_equiv = v[7];
            a.th_type = "isotr";
        }
        if (count == 9) {
            // SHELX continues with U33, U23, U13, U12, while a.u is ordered 11, 22, 33, 12, 13,
            // 23; hence the reversed c[3], c[2], c[1].
            a.u = {v[7], v[8], c[0], c[3], c[2], c[1]};
            a.th_type = "aniso";
        }
        // a species number outside the SFAC names leaves the symbol blank
        if (sp >= 1 && static_cast<std::size_t>(sp) <= species.Size()) {
            // The two added blanks keep substr(1, 1) valid for one-letter names: "C" becomes "C "
            // and "CL" becomes "Cl". The hydrogen test below relies on this two-character form.
            const std::string s = std::string(species(static_cast<std::size_t>(sp)).View()) + "  ";
            a.chem_symb = Legacy_Upper_Case(s.substr(0, 1)) + Legacy_Lower_Case(s.substr(1, 1));
        } else {
            a.chem_symb.Clear();
        }
        a.u_type = "u_ij";
    }

    const int32_t n = static_cast<int32_t>(work.size());
    if (n > 0) {
        Legacy_Allocate_Atom_List(n, atom_list);
        atom_list.num_atoms = n;
    }
    const float* fv = free_variables.data();
    // Bounded by the count and by the vector's size, so that fv[m - 1] below stays inside the
    // vector.
    const auto m_max = std::min<int32_t>(fvar_count, static_cast<int32_t>(free_variables.size()));
    int32_t heavy = 0;  // the nearest atom so far that is no hydrogen
    for (int32_t j = 1; j <= n; ++j) {
        ATOM_TYPE& a = work[static_cast<std::size_t>(j - 1)];
        // Adding 10 marks a coordinate as fixed in SHELX: 10.25 stands for 0.25.
        for (float& x : a.x)
            if (x >= 10.0f) x -= 10.0f;
        // 10 and up to 20 a fixed value (10 itself SHELX's fixed 0)
        const float v = a.occ, av = std::fabs(v);
        // Examples with free variable 2 equal to 0.3: 11.0 gives 1.0; 21.0 gives m = 2, p = 1 and
        // 0.3; -21.0 gives 1 - 0.3 = 0.7. A code whose variable number is below 2 or above m_max
        // leaves the occupancy as read.
        if (av >= 10.0f) {
            if (v >= 10.0f && v < 20.0f) {
                a.occ = v - 10.0f;
            } else {
                // the free variable's number, tested as a real before it
                // becomes an integer (an occupancy of 1e12 has none)
                const float q = std::floor(av / 10.0f);
                const auto m = q >= 2.0f && q <= static_cast<float>(m_max) ? static_cast<int32_t>(q) : 0;
                if (m >= 2 && av > 10.0f * static_cast<float>(m)) {
                    const float p = av - 10.0f * static_cast<float>(m);
                    const float f = fv[m - 1];
                    a.occ = v > 0 ? p * f : p * (1.0f - f);
                }
            }
        }
        if (a.th_type.Trimmed() == "aniso") {
            a.u_equiv = Legacy_U_Equiv(cell, a.u);
            a.biso = Eight_Pi2 * a.u_equiv;
        } else if (a.u_equiv < 0.0f) {
            const float w = -a.u_equiv;
            if (w >= 0.5f && w <= 5.0f && heavy >= 1) {
                a.u_equiv = w * work[static_cast<std::size_t>(heavy - 1)].u_equiv;
                a.biso = Eight_Pi2 * a.u_equiv;
            }
        }
        // Set only after the atom's own value is resolved, so an atom never rides on itself.
        if (a.chem_symb.View() != "H ") heavy = j;
        atom_list.atoms(j) = a;
    }
}

void Read_Shelx_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                          SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                          std::optional<std::string_view> car_type) {
    Legacy_Reset_SpaceGroup(space_group);
    Legacy_Allocate_Atom_List(0, atom_list);
    const int32_t last = Range_End(lines, line_count);
    // Each reader starts at this line and moves it to what it found, so the calls below must
    // follow the order of the instructions in the file.
    int32_t at = 1;

    Job_Cell_Parameters values{}, su{};
    Shelx_Get_Cell(lines, at, last, values, &su);
    Legacy_Set_Crystal_Cell({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                            car_type.value_or("A"), Legacy_Cell_Vec3{su[0], su[1], su[2]},
                            Legacy_Cell_Vec3{su[3], su[4], su[5]});
    if (Cell_Refused()) return;

    int32_t latt = 1;
    Shelx_Get_Lattice(lines, at, last, latt);
    int32_t n_oper = 0;
    vtlo::Fixed_String_Array ops(0, 60);
    Shelx_Get_Symmetry(lines, at, last, n_oper, ops);
    auto add = [&](std::string_view text) {
        ++n_oper;
        io_formats_detail::Grown_Element(ops, static_cast<std::size_t>(n_oper)) = text;
    };
    // A positive LATT means a centre of symmetry at the origin. LATT 1 adds the inversion alone,
    // LATT -7 the C centring alone.
    if (latt >= 1) add("-X,-Y,-Z");
    // The centring translations by SHELX number: 2 is I, 3 R in the obverse setting, 4 F, 5 A, 6 B
    // and 7 C. They join the SYMM operators as further generators.
    switch (std::abs(latt)) {
        case 2: add("X+1/2,Y+1/2,Z+1/2"); break;
        case 3: add("X+2/3,Y+1/3,Z+1/3"); add("X+1/3,Y+2/3,Z+2/3"); break;
        case 4: add("X,Y+1/2,Z+1/2"); add("X+1/2,Y,Z+1/2"); add("X+1/2,Y+1/2,Z"); break;
        case 5: add("X,Y+1/2,Z+1/2"); break;
        case 6: add("X+1/2,Y,Z+1/2"); break;
        case 7: add("X+1/2,Y+1/2,Z"); break;
        default: break;
    }
    io_formats_detail::Group_From_Texts(ops, n_oper, space_group, "gen");
    if (legacy_symm_error) {
        // The symmetry error is copied into this module's own error state, which is the one
        // checked after the atoms are read.
        Set_Format_Error(legacy_symm_error_mess.Trimmed());
        return;
    }

    int32_t n_species = 0;
    vtlo::Fixed_String_Array species(0, 2);
    Shelx_Get_Content(lines, at, last, n_species, species);
    // The array is cut to the names read, because the atom reader takes species.Size() as the
    // highest valid species number.
    species.Resize(static_cast<std::size_t>(std::max(n_species, 0)));
    int32_t n_fvar = 1;
    std::vector<float> fvar;
    Shelx_Get_Free_Variables(lines, at, last, n_fvar, fvar);

    // Reading starts on the last instruction found, which does no harm since instruction lines are
    // skipped there.
    Read_Shelx_Atom_Lines(lines, at, last, n_fvar, fvar, species, cell, atom_list);
    if (io_formats_error) return;
    for (int32_t i = 1; i <= atom_list.num_atoms; ++i) {
        ATOM_TYPE& a = atom_list.atoms(i);
        a.mult = Legacy_Get_Multip_Pos(a.x, space_group);
        if (a.th_type.Trimmed() == "isotr") {
            a.biso = Eight_Pi2 * a.u_equiv;
        } else if (a.th_type.Trimmed() == "aniso") {
            // U_eq must be taken before the next step, which replaces the U values in a.u by
            // betas; u_type changes along with them.
            a.u_equiv = Legacy_U_Equiv(cell, a.u);
            a.biso = Eight_Pi2 * a.u_equiv;
            a.u = Legacy_Convert_U_Betas(a.u, cell);
            a.u_type = "beta";
        }
    }
}

}  // namespace vtlo_legacy
