// The synthetic magnetic database of tools/make_magnetic_fixture.py, made once
// per version of the script into the temporary folder and shared by every test
// process (each CTest test is a process of its own): generated into a private
// folder, then moved into place, so concurrent tests never see half a fixture.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/vtlo_platform.h"

namespace vtlo_test {

inline std::string Read_Whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Folder of the fixture, "" when it could not be made.
inline std::string Mdb_Fixture_Dir() {
    namespace fs = std::filesystem;
    static std::string dir;
    if (!dir.empty()) return dir;
    const std::string script = std::string(VTLO_SOURCE_DIR) + "/tools/make_magnetic_fixture.py";
    const std::string text = Read_Whole(script);
    if (text.empty()) return {};
    const std::string final_dir =
        vtlo::Join_Path(vtlo::Temp_Folder(), "vtlo_mdbfx_" + std::to_string(std::hash<std::string>{}(text)));
    const std::string done = final_dir + "/variants.tsv";
    if (!fs::exists(done)) {
        const std::string tmp = final_dir + ".tmp" + std::to_string(::getpid());
        std::error_code ec;
        fs::remove_all(tmp, ec);
        if (vtlo::Run_Program({"/usr/bin/python3", script, tmp}) != 0) return {};
        fs::rename(tmp, final_dir, ec);
        if (ec) fs::remove_all(tmp, ec);  // another test process put it in place first
    }
    if (!fs::exists(done)) return {};
    dir = final_dir;
    return dir;
}

}  // namespace vtlo_test
