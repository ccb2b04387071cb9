// Magnetic CIF reader: the atoms and their moments.
//
// The atom-site rows give the atoms (label, species, coordinates, U or B,
// occupancy and its s.u. scaled by the site multiplicity over the group's
// operator count, Wyckoff letter); the moment rows their moment components, the
// constraint rows a constraint matrix applied to them, the atom-type rows
// their scattering-factor symbols; last each symbol is looked up in the
// magnetic form-factor table. Labels are compared whole, as the rows give
// them. A moment given without its modulus leaves the marker 99.0 in
// `moment`, as do a constraint and a magnetic atom type.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/element_tables/vtlo_element_tables.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy::io_formats_detail {

namespace {

constexpr float Moment_Marker = 99.0f;

// The words of a row, 1-based; a word beyond those read (or column 0) is
// empty.
struct Row_Words {
    std::vector<std::string> words;
    explicit Row_Words(std::string_view row) : words(Text_Words(row)) {}
    int32_t Count() const { return static_cast<int32_t>(words.size()); }
    std::string Word(int32_t pos) const {
        return pos >= 1 && pos <= Count() ? words[static_cast<std::size_t>(pos - 1)] : std::string();
    }
};

// The chemical symbol of a type symbol or label.
std::string Species(const std::string& s) {
    if (s.empty()) return std::string();
    const std::string first = Legacy_Upper_Case(s.substr(0, 1));
    if (s.size() < 2 || std::string_view("1234567890+-").find(s[1]) != std::string_view::npos) return first;
    return first + Legacy_Lower_Case(s.substr(1, 1));
}

// The first word of a text and the rest after it, left-adjusted.
void Cut_First(const std::string& text, std::string& word, std::string& rest) {
    const std::string t(vtlo::Trim_Both(text));
    const std::size_t b = t.find(' ');
    word = t.substr(0, b);
    rest = b == std::string::npos ? std::string() : std::string(vtlo::Trim_Both(std::string_view(t).substr(b)));
}

void Atom(const MCIF_SCAN_STATE& scan, const MAGNETIC_SPACE_GROUP_TYPE& group, const std::string& row,
          ATOM_TYPE& a, std::string& label) {
    const Row_Words w(row);
    const auto col = [&](std::size_t kind) { return w.Word(scan.atom_columns[kind]); };
    label = w.Word(1);
    a.label = label;
    std::string s = label;
    if (scan.atom_columns[1] != 0) {
        s = col(1);
        a.sfac_symb = s.substr(0, std::min<std::size_t>(4, s.size()));
    }
    a.chem_symb = Species(s);
    if (scan.atom_columns[1] == 0) a.sfac_symb = a.chem_symb.View();
    for (std::size_t j = 0; j < 3; ++j) Word_Value(col(2 + j), a.x[j], a.x_std[j]);
    if (scan.atom_columns[5] != 0) Isotropic_From_Word(a, 'U', col(5));
    else if (scan.atom_columns[6] != 0) Isotropic_From_Word(a, 'B', col(6));
    else Isotropic_From_Word(a, 0, "");
    if (scan.atom_columns[7] != 0) {
        Word_Value(col(7), a.occ, a.occ_std);
    } else {
        a.occ = 1.0f;
        a.occ_std = 0.0f;
    }
    // a multiplicity word that is not a positive integer counts as missing
    bool have_mult = false;
    if (scan.atom_columns[8] != 0) {
        int32_t m = 0;
        const vtlo::List_Result r = vtlo::List_Read(col(8), m);
        if (r.ok() && r.values == 1 && m > 0) {
            a.mult = m;
            have_mult = true;
        }
    }
    if (!have_mult) {
        vtlo::Col_Matrix<float> orbit(3, std::max<int32_t>(group.multiplicity, 1));
        int32_t n = 0;
        Legacy_Get_Orbit(a.x, group, n, vtlo::Col_View(orbit.data(), 3, std::max<int32_t>(group.multiplicity, 1)));
        a.mult = n;
    }
    // a group without operators leaves the occupancy as read; the s.u.
    // takes the same scale, so that a file written from the atom gives back
    // the s.u. it was read with
    if (group.multiplicity > 0) {
        const float scale = static_cast<float>(a.mult) / static_cast<float>(group.multiplicity);
        a.occ = static_cast<float>(a.mult) * a.occ / static_cast<float>(group.multiplicity);
        a.occ_std *= scale;
    }
    if (scan.atom_columns[9] != 0) {
        const std::string wy(vtlo::Trim_Left(col(9)));
        if (!wy.empty()) a.wyck = wy.substr(0, 1);
    }
}

// The atoms of each label, in list order: rows find their atoms by label
// without a pass over the whole list for every row.
using Label_Index = std::unordered_map<std::string, std::vector<int32_t>>;

Label_Index Index_Of(const std::vector<std::string>& labels) {
    Label_Index index;
    for (std::size_t i = 0; i < labels.size(); ++i) index[labels[i]].push_back(static_cast<int32_t>(i + 1));
    return index;
}

const std::vector<int32_t>& Atoms_Of(const Label_Index& index, const std::string& label) {
    static const std::vector<int32_t> none;
    const auto found = index.find(label);
    return found == index.end() ? none : found->second;
}

bool Moments(const MCIF_SCAN_STATE& scan, ATOM_LIST_TYPE& atoms, const Label_Index& labels) {
    const int32_t expected = 4 + (scan.spherical_column ? 1 : 0) + (scan.symmform_column ? 1 : 0);
    const std::size_t rows = static_cast<std::size_t>(std::max(scan.moment_count, 0));
    for (std::size_t r = 0; r < std::min(rows, scan.moment_rows.size()); ++r) {
        const std::string& row = scan.moment_rows[r];
        const Row_Words w(row);
        if (w.Count() != expected) {
            Set_Format_Error(std::string(vtlo::Trim_Right(" Error reading magnetic moment #" +
                                                          vtlo::Fmt_I(static_cast<int64_t>(r + 1), 4))) +
                             " -> 4-6 items expected in this line: 'Label mx my mz', read: " +
                             std::string(vtlo::Trim_Right(row)));
            return false;
        }
        for (const int32_t i : Atoms_Of(labels, w.Word(1))) {
            ATOM_TYPE& a = atoms.atoms(i);
            for (std::size_t j = 0; j < 3; ++j)
                Word_Value(w.Word(static_cast<int32_t>(j) + 2), a.m_xyz[j], a.m_xyz_std[j]);
            if (scan.spherical_column) {
                float su = 0;
                Word_Value(w.Word(5), a.moment, su);
            } else {
                a.moment = Moment_Marker;
            }
        }
    }
    return true;
}

void Constraints(const MCIF_SCAN_STATE& scan, ATOM_LIST_TYPE& atoms, const Label_Index& labels) {
    for (const std::string& row : scan.constraint_rows) {
        std::string label, rest;
        Cut_First(row, label, rest);
        // a quoted value (as CIF writers give a text with blanks) counts
        // without its quotes
        if (rest.size() >= 2 && (rest[0] == '\'' || rest[0] == '"') && rest.back() == rest[0])
            rest = std::string(vtlo::Trim_Both(std::string_view(rest).substr(1, rest.size() - 2)));
        std::vector<int32_t> pos;
        int32_t commas = 0;
        Legacy_Split_Quoted(rest, ',', pos, commas);
        if (commas == 0) {
            std::string w1, w2, tail, after;
            Cut_First(rest, w1, after);
            Cut_First(after, w2, tail);
            rest = w1 + "," + w2 + "," + tail;
        }
        std::replace(rest.begin(), rest.end(), 'm', ' ');
        rest = Legacy_Pack_String(rest);
        vtlo::Col_Mat3<float> c{};
        Legacy_Get_Mat_From_Symb(vtlo::Trim_Right(rest), c, {'x', 'y', 'z'});
        // the first atom of the label
        const std::vector<int32_t>& of_label = Atoms_Of(labels, label);
        if (!of_label.empty()) {
            ATOM_TYPE& a = atoms.atoms(of_label.front());
            const std::array<float, 3> m = a.m_xyz;
            for (int j = 1; j <= 3; ++j)
                a.m_xyz[static_cast<std::size_t>(j - 1)] = c(j, 1) * m[0] + c(j, 2) * m[1] + c(j, 3) * m[2];
            a.info = vtlo::Trim_Right(row);
            a.moment = Moment_Marker;
        }
    }
}

void Atom_Types(const MCIF_SCAN_STATE& scan, ATOM_LIST_TYPE& atoms) {
    // chemical symbols compared as blank-padded texts: without their
    // trailing blanks
    std::vector<std::string> symbols(static_cast<std::size_t>(std::max(atoms.num_atoms, 0)));
    for (int32_t i = 1; i <= atoms.num_atoms; ++i)
        symbols[static_cast<std::size_t>(i - 1)] = vtlo::Trim_Right(atoms.atoms(i).chem_symb.View());
    const Label_Index by_symbol = Index_Of(symbols);
    for (const std::string& row : scan.atype_rows) {
        const Row_Words w(row);
        const std::string symbol(vtlo::Trim_Right(w.Word(1)));
        const std::string sfac = w.Word(2);
        for (const int32_t i : Atoms_Of(by_symbol, symbol)) {
            ATOM_TYPE& a = atoms.atoms(i);
            a.sfac_symb = sfac;
            if (sfac != ".") a.moment = Moment_Marker;
        }
    }
}

void Form_Factor_Positions(ATOM_LIST_TYPE& atoms) {
    Legacy_Set_Scattering_Tables();
    for (int32_t i = 1; i <= atoms.num_atoms; ++i) {
        ATOM_TYPE& a = atoms.atoms(i);
        const std::string s = vtlo::Padded_Text(Legacy_Element_Symbols(vtlo::Padded_Text(a.sfac_symb.View(), 4)), 4);
        for (std::size_t k = 1; k <= Mag_Form_J0.Size(); ++k) {
            if (!vtlo::Equal_Padded(Mag_Form_J0(k).Label.View(), s.substr(0, 4))) continue;
            a.ind[0] = static_cast<int32_t>(k);
            a.sfac_symb = s.substr(0, 4);
            break;
        }
    }
}

}  // namespace

bool Mcif_Build_Atoms(const MCIF_SCAN_STATE& scan, const MAGNETIC_SPACE_GROUP_TYPE& mag_group,
                      ATOM_LIST_TYPE& atom_list) {
    const int32_t n = std::min(scan.atom_count, static_cast<int32_t>(scan.atom_rows.size()));
    if (n <= 0) {
        atom_list.num_atoms = 0;
        return true;
    }
    Legacy_Allocate_Atom_List(n, atom_list);
    if (atom_list.num_atoms != n) return true;  // no memory for the atoms: an empty list
    std::vector<std::string> labels(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i)
        Atom(scan, mag_group, scan.atom_rows[static_cast<std::size_t>(i - 1)], atom_list.atoms(i),
             labels[static_cast<std::size_t>(i - 1)]);
    const Label_Index by_label = Index_Of(labels);
    if (scan.moment_count != 0 && !Moments(scan, atom_list, by_label)) return false;
    if (scan.constraint_count != 0) Constraints(scan, atom_list, by_label);
    if (scan.atype_count != 0) Atom_Types(scan, atom_list);
    Form_Factor_Positions(atom_list);
    return true;
}

}  // namespace vtlo_legacy::io_formats_detail
