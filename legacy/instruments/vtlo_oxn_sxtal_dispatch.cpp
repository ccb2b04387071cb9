// The dispatch of single-crystal numors to the reader of their instrument.
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Checks the names, then hands the file to one reader chosen by instrument. Failures are reported
// through the shared error state, which is cleared first so that an old message cannot be taken
// for a new one.
void Legacy_Read_Sxtal_Numor(std::string_view file_name, std::string_view instrument, SXTAL_NUMOR_TYPE& numor,
                             std::optional<bool> header_only, std::optional<std::span<const int32_t>> frames) {
    Instrm_Error = false;
    Instrm_Error_Message.Clear();
    const std::string_view file = vtlo::Trim_Right(file_name);
    if (file.empty()) {
        Legacy_Set_Instrm_Error(" No numor file name given");
        return;
    }
    if (vtlo::Trim_Right(instrument).empty()) {
        Legacy_Set_Instrm_Error(" No instrument name given");
        return;
    }
    // Blanks and case do not matter: " k21 " selects the same reader as "K21".
    const std::string code(vtlo::Trim_Right(Legacy_Upper_Case(vtlo::Trim_Left(instrument))));
    // Only the last path component is tested, so a directory with ".Z" in its name does not cause
    // a refusal.
    const std::size_t cut = file.find_last_of("/\\");
    const std::string_view base = cut == std::string_view::npos ? file : file.substr(cut + 1);
    if (base.find(".Z") != std::string_view::npos) {
        Legacy_Set_Instrm_Error(" Numor file is compressed. Please uncompress the numor before to use this routine");
        return;
    }
    const bool header = header_only.value_or(false);
    // The parameter hides the namespace variable of the same name, hence the qualification. The
    // flag is raised only for the duration of the read.
    if (header) vtlo_legacy::header_only = true;
    if (code == "K5") {
        Legacy_Read_Numor_K5(file, numor);
    } else if (code == "K12") {
        Legacy_Read_Numor_K12(file, numor);
    } else if (code == "K18") {
        Legacy_Read_Numor_K18(file, numor);
    } else if (code == "K21" || code == "K21_HB") {
        vtlo::Write_Line(6, " => Reading ASCII files");
        // The frame selection is passed on for this reader alone.
        Legacy_Read_Numor_K21(file, numor, frames);
    } else {
        // No return here: control must still reach the line that lowers the header flag.
        Legacy_Set_Instrm_Error(" Not Implemented for the SXTAL Instrument name: " +
                                std::string(vtlo::Trim_Right(instrument)));
    }
    if (header) vtlo_legacy::header_only = false;
}

}  // namespace vtlo_legacy
