// One crystal phase of a Meridex control file: the number of phases from
// the header lines, the phase starts after the "Data for PHASE" comments,
// and within the phase its cell, group symbol, atom count and atom lines.
#include <algorithm>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Numbers;
using io_formats_detail::Set_Format_Error;

constexpr std::size_t Buffer_Len = 180;
constexpr std::string_view No_Phase = " No Phase information was found in this MDX file. Please, check it! ";

struct Mdx_Lines {
    const vtlo::Fixed_String_Array& lines;
    int32_t count;
    // The stored line i.
    std::string_view Stored(int32_t i) const { return lines(static_cast<std::size_t>(i)).View(); }
    // The line buffer: left-adjusted, cut or padded to 180 characters.
    std::string Buffer(int32_t i) const {
        std::string b = vtlo::Adjust_Left(Stored(i));
        b.resize(Buffer_Len, ' ');
        return b;
    }
    bool Data(int32_t i) const {
        const char c = Buffer(i)[0];
        return c != '!' && c != ' ';
    }
};

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The numbers GETNUM reads from a text (up to its first word that is not one).
Numbers Read_Numbers(std::string_view text) {
    Numbers num(text.size());
    GETNUM(text, num.values, num.integers, num.count);
    return num;
}

// The buffer cut before its first "#" when that stands after the first character.
std::string Before_Comment(std::string b) {
    const std::size_t h = b.find('#');
    if (h != std::string::npos && h > 0) b.resize(h);
    return b;
}

}  // namespace

