// The older readers of molecule and free-atom blocks on an arbitrary open
// file: the first byte gives the room of the atom array (0 to 7), the rest is
// the file. Molecule blocks are read one after the other until a call fails,
// each listed and given its formula; then the file is read again from its
// start for free-atom blocks, each listed the same way.
#include <string>
#include <string_view>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const int32_t room = data[0] % 8;
    const std::string path = dir + "/blocks.txt";
    vtlo_fuzz::Write_File(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    int32_t in = -1, out = -1;
    if (!vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, in).ok()) return 0;
    if (!vtlo::Open_Free_Unit(dir + "/listing.txt", vtlo::Unit_Action::Overwrite, out).ok()) {
        vtlo::Close_Unit(in);
        return 0;
    }
    vtlo::Fixed_String formula(40);
    for (int block = 0; block < 50; ++block) {
        MOLECULE_TYPE m;
        Legacy_Read_Molecule_File(in, m);
        if (mol_error) break;
        Legacy_List_Molecule(m, out);
        Formula_of_Molecule(m, formula);
    }
    vtlo::Rewind_Unit(in);
    Legacy_Alloc_Array<ATOM_TYPE> atoms;
    atoms.Allocate(room);
    for (int block = 0; block < 50; ++block) {
        int32_t count = 0;
        Legacy_Read_Free_Atoms_File(in, atoms, count);
        if (count > room) __builtin_trap();  // never more atoms than the array holds
        if (mol_error) break;
        Legacy_List_Free_Atoms(atoms, count, out);
    }
    vtlo::Close_Unit(in);
    vtlo::Close_Unit(out);
    return 0;
}
