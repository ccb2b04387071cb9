// The older binary record readers on arbitrary unformatted sequential files:
// when the first byte is even the rest is a space group's records, when odd
// an atom list's. A list read whole is written again and must read back; a
// group read whole lists the images of one operator under its operators.
#include <algorithm>
#include <string>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

namespace {

template <class Record, class Read>
bool Read_File(const std::string& path, Record& rec, Read read) {
    int32_t unit = -1;
    if (!vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok()) return false;
    bool ok = false;
    read(rec, unit, ok);
    (void)vtlo::Close_Unit(unit);
    return ok;
}

template <class Record, class Write>
void Write_File(const std::string& path, const Record& rec, Write write) {
    int32_t unit = -1;
    if (!vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok()) return;
    write(rec, unit);
    (void)vtlo::Close_Unit(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string in = dir + "/in.bin", again = dir + "/again.bin";
    vtlo_fuzz::Write_File(in, vtlo_fuzz::As_Text(data + 1, size - 1));
    if (data[0] & 1) {
        ATOM_LIST_TYPE list;
        if (Read_File(in, list, Legacy_Read_Bin_Atom_List)) {
            Write_File(again, list, Legacy_Write_Bin_Atom_List);
            ATOM_LIST_TYPE back;
            if (!Read_File(again, back, Legacy_Read_Bin_Atom_List) || back.num_atoms != list.num_atoms)
                __builtin_trap();
        }
    } else {
        SPACE_GROUP_TYPE spg;
        if (Read_File(in, spg, Legacy_Read_Binary_SpaceGroup)) {
            if (spg.num_lat > 0 && spg.multip > 0) {
                vtlo::Fixed_String_Array list(static_cast<std::size_t>(std::min(spg.multip / spg.num_lat, 48)), 50);
                int32_t count = 0;
                Legacy_Equivalent_Op_Texts(spg, "x+1/2,-y,z", count, list);
            }
        }
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
