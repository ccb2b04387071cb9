// Magnetic CIF reader: the interface and the scan of the file's lines.
#include "io_formats_internal.h"
#include "io_formats_mcif.h"
#include "vtlo_magnetic_formats.h"

namespace vtlo_legacy {

void Read_Magnetic_CIF(std::string_view, LEGACY_CELL_TYPE&, MAGNETIC_SPACE_GROUP_TYPE&, ATOM_LIST_TYPE& atom_list) {
    atom_list.num_atoms = 0;
    io_formats_detail::Set_Format_Error(" Magnetic CIF files cannot be read yet");
}

}  // namespace vtlo_legacy
