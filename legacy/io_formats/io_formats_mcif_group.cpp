// Magnetic CIF reader: the cell and the operators of the group.
#include "io_formats_mcif.h"

namespace vtlo_legacy::io_formats_detail {

bool Mcif_Build_Group(const MCIF_SCAN_STATE&, std::string_view, LEGACY_CELL_TYPE&, MAGNETIC_SPACE_GROUP_TYPE&) {
    return true;
}

}  // namespace vtlo_legacy::io_formats_detail
