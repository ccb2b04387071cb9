// Small input files of the Ombrix tests, written into a temporary folder
// that the test works in.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ombrix_test {

// Makes a fresh temporary folder and works in it while the guard lives.
class Temp_Folder_Guard {
public:
    Temp_Folder_Guard() {
        old_ = std::filesystem::current_path();
        std::string tmpl = (std::filesystem::temp_directory_path() / "ombrix_test_XXXXXX").string();
        if (char* p = mkdtemp(tmpl.data())) {
            dir_ = p;
            std::filesystem::current_path(dir_);
        }
    }
    ~Temp_Folder_Guard() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};

inline void write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::out | std::ios::trunc | std::ios::binary);
    f << text;
}

// An instrument file: nx columns, nz rows, gaps 1.5 (cathode) and 2.5
// (anode), five motors without offsets; det_type "" leaves the DET_TYPE
// line out.
inline std::string instrument_text(int nx, int nz, const std::string& det_type = "flat ipsd 2",
                                   const std::string& extra = "") {
    std::string t = "INFO test\nNAME D19T\nGEOM 2 Normal beam\nDIST_DET 500.0\nWAVE 1.2\n";
    t += "DIM_XZP " + std::to_string(nx * 1.5) + " " + std::to_string(nz * 2.5) + " " + std::to_string(nx) + " " +
         std::to_string(nz) + "\nGAPS_CA_AN 1.5 2.5\n";
    if (!det_type.empty()) t += "DET_TYPE " + det_type + "\n";
    t += "NUM_ANG 5\nANG_LIMITS\ngamma -180 180 0 1\nnu -90 90 0 1\nomega -360 360 0 1\nchi -360 360 0 1\n"
         "phi -360 360 0 1\n";
    return t + extra;
}

// One phase: a 5 A cubic UB and the group P 1.
inline std::string crystal_text() {
    return "phase 1\nubmat\n0.2 0 0\n0 0.2 0\n0 0 0.2\ngenerator spgr P 1\nend_phase\n";
}

}  // namespace ombrix_test
