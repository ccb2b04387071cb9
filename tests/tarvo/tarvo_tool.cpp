// Drives Tarvo's per-numor and per-reflection routines for the Python tests,
// which compare their results with numpy and gemmi.
//
//   tarvo_tool load key=value ... numor
//     Configures a detector (rows, cols, data_dir, nexus, invert_x,
//     invert_z, k_last, dead_time, instrument, year_cycle; ans=<file> opens
//     the listing; alphas=<file> reads the detector efficiencies), calls Load_Numor and prints the module variables it
//     fills, one item a line: "<name> <values...>"; the frame arrays as
//     "frame_counts" and "oriented_counts" (TarvoLegacy, which has no pixel
//     order step: "frame_counts" only), frame by frame, rows, columns.
//
// The other commands read their numbers from standard input, arrays of
// voxels frame by frame, then row by row (window positions):
//   tarvo_tool box       M(9) limits(3) centre(3) scale scales(3)
//                        window(i_first i_last j_first j_last k_first k_last)
//                        rows cols mask(rows x cols, row by row)
//     Ellipsoid_Box then Classify_Voxels on a fresh voxel_class; prints
//     "upper", "lower", "flags" (17) and "classes" over the limits.
//   tarvo_tool flatten   window(6) rows cols row_size col_size dist gamma0 nu0
//                        r0 c0 f0 coupling step classes(window) counts(window)
//     prints "counts" after Flatten_Two_Theta_Background.
//   tarvo_tool ellipse   numor h k l M(9) col0 row0 f0 q1 q2 q3 k_first k_last
//     writes Ellipsoids/NNNNNN_2d.elp in the working folder.
//   tarvo_tool solve     n A(n x n, row by row) b(n)
//     prints "x" or "singular".
//   tarvo_tool ubm       normal_beam dist ver_offset hor_offset omega_offset
//                        ub(9) A(12 x 12) b(12)
//     Write_UB_Offsets; prints "written", "x", "cleared" (A and b all 0) and
//     each line of the .ubm block as "ubm <line>". Nothing is left in the
//     working folder.
//   tarvo_tool domain    rows cols row_size col_size dist window(6) nframes
//                        geometry hkl(3) angles(5) ub(9) ub_given working_ub(9)
//                        step wave coupling gamma_rate hor ver ome
//                        n_neighbours neighbours(6 x 3) have_twin twin_M(9)
//                        twin_ub(9)
//     Numor_Geometry on a numor of zero counts (scanned angle s(f) = omega +
//     (f - (nframes div 2 + 1)) x step, 2theta of the frames 2theta +
//     gamma_rate x (s(f) - omega), time 1, monitor 1000; coupling is the
//     numor's recorded factor); prints its console lines, then "ok", "hp",
//     "dh", "centre", "coupling" (the factor used), "N" (9), "D" (9),
//     "displacements" (n x 3), "twin_q", "twin_disp" and "marks" over the
//     region.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_efficiency.h"
#include "programs/tarvo/tarvo_integrate.h"
#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_printouts.h"
#include "programs/tarvo/tarvo_ubsolve.h"
#include "programs/tarvo/tarvo_voxels.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_platform.h"
#include "tests/tarvo/tarvo_test_support.h"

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
    std::string ans, alphas;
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
        else if (key == "alphas") alphas = val;
        else {
            std::fprintf(stderr, "unknown setting %s\n", key.c_str());
            return 2;
        }
    }
    det_rows = config.npix_1;
    det_cols = config.npix_2;
    Allocate_Pixel_Arrays();
    if (!alphas.empty()) {
        Read_Detector_Efficiency_Matrix(alphas);
        if (err_eff) {
            std::fprintf(stderr, "%s\n", err_eff_mess.c_str());
            return 2;
        }
    }
    if (!ans.empty()) output_files[".ans"] = std::make_unique<Tarvo_File>(ans, std::fopen(ans.c_str(), "w"));
    Load_Numor(numor);
    std::printf("err %d\nmess %s\npath %s\n", err_prog ? 1 : 0, err_prog_mess.c_str(), numor_path.c_str());
    const Tarvo_Numor_View& n = current_numor;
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
    if (!Tarvo_Legacy_Build()) Put_Stack("oriented_counts", oriented_counts, nf);
    for (auto& [ext, f] : output_files) f->Close();
    return 0;
}

// The next number of standard input (integers may be written as reals).
template <class T>
T Next() {
    double v = 0.0;
    if (!(std::cin >> v)) {
        std::fprintf(stderr, "input ends early\n");
        std::exit(2);
    }
    return static_cast<T>(v);
}

