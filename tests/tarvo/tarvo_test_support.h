// Helpers of the Tarvo tests: a configuration record written out field by
// field (so a failed comparison names the field), text split into lines, and
// a temporary working folder that the test runs in, a limit to the size of
// the files the process writes, and the files of a folder.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_format.h"

namespace tarvo_test {

inline std::string Describe(const vtlo::TARVO_CONFIG_TYPE& c) {
    std::ostringstream s;
    s << "data_dir=[" << c.data_dir << "]\n"
      << "monitor=" << c.monitor << " scale_to_time=" << c.scale_to_time << " regulation_temp=" << c.regulation_temp
      << "\nfill_library=" << c.fill_library << " nudge_ub_every=" << c.nudge_ub_every
      << " print_level=" << c.print_level << " hkl_format=" << c.hkl_format << "\nwindow=" << c.i_first << ","
      << c.i_last << "," << c.j_first << "," << c.j_last << "," << c.k_first << "," << c.k_last
      << " saved=" << c.k_first_saved << "," << c.k_last_saved << "\nyear_cycle=" << c.year_cycle
      << " n_neighbours=" << c.n_neighbours << " invert_x=" << c.invert_x << " invert_z=" << c.invert_z << "\n";
    auto real = [&](const char* name, float v) { s << name << "=" << v << " "; };
    real("contour_level", c.contour_level);
    real("dead_time", c.dead_time);
    real("weak_volume", c.weak_volume);
    real("strong_factor", c.strong_factor);
    real("sigbg_limit", c.sigbg_limit);
    real("fill_limit", c.fill_limit);
    real("centre_limit", c.centre_limit);
    s << "\n";
    real("sample_det_dist", c.sample_det_dist);
    real("hor_offset", c.hor_offset);
    real("ver_offset", c.ver_offset);
    real("omega_offset", c.omega_offset);
    real("wavelength", c.wavelength);
    real("pix_size_1", c.pix_size_1);
    real("pix_size_2", c.pix_size_2);
    s << "\nub_given=" << c.ub_given << " ub=";
    for (auto& r : c.ub)
        for (float v : r) s << v << " ";
    s << "\ntwin_given=" << c.twin_given << " ub_twin=";
    for (auto& r : c.ub_twin)
        for (float v : r) s << v << " ";
    s << "\nneighbours=";
    for (auto& r : c.neighbours)
        for (float v : r) s << v << " ";
    s << "\ninstrument=[" << c.instrument << "] nexus_numors=" << c.nexus_numors << " npix=" << c.npix_1 << ","
      << c.npix_2 << "\nintervals=";
    for (auto& r : c.numor_intervals) s << "(" << r[0] << "," << r[1] << ")";
    s << "\n";
    return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

inline std::string Slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void Put(const std::string& p, const std::string& text) {
    std::filesystem::path path(p);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A fresh folder that is the working folder while the object lives.
class Work_Folder {
public:
    explicit Work_Folder(const std::string& tag) {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("tarvo_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~Work_Folder() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path old_, dir_;
};

// While the object lives, no file of the process grows past `bytes` (a
// write past it fails, as on a full disk; SIGXFSZ is ignored meanwhile).
class File_Size_Limit {
public:
    explicit File_Size_Limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = old_;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~File_Size_Limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    File_Size_Limit(const File_Size_Limit&) = delete;
    File_Size_Limit& operator=(const File_Size_Limit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// Every file of the working folder (hidden ones included) with its bytes.
inline std::map<std::string, std::string> Folder_Files() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.is_regular_file()) out[e.path().filename().string()] = Slurp(e.path().string());
    return out;
}

// The hidden files of a folder (a result's temporary file is one).
inline std::vector<std::string> Hidden_Files(const std::string& folder = ".") {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') out.push_back(name);
    }
    return out;
}

}  // namespace tarvo_test
