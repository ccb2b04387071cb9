// Location of numor files in the data tree, the cycle labels of the
// backward search, the first numor of a run's intervals found in the tree,
// and the unpacking of compressed copies.
//
// The unpacker runs the uncompress command split into words, with the
// compressed path as one more argument, by fork/exec (no shell); its standard
// output goes to a file in a private folder (mode 0700) made once per process
// under the temporary folder. An unpack succeeded only when the program
// exited 0 and wrote something.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_numor_work.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

std::string Uncompress_Command;
int32_t Cycle_Year = 0;
int32_t Cycle_Number = 0;

namespace {

std::optional<int32_t> clock_year;
bool cycle_started = false;

int32_t current_year() { return clock_year ? *clock_year : Local_Date_Time().year; }

std::string cycle_label(int32_t year, int32_t cycle) {
    // The year as four digits followed by the cycle digit, last three kept.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%d", static_cast<int>(year), static_cast<int>(cycle));
    std::string s(buf);
    return s.substr(s.size() - 3);
}

bool regular_file(const std::string& p) {
    ++Numor_Lookups;
    return numor_detail::is_regular_file(p);
}

// The instrument's folder in the data tree (its name left-adjusted, cut to 8
// characters, lower-cased) and, for the instruments whose numors lie in
// sub-folders by their second digit, the sub-folders' prefix
// ("<folder>_"); false for a name that gives no folder.
bool instrument_folders(std::string_view instrument, std::string& ifolder, std::string& sub_prefix) {
    const std::string_view iv = Trim_Left(instrument);
    ifolder = Lower_Case(iv.substr(0, std::min<std::size_t>(8, iv.size())));
    ifolder = std::string(Trim_Right(ifolder));
    if (ifolder.empty() || !Is_Safe_Basename(ifolder)) return false;
    sub_prefix.clear();
    for (const char* k : {"k2e", "k24", "k5", "k17", "k21", "k18"})
        if (ifolder == k) sub_prefix = ifolder + "_";
    return true;
}

}  // namespace

void Set_Uncompress_Command(std::string_view command) {
    Uncompress_Command = std::string(Trim_Right(command.substr(0, std::min<std::size_t>(512, command.size()))));
}

void Set_Cycle_Clock_Year(std::optional<int32_t> year) { clock_year = year; }

void Get_Cycle_Label(std::string& label, std::optional<bool> restart) {
    if ((restart && *restart) || (!restart && !cycle_started)) {
        Cycle_Year = current_year() % 100;
        if (Cycle_Year < 0) Cycle_Year += 100;
        Cycle_Number = 7;
        cycle_started = true;
    } else if (!restart) {
        if (Cycle_Number <= 1) {
            Cycle_Number = 7;
            Cycle_Year = Cycle_Year == 0 ? 99 : Cycle_Year - 1;
        } else {
            --Cycle_Number;
        }
    }
    label.clear();
    if (Cycle_Year == 72) return;
    label = cycle_label(Cycle_Year, Cycle_Number);
}

bool Unpack_Numor_File(const std::string& compressed, std::string_view base_name, std::string& unpacked, int& status,
                       std::string* error) {
    return Unpack_Numor_File(Uncompress_Command, Temp_Directory, compressed, base_name, unpacked, status, error);
}

void Get_Numor_Path(int32_t numor, std::string_view instrument, std::string& path, std::optional<int32_t> year,
                    std::optional<int32_t> cycle, std::string* found) {
    path.clear();
    if (found) found->clear();
    if (!OXN_Directory_Set) Set_Data_Directories();
    if (!OXN_Directory_Set || !Temp_Directory_Set) return;
    if (Trim_Right(Uncompress_Command).empty()) Uncompress_Command = "7z e -y -so";
    if (numor < 0 || numor > 999999) return;  // six asterisks: no file has that name

    char nb[16];
    std::snprintf(nb, sizeof nb, "%06d", static_cast<int>(numor));
    const std::string ntext(nb);
    std::string ifolder, subf;
    if (!instrument_folders(instrument, ifolder, subf)) return;
    if (!subf.empty()) subf += ntext.substr(1, 1);

    const std::string& root = OXN_Directory;
    auto candidate = [&](const std::string& top) {
        std::string p = Join_Path(Join_Path(root, top), ifolder);
        if (!subf.empty()) p = Join_Path(p, subf);
        return Join_Path(p, ntext);
    };
    auto set = [&](const std::string& p) {
        path = p;
        if (found) *found = p;
    };
    // Returns 1 found, 0 not found, -1 unpacking failed (stop).
    auto try_cycle = [&](const std::string& label) -> int {
        std::string p = candidate(label);
        set(p);
        if (regular_file(p)) return 1;
        std::string z = p + ".Z";
        if (!regular_file(z)) return 0;
        std::string out, why;
        int status = -1;
        if (!Unpack_Numor_File(z, ntext, out, status, &why)) {
            std::cout << " => Unpacking failed: " << z << " (exit status " << status << ")" << std::endl;
            path.clear();
            if (found) found->clear();
            return -1;
        }
        path = out;
        if (found) *found = z;
        return 1;
    };

    if (year && cycle) {
        int r = try_cycle(cycle_label(*year, *cycle));
        if (r == 1) return;
        if (r < 0) return;
    }
    set(candidate("data"));
    if (regular_file(path)) return;
    set(candidate("data-1"));
    if (regular_file(path)) return;
    std::string label;
    Get_Cycle_Label(label, true);
    while (!label.empty()) {
        int r = try_cycle(label);
        if (r == 1) return;
        if (r < 0) return;
        Get_Cycle_Label(label);
    }
    path.clear();
    if (found) found->clear();
}

bool Find_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                      std::string& path, std::optional<int32_t> year, std::optional<int32_t> cycle, std::string* found,
                      int32_t* numor) {
    path.clear();
    if (found) found->clear();
    auto look = [&](int32_t n) {
        Get_Numor_Path(n, instrument, path, year, cycle, found);
        if (path.empty()) return false;
        if (numor) *numor = n;
        return true;
    };
    // A root or temporary folder that is not usable finds none.
    auto folders = [&](std::vector<Numor_Folder>& out) {
        std::string ifolder, sub_prefix;
        if (!OXN_Directory_Set || !Temp_Directory_Set || !instrument_folders(instrument, ifolder, sub_prefix))
            return false;
        auto folder = [&](const std::string& top) { return Join_Path(Join_Path(OXN_Directory, top), ifolder); };
        if (year && cycle) out.push_back({folder(cycle_label(*year, *cycle)), sub_prefix, true});
        out.push_back({folder("data"), sub_prefix, false});
        out.push_back({folder("data-1"), sub_prefix, false});
        std::string label;
        for (Get_Cycle_Label(label, true); !label.empty(); Get_Cycle_Label(label))
            out.push_back({folder(label), sub_prefix, true});
        return true;
    };
    return First_Numor_Found(intervals, Numor_File_Test::Regular, look, folders);
}

}  // namespace vtlo