void Read_MDX_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                    SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                    std::optional<std::string_view> car_type, std::optional<int32_t> phase) {
    Legacy_Reset_SpaceGroup(space_group);
    Legacy_Allocate_Atom_List(0, atom_list);
    const Mdx_Lines f{lines, std::clamp<int32_t>(line_count, 0, static_cast<int32_t>(lines.Size()))};
    const int32_t nl = f.count;
    if (nl < 1) {
        Set_Format_Error(No_Phase);
        return;
    }
    const int32_t p = phase.value_or(1);
    if (p < 1) {
        Set_Format_Error(" Phase number out of range: " + std::to_string(p));
        return;
    }

    // number of phases, by the layout
    bool multi = false;
    for (int32_t i = 1; i <= nl && !multi; ++i) multi = f.Data(i) && Has(f.Buffer(i), "NPATT ");
    int32_t nph = 0;
    if (multi) {
        for (int32_t i = 1; i < nl; ++i) {
            if (f.Buffer(i).rfind("!Nph", 0) != 0) continue;
            const Numbers n = Read_Numbers(f.Buffer(i + 1));
            if (n.count >= 2) {
                nph = n.integers[0];
                break;
            }
        }
    } else {
        for (int32_t i = 2; i <= nl; ++i) {
            if (!f.Data(i)) continue;
            const Numbers n = Read_Numbers(f.Buffer(i));
            if (n.count >= 4) {
                nph = n.integers[2];
                break;
            }
        }
    }
    if (nph < 1) {
        Set_Format_Error(No_Phase);
        return;
    }

    // every phase starts after a line of its own: more phases than lines
    // cannot all be found (and size no table)
    if (nph > nl) {
        Set_Format_Error(" Locating Phases failed in this MDX. Please, check it!");
        return;
    }
    // phase starts; a phase beyond those of the file is the last line alone
    std::vector<int32_t> start(static_cast<std::size_t>(nph) + 2, nl);
    start[1] = 1;
    int32_t k = 0;
    for (int32_t i = 1; i <= nl && k < nph; ++i) {
        if (!Has(f.Buffer(i), "Data for PHASE")) continue;
        int32_t j = i + 1;
        while (j <= nl && f.Buffer(j)[0] == '!') ++j;
        if (j > nl) break;
        start[static_cast<std::size_t>(++k)] = j;
        i = j;
    }
    if (k < nph) {
        Set_Format_Error(" Locating Phases failed in this MDX. Please, check it!");
        return;
    }
    const int32_t first = p <= nph ? start[static_cast<std::size_t>(p)] : nl;
    const int32_t last = p < nph ? start[static_cast<std::size_t>(p) + 1] : nl;

    // cell: the data line after the heading that names alpha and gamma
    for (int32_t i = first; i <= last; ++i) {
        const std::string_view s = f.Stored(i);
        if (!(Has(s, "alpha") && Has(s, "gamma"))) continue;
        int32_t j = i + 1;
        while (j <= last && !f.Data(j)) ++j;
        if (j <= last) {
            const Numbers n = Read_Numbers(Before_Comment(f.Buffer(j)));
            if (n.count != 6) {
                Set_Format_Error(" => Problems reading Cell Parameters on MDX file ");
                return;
            }
            Legacy_Set_Crystal_Cell({n.values[0], n.values[1], n.values[2]}, {n.values[3], n.values[4], n.values[5]},
                                    cell, car_type);
            if (io_formats_detail::Cell_Refused()) return;
        }
        break;
    }

    // space group: the text before "<--Space"
    for (int32_t i = first; i <= last; ++i) {
        if (!f.Data(i)) continue;
        const std::string_view s = f.Stored(i);
        const std::size_t at = s.find("<--Space");
        if (at == std::string_view::npos) continue;
        // the whole text: one longer than the constructor reads is refused there, not cut here
        const vtlo::Fixed_String symbol(std::max<std::size_t>(at, 1), vtlo::Adjust_Left(s.substr(0, at)));
        if (symbol.Blank()) {
            Set_Format_Error(" => Problems reading Space group on MDX file ");
            return;
        }
        Legacy_Set_SpaceGroup(symbol.View(), space_group);
        if (legacy_symm_error) {
            Set_Format_Error(legacy_symm_error_mess.Trimmed());
            return;
        }
        break;
    }

    // number of atoms: the first five characters of the data line after "!Nat"
    int32_t nat = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (f.Buffer(i).rfind("!Nat", 0) != 0) continue;
        int32_t j = i + 1;
        while (j <= last && !f.Data(j)) ++j;
        if (j <= last) {
            const Numbers n = Read_Numbers(f.Buffer(j).substr(0, 5));
            nat = n.count >= 1 ? n.integers[0] : 0;
        }
        break;
    }
    if (nat < 1) return;
    Legacy_Allocate_Atom_List(nat, atom_list);
    atom_list.num_atoms = nat;

    int32_t header = 0;
    for (int32_t i = first; i <= last && header == 0; ++i) {
        const std::string b = f.Buffer(i);
        if (Has(b, "!Atom") && Has(b, "Typ")) header = i;
    }
    if (header == 0 || header == last) return;

    bool skip = false;
    int32_t c = 0;
    for (int32_t i = header + 1; i <= last; ++i) {
        if (!f.Data(i)) continue;
        if (skip) {
            skip = false;
            continue;
        }
        vtlo::Fixed_String buffer(Buffer_Len, Before_Comment(f.Buffer(i)));
        ATOM_TYPE& a = atom_list.atoms(++c);
        vtlo::Fixed_String word(20);
        Legacy_Cut_Word(buffer, nullptr, &word);
        a.label = word.View();
        Legacy_Cut_Word(buffer, nullptr, &word);
        a.chem_symb = Legacy_Upper_Case(word.View().substr(0, 1)) + Legacy_Lower_Case(word.View().substr(1, 1));
        const Numbers n = Read_Numbers(buffer.View());
        skip = true;
        if (n.count < 5) {
            --c;
            continue;
        }
        for (std::size_t q = 0; q < 3; ++q) a.x[q] = n.values[q];
        a.mult = Legacy_Get_Multip_Pos(a.x, space_group);
        a.biso = n.values[3];
        a.occ = n.values[4];
        a.th_type = "isotr";
        a.u_type = "beta";
        if (n.count >= 8 && n.integers[7] == 2) {
            if (i + 2 > nl) {
                Set_Format_Error(" => Betas line missing for atom " + std::string(a.label.Trimmed()) +
                                 " on MDX file ");
                return;
            }
            a.th_type = "aniso";
            const Numbers b = Read_Numbers(f.Stored(i + 2));
            for (std::size_t q = 0; q < 6; ++q)
                a.u[q] = static_cast<int32_t>(q) < b.count ? b.values[q] : 0.0f;
        }
        if (c == nat) return;
    }
}

}  // namespace vtlo_legacy
