// Magnetic CIF reader: the atoms and their moments.
#include "io_formats_mcif.h"

namespace vtlo_legacy::io_formats_detail {

bool Mcif_Build_Atoms(const MCIF_SCAN_STATE&, const MAGNETIC_SPACE_GROUP_TYPE&, ATOM_LIST_TYPE& atom_list) {
    atom_list.num_atoms = 0;
    return true;
}

}  // namespace vtlo_legacy::io_formats_detail
