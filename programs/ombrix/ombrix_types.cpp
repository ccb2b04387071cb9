// Program-wide state of Ombrix and the per-scan output paths.
#include "ombrix_types.h"

#include "vtlo_platform.h"

namespace vtlo {

OMBRIX_ERROR_TYPE Ombrix_Program_Error;
OMBRIX_ERROR_TYPE Ombrix_Scan_Error;
OMBRIX_FILES_TYPE Ombrix_Files;

std::string Ombrix_Scan_Code(std::string_view scan_file) {
    std::string base = Path_Filename(scan_file);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

std::string Ombrix_Scan_Path(std::string_view folder, std::string_view code, std::string_view extension) {
    std::string base = Path_Filename(code);
    return Join_Path(folder, base + std::string(extension));
}

}  // namespace vtlo
