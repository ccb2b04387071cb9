// Free-atom blocks ("ATOM n") read from an open file into an array of atoms.
//
// Lines are held in 80 columns (a longer line cut, a shorter one padded).
// Numbers are read by GETNUM into a store with room for every number an
// 80-column line can hold, so each count is judged as read.
#include <array>
#include <string>
#include <string_view>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

constexpr std::size_t Line_Width = 80;
constexpr int Number_Places = 40;  // an 80-column line holds at most 40 numbers

struct Numbers {
    std::array<float, Number_Places> real{};
    std::array<int32_t, Number_Places> integer{};
    int32_t count = 0;
    void Read(std::string_view text) {
        GETNUM(text, vtlo::Vec_View<float>(real), vtlo::Vec_View<int32_t>(integer), count);
    }
    float R(int j) const { return real[static_cast<std::size_t>(j - 1)]; }
};

// The next line of the unit in 80 columns; false at the end of the file or
// on an input error.
bool Next_Line(int32_t unit, vtlo::Fixed_String& line) {
    std::string raw;
    if (!vtlo::Read_Line(unit, raw).ok()) return false;
    line = raw;
    return true;
}


constexpr std::string_view Bad_Codes = "Error reading the refinement codes of free atoms ";

}  // namespace

void Legacy_Read_Free_Atoms_File(const int32_t& unit, Legacy_Alloc_Array<ATOM_TYPE>& atoms, int32_t& count) {
    Legacy_Clear_Molecule_Errors();
    count = 0;
    vtlo::Fixed_String line(Line_Width);
    for (;;) {
        if (!Next_Line(unit, line)) {
            Set_Error("Atoms Information not found in file! ");
            return;
        }
        if (Legacy_Upper_Case(vtlo::Trim_Left(line.View()).substr(0, 4)) == "ATOM") break;
    }
    Legacy_Cut_Word(line);
    Numbers num;
    num.Read(line.View());
    if (num.count != 1) {
        Set_Error("Number of Free atoms not found in file! ");
        return;
    }
    const int32_t n = num.integer[0];
    if (n <= 0) {
        count = n;
        return;
    }
    const int32_t room = atoms.Allocated() ? atoms.Size() : 0;
    if (room < n) {
        Set_Error("The atom array holds fewer atoms than the free atoms of the file");
        return;
    }
    count = n;
    for (int32_t i = 1; i <= n; ++i) {
        if (!Next_Line(unit, line)) {
            Set_Error("Free atoms Information was incomplete ");
            return;
        }
        vtlo::Fixed_String label(6), symbol(2);
        Legacy_Cut_Word(line, nullptr, &label);
        Legacy_Cut_Word(line, nullptr, &symbol);
        std::string rest = Legacy_Upper_Case(line.View());
        const std::size_t marker = rest.find("VARY");
        const bool marked = marker != std::string::npos;
        if (marked) rest.resize(marker);
        num.Read(rest);
        ATOM_TYPE& atom = atoms(i);
        atom.label = label.View();
        atom.chem_symb = symbol.View();
        const int32_t k = num.count;
        for (int r = 1; r <= 3; ++r) atom.x[static_cast<std::size_t>(r - 1)] = k >= 3 ? num.R(r) : 0.0f;
        atom.biso = k >= 4 ? num.R(4) : 0.0f;
        atom.occ = k >= 5 ? num.R(5) : 1.0f;
        if (!marked) continue;
        do {
            if (!Next_Line(unit, line)) {
                Set_Error(Bad_Codes);
                return;
            }
        } while (vtlo::Trim_Left(line.View()).starts_with('!'));
        num.Read(line.View());
        if (num.count != 3 && num.count != 5) {
            Set_Error(std::string(Bad_Codes) + " ");
            return;
        }
        for (int r = 1; r <= 3; ++r) atom.x_multiplier[static_cast<std::size_t>(r - 1)] = num.R(r);
        if (num.count == 5) {
            atom.biso_multiplier = num.R(4);
            atom.occ_multiplier = num.R(5);
        }
    }
}

}  // namespace vtlo_legacy