Tarvo_Mat3 Next_Mat3() {
    Tarvo_Mat3 m{};
    for (auto& r : m)
        for (float& x : r) x = Next<float>();
    return m;
}

void Window() {
    config.i_first = Next<int>();
    config.i_last = Next<int>();
    config.j_first = Next<int>();
    config.j_last = Next<int>();
    config.k_first = Next<int>();
    config.k_last = Next<int>();
}

void Detector(int rows, int cols) {
    config.npix_1 = det_rows = rows;
    config.npix_2 = det_cols = cols;
    Allocate_Pixel_Arrays();
}

int Box() {
    Reset_Tarvo_State();
    Reset_Masked_Pixels();
    const Tarvo_Mat3 M = Next_Mat3();
    std::array<int32_t, 3> limits{}, upper{}, lower{};
    std::array<float, 3> centre{}, scales{};
    for (auto& v : limits) v = Next<int>();
    for (auto& v : centre) v = Next<float>();
    const float scale = Next<float>();
    for (auto& v : scales) v = Next<float>();
    Window();
    const int rows = Next<int>(), cols = Next<int>();
    const TARVO_CONFIG_TYPE window = config;
    Detector(rows, cols);
    config = window;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) pixel_mask(r, c) = Next<int>();
    Refl_Flags flags{};
    Ellipsoid_Box(M, limits, centre, scale, upper, lower, flags);
    Classify_Voxels(M, centre, scales, voxel_class, upper, lower, pixel_mask, flags);
    Put("upper", {double(upper[0]), double(upper[1]), double(upper[2])});
    Put("lower", {double(lower[0]), double(lower[1]), double(lower[2])});
    Put("flags", First(flags, Refl_Flag_Count));
    std::vector<double> v;
    for (int f = 1; f <= limits[2]; ++f)
        for (int r = 1; r <= limits[0]; ++r)
            for (int c = 1; c <= limits[1]; ++c) v.push_back(voxel_class(r, c, f));
    Put("classes", v);
    return 0;
}

int Flatten() {
    Reset_Tarvo_State();
    Window();
    const TARVO_CONFIG_TYPE window = config;
    const int rows = Next<int>(), cols = Next<int>();
    Detector(rows, cols);
    config = window;
    row_pixel_size = Next<float>();
    col_pixel_size = Next<float>();
    config.sample_det_dist = Next<float>();
    float a[7];
    for (float& x : a) x = Next<float>();
    const int wr = config.i_last - config.i_first + 1, wc = config.j_last - config.j_first + 1,
              wf = config.k_last - config.k_first + 1;
    for (int f = 1; f <= wf; ++f)
        for (int r = 1; r <= wr; ++r)
            for (int c = 1; c <= wc; ++c) voxel_class(r, c, f) = Next<int>();
    for (int f = 1; f <= wf; ++f)
        for (int r = 1; r <= wr; ++r)
            for (int c = 1; c <= wc; ++c) work_counts(r, c, f) = Next<float>();
    Flatten_Two_Theta_Background(voxel_class, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    std::vector<double> v;
    for (int f = 1; f <= wf; ++f)
        for (int r = 1; r <= wr; ++r)
            for (int c = 1; c <= wc; ++c) v.push_back(work_counts(r, c, f));
    Put("counts", v);
    return 0;
}

int Ellipse() {
    Reset_Tarvo_State();
    const int32_t numor = Next<int>();
    float hkl[3];
    for (float& x : hkl) x = Next<float>();
    const Tarvo_Mat3 M = Next_Mat3();
    float a[6];
    for (float& x : a) x = Next<float>();
    config.k_first = Next<int>();
    config.k_last = Next<int>();
    Make_Directories("Ellipsoids");
    Write_Ellipses_2D(numor, hkl[0], hkl[1], hkl[2], M, a[0], a[1], a[2], a[3], a[4], a[5]);
    return 0;
}

int Solve() {
    const int n = Next<int>();
    if (n < 1 || n > 100) return 2;
    std::vector<double> A(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n)), x;
    for (double& v : A) v = Next<double>();
    for (double& v : b) v = Next<double>();
    if (Solve_Linear_System(A, b, n, x))
        Put("x", x);
    else
        std::printf("singular\n");
    return 0;
}

