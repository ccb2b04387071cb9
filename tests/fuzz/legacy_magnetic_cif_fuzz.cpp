// The older magnetic CIF reader on an arbitrary file: the input is written
// to a file of the process's working folder and read back by its name into
// a cell, a magnetic group and an atom list with moments.
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vtlo_fuzz::Work_Dir() + "/structure.mcif";
    vtlo_fuzz::Write_File(path, std::string_view(reinterpret_cast<const char*>(data), size));
    LEGACY_CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_CIF(path, cell, group, atoms);
    // never more atoms than the list holds; a failed scan leaves none
    if (atoms.num_atoms < 0 || atoms.num_atoms > atoms.atoms.Size()) __builtin_trap();
    if (group.num_kvec > 0 && (group.kvec.Cols() < group.num_kvec || group.kvec_label.Size() < group.num_kvec))
        __builtin_trap();
    return 0;
}
