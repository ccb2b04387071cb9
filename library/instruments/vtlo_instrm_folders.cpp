// The data root, temporary, instrument and instrument-geometry folders.
//
// A folder name that is set ends in "/" (a name already ending in "/" or "\"
// is kept); an empty name stands for the working folder and stays empty.
#include <filesystem>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_instrm_text.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"

#ifndef VTLO_OXNDATA_DEFAULT
#define VTLO_OXNDATA_DEFAULT "/srv/oxndata/"
#endif

namespace vtlo {

using namespace instrm_detail;

namespace {

// The trimmed name with a final "/" unless it already ends in a separator;
// an empty name stays empty.
std::string end_folder(std::string_view name) {
    std::string s(Trim_Right(name));
    // The empty test must come first, since back() on an empty string is undefined. Thus "/data"
    // becomes "/data/", while "C:\data\" is kept.
    if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
    return s;
}

}  // namespace

// The static is built on the first call, so an initializer of a global in another source file can
// call this whatever the initialization order. An empty default turns into "/" here, because an
// empty name would mean the working folder.
const std::string& Default_OXN_Directory() {
    static const std::string dir = [] {
        std::string s = end_folder(VTLO_OXNDATA_DEFAULT);
        return s.empty() ? std::string("/") : s;
    }();
    return dir;
}

// The names start out usable, but each flag stays false until a setter has run.
std::string OXN_Directory = Default_OXN_Directory();
bool OXN_Directory_Set = false;
std::string Temp_Directory = Default_OXN_Directory();
bool Temp_Directory_Set = false;
std::string Instrm_Directory;
bool Instrm_Directory_Set = false;
std::string Instrm_Geometry_Directory;
bool Instrm_Geometry_Directory_Set = false;

// A blank name selects the working folder without a disk check. A missing folder raises the error,
// yet its name stays in OXN_Directory and Set_Instrm_Directory will still build on it.
void Set_OXN_Directory(std::string_view dir) {
    Clear_Error();
    if (Is_Blank(dir)) {
        OXN_Directory.clear();
        OXN_Directory_Set = true;
        return;
    }
    OXN_Directory = end_folder(dir);
    OXN_Directory_Set = Directory_Exists(OXN_Directory);
    if (!OXN_Directory_Set) Set_Error_Flag(1, "The OXN directory: '" + OXN_Directory + "' doesn't exist");
}

// Falls back to the built-in root when OXNDATA is empty. A missing folder is reported through
// OXN_Directory_Set alone; no error is raised here.
void Set_Data_Root_Directory() {
    std::string root = Get_Env_Trimmed("OXNDATA");
    OXN_Directory = root.empty() ? Default_OXN_Directory() : end_folder(root);
    OXN_Directory_Set = Directory_Exists(OXN_Directory);
}

void Set_Temp_Directory() {
    Temp_Directory = end_folder(Temp_Folder());
    Temp_Directory_Set = Directory_Exists(Temp_Directory);
}

// The two steps are independent, so a missing data root does not stop the temporary folder from
// being set.
void Set_Data_Directories() {
    Set_Data_Root_Directory();
    Set_Temp_Directory();
}

// A given working_dir wins, and instrm, year and cycle are then ignored. Otherwise the path is
// built below OXN_Directory, which must therefore be set beforehand.
void Set_Instrm_Directory(std::optional<std::string_view> working_dir, std::optional<std::string_view> instrm,
                          std::optional<int32_t> year, std::optional<int32_t> cycle) {
    Clear_Error();
    if (working_dir) {
        Instrm_Directory = std::string(Trim_Right(*working_dir));
        // Unlike in Set_OXN_Directory, a blank name is an error here and does not mean the working
        // folder.
        if (Instrm_Directory.empty()) {
            Set_Error_Flag(1, "Provided working directory string is empty");
            return;
        }
        Instrm_Directory = end_folder(Instrm_Directory);
    } else {
        if (!instrm) {
            Set_Error_Flag(1, "A working directory or an instrument name must be at least provided.");
            return;
        }
        std::string name(Trim_Right(*instrm));
        if (name.empty()) {
            Set_Error_Flag(1, "An instrument name must be at least provided");
            return;
        }
        std::string sub = "data";
        // Both values are needed; with just one of them the subfolder stays "data".
        if (year && cycle) {
            // The ranges keep the label at exactly five characters, which the fixed cut below
            // relies on.
            if (*year < 0 || *year > 9999 || *cycle < 0 || *cycle > 9) {
                Set_Error_Flag(1, "Invalid year or cycle for the instrument directory");
                return;
            }
            // Last three digits of the year (four digits) followed by the cycle.
            std::string label = std::to_string(10000 + *year).substr(1) + std::to_string(*cycle);
            // Year 2023 and cycle 1 give "20231", and dropping two characters leaves "231"; year 5
            // is padded to "0005" and gives "051".
            sub = label.substr(2);
        }
        // With the root "/srv/oxndata/" and the name "abc" this is "/srv/oxndata/data/abc/"; an
        // empty root gives the relative "data/abc/".
        Instrm_Directory = std::string(Trim_Right(OXN_Directory)) + sub + "/" + name + "/";
    }
    Instrm_Directory_Set = Directory_Exists(Instrm_Directory);
    if (!Instrm_Directory_Set) {
        Set_Error_Flag(1, "The INSTRM directory: '" + Instrm_Directory + "' doesn't exist");
        // Cleared only after the message has used the name.
        Instrm_Directory.clear();
    }
}

void Set_Instrm_Geometry_Directory(std::optional<std::string_view> dir) {
    if (!dir) {
        Instrm_Geometry_Directory.clear();
        Instrm_Geometry_Directory_Set = true;
        return;
    }
    Instrm_Geometry_Directory = end_folder(*dir);
    Clear_Error();
    // An empty name is the working folder, which exists.
    Instrm_Geometry_Directory_Set = Instrm_Geometry_Directory.empty() || Directory_Exists(Instrm_Geometry_Directory);
    if (!Instrm_Geometry_Directory_Set) {
        Set_Error_Flag(1, "The INSTRM Geometry directory doesn't exist, current directory assumed");
        // The empty name makes the working folder the fallback, while the flag stays false to show
        // that the requested folder was not found.
        Instrm_Geometry_Directory.clear();
    }
}

}  // namespace vtlo
