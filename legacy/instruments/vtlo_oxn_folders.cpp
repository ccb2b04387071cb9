// The data root, temporary, instrument and geometry folders.
#include <string>

#include "legacy/foundation/vtlo_system_deps.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// The text without its trailing blanks, with a "/" added unless it is empty
// or already ends in a separator.
std::string as_folder(std::string_view text) {
    // Blank input stays empty instead of becoming "/", which would name the file system root;
    // callers also test the result for emptiness.
    std::string f(vtlo::Trim_Right(text));
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f;
}

// An environment variable, blank when it is not set.
std::string env_text(std::string_view name) {
    return std::string(vtlo::Trim_Right(vtlo::Get_Env(name).value_or(std::string())));
}

}  // namespace

// A blank directory is accepted as no root at all: the path is emptied and the flag set true,
// without a disk check. When a named directory is not found, the path is kept and only the flag
// and the error state tell of it.
void Legacy_Set_OXN_Directory(std::string_view directory) {
    Legacy_Init_Err_Instrm_Data();
    if (vtlo::Is_Blank(directory)) {
        OXN_Directory.clear();
        OXN_Dir_Exists = true;
        return;
    }
    OXN_Directory = as_folder(directory);
    OXN_Dir_Exists = Legacy_Directory_Exists(OXN_Directory);
    if (!OXN_Dir_Exists) Legacy_Set_Instrm_Error("The OXN directory: '" + OXN_Directory + "' doesn't exist");
}

void Legacy_Set_Root_Directory() {
    std::string root = env_text("OXNDATA");
    // A variable holding only blanks counts as unset here, because env_text trims it to empty.
    if (root.empty()) root = Legacy_Default_OXN_Directory();
    OXN_Directory = as_folder(root);
    // Only the flag records a missing root here; unlike Legacy_Set_OXN_Directory, no error is set
    // or cleared.
    OXN_Dir_Exists = Legacy_Directory_Exists(OXN_Directory);
}

void Legacy_Set_Temp_Directory() {
    // TEMP, TMP, USERPROFILE, then the system's temporary folder
    Temp_Directory = as_folder(vtlo::Temp_Folder());
    Temp_Dir_Exists = Legacy_Directory_Exists(Temp_Directory);
}

void Legacy_Set_Data_Directories() {
    Legacy_Set_Root_Directory();
    Legacy_Set_Temp_Directory();
}

// working_dir takes precedence, and the other arguments are then ignored. Otherwise the path is
// built below OXN_Directory, so the root must be set before this call.
void Legacy_Set_Instrm_Directory(std::optional<std::string_view> working_dir, std::optional<std::string_view> instrument,
                                 std::optional<int32_t> year, std::optional<int32_t> cycle) {
    Legacy_Init_Err_Instrm_Data();
    if (working_dir) {
        Instrm_Directory = as_folder(*working_dir);
        if (Instrm_Directory.empty()) {
            Legacy_Set_Instrm_Error("Provided working directory string is empty");
            return;
        }
    } else if (instrument) {
        const std::string name(vtlo::Trim_Right(*instrument));
        if (name.empty()) {
            Legacy_Set_Instrm_Error("An instrument name must be at least provided");
            return;
        }
        const std::string root(vtlo::Trim_Right(OXN_Directory));
        // Year 2015 and cycle 3 format as "20153", and dropping two characters gives "153"; year
        // 15 gives "00153" and the same label. With only one of the two present, the "data/"
        // folder is used.
        if (year && cycle) {
            // year in four digits and the cycle in one: the last three form the label
            const std::string label = vtlo::Fmt("(I4.4,I1)", *year, *cycle).substr(2);
            Instrm_Directory = root + label + "/" + name + "/";
        } else {
            Instrm_Directory = root + "data/" + name + "/";
        }
    } else {
        Legacy_Set_Instrm_Error("A working directory or an instrument name must be at least provided.");
        return;
    }
    Instrm_Directory_Exists = Legacy_Directory_Exists(Instrm_Directory);
    if (!Instrm_Directory_Exists) {
        // The message must be built before the path is cleared, as it quotes the path.
        Legacy_Set_Instrm_Error("The INSTRM directory: '" + Instrm_Directory + "' doesn't exist");
        Instrm_Directory.clear();
    }
}

// Without an argument the path is emptied, the flag is true and the error state is left untouched.
// After a failed check the path is empty too, so only the flag separates the two cases.
void Legacy_Set_Instrm_Geometry_Directory(std::optional<std::string_view> directory) {
    if (!directory) {
        Instrm_Geometry_Directory.clear();
        Instrm_Geometry_Directory_Exists = true;
        return;
    }
    Instrm_Geometry_Directory = as_folder(*directory);
    Legacy_Init_Err_Instrm_Data();
    Instrm_Geometry_Directory_Exists = Legacy_Directory_Exists(Instrm_Geometry_Directory);
    if (!Instrm_Geometry_Directory_Exists) {
        Legacy_Set_Instrm_Error("The INSTRM Geometry directory doesn't exist, current directory assumed");
        Instrm_Geometry_Directory.clear();
    }
}

}  // namespace vtlo_legacy
