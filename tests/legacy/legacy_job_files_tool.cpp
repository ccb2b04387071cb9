// Drives the job-file routines of the older structure-file module for the
// Python tests.
//
//   legacy_job_files_tool job FILE FIRST LAST
//       the job information of lines FIRST..LAST of FILE: one line per
//       pattern "pattern I KIND|" then the ranges, and the phase names
//
// Reals are printed with 9 significant digits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Read_Lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> l;
    std::size_t width = 1;
    for (std::string s; std::getline(in, s);) {
        width = std::max(width, s.size());
        l.push_back(s);
    }
    vtlo::Fixed_String_Array a(l.size(), width);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

void Put(const char* key, const INTERVAL_TYPE& r) {
    std::printf(" %s %.9g %.9g", key, static_cast<double>(r.low), static_cast<double>(r.high));
}

int Job(const char* path, int32_t first, int32_t last) {
    const vtlo::Fixed_String_Array lines = Read_Lines(path);
    JOB_INFO_TYPE j;
    Read_Job_Description(lines, first, last, j);
    std::printf("title %s|\n", std::string(j.title.Trimmed()).c_str());
    std::printf("counts %d %d %d\n", j.num_phases, j.num_patterns, j.num_commands);
    std::printf("uvwxy %.9g %.9g %.9g %.9g %.9g step %.9g backgd %.9g\n", double(j.par_u), double(j.par_v),
                double(j.par_w), double(j.par_x), double(j.par_y), double(j.step), double(j.background));
    for (int32_t i = 1; i <= j.num_patterns; ++i) {
        std::printf("pattern %d %s|", i, std::string(j.pattern_kind(i).Trimmed()).c_str());
        Put("sinthl", j.range_sinthl(i));
        Put("q", j.range_q(i));
        Put("d", j.range_d(i));
        Put("tth", j.range_two_theta(i));
        Put("energy", j.range_energy(i));
        Put("tof", j.range_tof(i));
        Put("wave", j.wavelength(i));
        std::printf(" ratio %.9g c1 %.9g c2 %.9g\n", double(j.ratio(i)), double(j.conv_const_1(i)),
                    double(j.conv_const_2(i)));
    }
    for (int32_t i = 1; i <= j.num_phases; ++i)
        std::printf("phase %d %s|\n", i, std::string(j.phase_name(i).Trimmed()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "job" && argc == 5) return Job(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: legacy_job_files_tool job FILE FIRST LAST\n");
    return 2;
}
