// Drives Tarvo's per-numor and per-reflection routines for the Python tests,
// which compare their results with numpy and gemmi.
//
//   tarvo_tool load key=value ... numor
//     Configures a detector (rows, cols, data_dir, nexus, invert_x,
//     invert_z, k_last, dead_time, instrument, year_cycle; ans=<file> opens
//     the listing), calls Load_Numor and prints the module variables it
//     fills, one item a line: "<name> <values...>"; the frame arrays as
//     "frame_counts" and "oriented_counts", frame by frame, rows, columns.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tarvo_numor.h"
#include "tarvo_vtlo_mod.h"

using namespace vtlo;

namespace {

void Put(const char* name, const std::vector<double>& v) {
    std::printf("%s", name);
    for (double x : v) std::printf(" %.9g", x);
    std::printf("\n");
}

template <class L>
std::vector<double> First(const L& list, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(list[static_cast<std::size_t>(i)]);
    return v;
}

void Put_Stack(const char* name, const Tarvo_Stack<float>& s, int nframes) {
    std::vector<double> v;
    for (int f = 1; f <= nframes; ++f)
        for (int i = 1; i <= det_rows; ++i)
            for (int j = 1; j <= det_cols; ++j) v.push_back(s(i, j, f));
    Put(name, v);
}

int Load(int argc, char** argv) {
    Reset_Tarvo_State();
    std::string ans;
    int32_t numor = 0;
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) {
            numor = std::atoi(arg.c_str());
            continue;
        }
        const std::string key = arg.substr(0, eq), val = arg.substr(eq + 1);
        const int iv = std::atoi(val.c_str());
        if (key == "rows") config.npix_1 = iv;
        else if (key == "cols") config.npix_2 = iv;
        else if (key == "data_dir") config.data_dir = val;
        else if (key == "nexus") config.nexus_numors = iv != 0;
        else if (key == "invert_x") config.invert_x = iv;
        else if (key == "invert_z") config.invert_z = iv;
        else if (key == "k_last") config.k_last = iv;
        else if (key == "dead_time") config.dead_time = std::strtof(val.c_str(), nullptr);
        else if (key == "instrument") config.instrument = val;
        else if (key == "year_cycle") config.year_cycle = iv;
        else if (key == "ans") ans = val;
        else {
            std::fprintf(stderr, "unknown setting %s\n", key.c_str());
            return 2;
        }
    }
    det_rows = config.npix_1;
    det_cols = config.npix_2;
    Allocate_Pixel_Arrays();
    if (!ans.empty()) output_files[".ans"] = std::make_unique<Tarvo_File>(ans, std::fopen(ans.c_str(), "w"));
    Load_Numor(numor);
    std::printf("err %d\nmess %s\npath %s\n", err_prog ? 1 : 0, err_prog_mess.c_str(), numor_path.c_str());
    const SXTAL_NUMOR_TYPE& n = current_numor;
    const int nf = n.nframes;
    std::printf("nframes %d\nnangles %d\nmanip %d\ncalc_type %d\n", nf, n.nangles, n.manip, n.calc_type);
    Put("hkl", First(n.hkl_min, 3));
    std::vector<double> ub;
    for (const auto& r : n.ub)
        for (float x : r) ub.push_back(x);
    Put("ub", ub);
    Put("step", {n.scans[1]});
    Put("wave", {n.wave});
    Put("coupling", {n.coupling_factor});
    Put("angles", First(n.angles, 5));
    Put("conditions", First(n.conditions, 5));
    if (err_prog || nf < 1 || nf > Tarvo_Max_Frames) return 0;
    Put("time", First(frame_time, nf));
    Put("monitor", First(frame_monitor, nf));
    Put("omega", First(frame_omega, nf));
    Put("gamma", First(frame_gamma, nf));
    for (int r = 1; r <= n.tmc_ang.rows(); ++r) {
        std::vector<double> v;
        for (int f = 1; f <= n.tmc_ang.cols(); ++f) v.push_back(n.tmc_ang(r, f));
        Put(("tmc" + std::to_string(r)).c_str(), v);
    }
    Put_Stack("frame_counts", frame_counts, nf);
    Put_Stack("oriented_counts", oriented_counts, nf);
    for (auto& [ext, f] : output_files) f->Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvo_tool load|... args\n");
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd == "load") return Load(argc, argv);
    std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
    return 2;
}