int Ubm() {
    Reset_Tarvo_State();
    const int32_t normal_beam = Next<int>();
    config.sample_det_dist = Next<float>();
    config.ver_offset = Next<float>();
    config.hor_offset = Next<float>();
    config.omega_offset = Next<float>();
    config.ub = Next_Mat3();
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    for (auto& r : A)
        for (float& v : r) v = Next<float>();
    for (float& v : b) v = Next<float>();
    // The block goes to a file of the system's temporary folder, read back
    // and removed.
    const std::string ubm =
        (std::filesystem::temp_directory_path() / ("tarvo_tool_" + std::to_string(::getpid()) + ".ubm")).string();
    output_files[".ubm"] = std::make_unique<Tarvo_File>(ubm, std::fopen(ubm.c_str(), "w"));
    const bool written = Write_UB_Offsets(A, b, x, normal_beam);
    Close_Output_File(".ubm");
    const std::string block = tarvo_test::Slurp(ubm);
    std::filesystem::remove(ubm);
    bool cleared = true;
    for (const auto& r : A)
        for (float v : r) cleared &= v == 0.0f;
    for (float v : b) cleared &= v == 0.0f;
    std::printf("written %d\ncleared %d\n", written ? 1 : 0, cleared ? 1 : 0);
    Put("x", First(x, 12));
    for (const auto& line : tarvo_test::Lines(block)) std::printf("ubm %s\n", line.c_str());
    return 0;
}

int Domain() {
    Reset_Tarvo_State();
    Set_Config_Defaults(config);
    const int rows = Next<int>(), cols = Next<int>();
    Detector(rows, cols);
    row_pixel_size = config.pix_size_1 = Next<float>();
    col_pixel_size = config.pix_size_2 = Next<float>();
    config.sample_det_dist = Next<float>();
    Window();
    config.k_first_saved = config.k_first;
    config.k_last_saved = config.k_last;
    Tarvo_Numor num;
    num.numor = 1;
    num.nframes = Next<int>();
    num.geometry = Next<int>();
    for (float& x : num.hkl) x = Next<float>();
    for (float& x : num.angles) x = Next<float>();
    num.ub = Next_Mat3();
    config.ub_given = Next<int>() != 0;
    const Tarvo_Mat3 working = Next_Mat3();
    if (config.ub_given) config.ub = working;
    num.step = Next<float>();
    num.wave = Next<float>();
    num.coupling = Next<float>();
    const float gamma_rate = Next<float>();
    config.hor_offset = Next<float>();
    config.ver_offset = Next<float>();
    config.omega_offset = Next<float>();
    config.n_neighbours = Next<int>();
    for (auto& v : config.neighbours)
        for (float& x : v) x = Next<float>();
    Tarvo_Run_State st;
    st.have_twin = Next<int>() != 0;
    st.twin_M = Next_Mat3();
    config.ub_twin = Next_Mat3();
    if (num.nframes < 1 || num.nframes > Tarvo_Max_Frames) return 2;
    const std::size_t nf = std::size_t(num.nframes);
    num.time.assign(nf, 1.0f);
    num.monitor.assign(nf, 1000.0f);
    num.gamma.resize(nf);
    num.scan.resize(nf);
    for (int f = 1; f <= num.nframes; ++f) {
        const std::size_t i = std::size_t(f - 1);
        num.scan[i] = num.angles[2] + float(f - (num.nframes / 2 + 1)) * num.step;
        num.gamma[i] = num.angles[3] + gamma_rate * (num.scan[i] - num.angles[2]);
    }
    const Tarvo_Stack<float> counts(rows, cols, num.nframes, 0.0f);
    num.counts = &counts;
    Numor_Work w;
    const bool ok = Numor_Geometry(num, st, w);
    std::printf("ok %d\n", ok ? 1 : 0);
    if (!ok) return 0;
    Put("hp", First(w.hp, 3));
    Put("dh", First(w.dh, 3));
    Put("centre", {w.C1, w.C2, w.CF});
    Put("coupling", {w.coupling});
    std::vector<double> n, D, d;
    for (const auto& r : w.N)
        for (double x : r) n.push_back(x);
    Put("N", n);
    for (const auto& r : w.D)
        for (double x : r) D.push_back(x);
    Put("D", D);
    for (int k = 0; k < w.n_vectors; ++k)
        for (float x : w.displacements[std::size_t(k)]) d.push_back(x);
    Put("displacements", d);
    Put("twin_q", {w.twin_q});
    Put("twin_disp", First(w.twin_disp, 3));
    std::vector<double> marks;
    for (int f = 1; f <= w.W; ++f)
        for (int r = 1; r <= w.R1; ++r)
            for (int c = 1; c <= w.R2; ++c) marks.push_back(voxel_class(r, c, f));
    Put("marks", marks);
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
    if (cmd == "box") return Box();
    if (cmd == "flatten") return Flatten();
    if (cmd == "ellipse") return Ellipse();
    if (cmd == "solve") return Solve();
    if (cmd == "ubm") return Ubm();
    if (cmd == "domain") return Domain();
    std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
    return 2;
}
