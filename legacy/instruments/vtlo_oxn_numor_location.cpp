// Location of numor files in the data tree: the data folders of a cycle,
// "data" and "data-1", the walk back through the cycles, the unpacking of a
// ".Z" copy into the private folder of this process (no shell: the command
// is split into words and run with the compressed path appended), and the
// first numor of a run's intervals found in the tree.
#include <cstdio>
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

bool exists(const std::string& p) {
    ++vtlo::Numor_Lookups;
    return vtlo::File_Exists(p);
}

// The instrument's folder in the data tree (left-adjusted, cut to 8
// characters, lower-cased) and, for the instruments whose numors lie in
// sub-folders by their second digit, the sub-folders' prefix
// ("<folder>_"); false for a name that gives no folder.
bool instrument_folders(std::string_view instrument, std::string& instr, std::string& sub_prefix) {
    const std::string_view iv = vtlo::Trim_Left(instrument);
    instr = std::string(iv.substr(0, iv.size() < 8 ? iv.size() : 8));
    Legacy_Lower_Case_In_Place(instr);
    instr = std::string(vtlo::Trim_Right(instr));
    if (instr.empty() || !vtlo::Is_Safe_Basename(instr)) return false;
    sub_prefix.clear();
    for (const char* k : {"k2e", "k24", "k5", "k17", "k21", "k18"})
        if (instr == k) sub_prefix = instr + "_";
    return true;
}

}  // namespace

void Legacy_Get_Numor_Path(int32_t numor, std::string_view instrument, std::string& path,
                           std::optional<int32_t> year, std::optional<int32_t> cycle, std::string* found_path) {
    path.clear();
    if (found_path) found_path->clear();
    if (!OXN_Dir_Exists) Legacy_Set_Data_Directories();
    if (!OXN_Dir_Exists || !Temp_Dir_Exists) return;
    if (vtlo::Trim_Right(Uncompress_Command).empty()) Uncompress_Command = "7z e -y -so";
    if (numor < 0 || numor > 999999) return;  // six asterisks: no file has that name

    char nb[16];
    std::snprintf(nb, sizeof nb, "%06d", static_cast<int>(numor));
    const std::string ntext(nb);
    std::string instr, sub;
    if (!instrument_folders(instrument, instr, sub)) return;
    if (!sub.empty()) sub += ntext.substr(1, 1);

    auto candidate = [&](const std::string& top) {
        std::string p = vtlo::Join_Path(vtlo::Join_Path(OXN_Directory, top), instr);
        if (!sub.empty()) p = vtlo::Join_Path(p, sub);
        return vtlo::Join_Path(p, ntext);
    };
    auto set = [&](const std::string& p) {
        path = p;
        if (found_path) *found_path = p;
    };
    // 1 found, 0 not there, -1 the unpacking failed (the search stops)
    auto try_with_z = [&](const std::string& top) -> int {
        set(candidate(top));
        if (exists(path)) return 1;
        const std::string z = path + ".Z";
        set(z);
        if (!exists(z)) return 0;
        std::string copy, why;
        int status = -1;
        if (!vtlo::Unpack_Numor_File(Uncompress_Command, Temp_Directory, z, ntext, copy, status, &why)) {
            vtlo::Write_Line(6, " => Unpacking failed: " + z + " (exit status " + std::to_string(status) + ")");
            path.clear();
            if (found_path) found_path->clear();
            return -1;
        }
        path = copy;
        return 1;
    };

    if (year && cycle) {
        if (try_with_z(Legacy_Cycle_Label_Text(*year, *cycle)) != 0) return;
    }
    for (const char* top : {"data", "data-1"}) {
        set(candidate(top));
        if (exists(path)) return;
    }
    vtlo::Fixed_String label(5);
    Legacy_Get_Cycle_Label(label, true);
    while (!label.Blank()) {
        if (try_with_z(std::string(label.Trimmed())) != 0) return;
        Legacy_Get_Cycle_Label(label);
    }
    path.clear();
    if (found_path) found_path->clear();
}

bool Legacy_Find_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                             std::string& path, std::optional<int32_t> year, std::optional<int32_t> cycle,
                             std::string* found_path, int32_t* numor) {
    path.clear();
    if (found_path) found_path->clear();
    auto look = [&](int32_t n) {
        Legacy_Get_Numor_Path(n, instrument, path, year, cycle, found_path);
        if (path.empty()) return false;
        if (numor) *numor = n;
        return true;
    };
    // A root or temporary folder that is not usable finds none.
    auto folders = [&](std::vector<vtlo::Numor_Folder>& out) {
        std::string instr, sub_prefix;
        if (!OXN_Dir_Exists || !Temp_Dir_Exists || !instrument_folders(instrument, instr, sub_prefix)) return false;
        auto folder = [&](const std::string& top) {
            return vtlo::Join_Path(vtlo::Join_Path(OXN_Directory, top), instr);
        };
        if (year && cycle) out.push_back({folder(Legacy_Cycle_Label_Text(*year, *cycle)), sub_prefix, true});
        out.push_back({folder("data"), sub_prefix, false});
        out.push_back({folder("data-1"), sub_prefix, false});
        vtlo::Fixed_String label(5);
        for (Legacy_Get_Cycle_Label(label, true); !label.Blank(); Legacy_Get_Cycle_Label(label))
            out.push_back({folder(std::string(label.Trimmed())), sub_prefix, true});
        return true;
    };
    return vtlo::First_Numor_Found(intervals, vtlo::Numor_File_Test::Not_Folder, look, folders);
}

}  // namespace vtlo_legacy
