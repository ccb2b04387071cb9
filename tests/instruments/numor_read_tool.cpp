// Reads one raw numor through the library's readers and prints its record,
// for the Python tests of the documented numor layouts:
//
//   numor_read_tool sxtal|powder <instrument code> <file>
//
// prints "key value..." lines: the error (ierr, then the message), the
// identification texts in brackets, the header numbers, then the tables
// tmc_ang and counts as their sizes (rows, columns) and values, column by
// column (reals with nine significant digits).
#include <cstdio>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"

using namespace vtlo;

namespace {

void Put(const char* key, const std::string& text) { std::printf("%s [%s]\n", key, text.c_str()); }

template <class T, std::size_t N>
void Put(const char* key, const std::array<T, N>& v) {
    std::printf("%s", key);
    for (T x : v) std::printf(" %.9g", static_cast<double>(x));
    std::printf("\n");
}

void Put(const char* key, double v) { std::printf("%s %.9g\n", key, v); }

void Put_Table(const char* key, const Numor_Table<float>& t) {
    std::printf("%s %d %d", key, t.rows(), t.cols());
    for (int j = 1; j <= t.cols(); ++j)
        for (int i = 1; i <= t.rows(); ++i) std::printf(" %.9g", static_cast<double>(t(i, j)));
    std::printf("\n");
}

template <class R>
void Put_Common(const R& n) {
    std::printf("error %d [%s]\n", Lib_Error.ierr, Lib_Error.msg.c_str());
    Put("numor", n.numor);
    Put("instrument", n.instrument);
    Put("header", n.header);
    Put("title", n.title);
    Put("scan_type", n.scan_type);
    Put("manip", n.manip);
    Put("calc_type", n.calc_type);
    Put("wave", n.wave);
    Put("scans", n.scans);
    Put("conditions", n.conditions);
    Put("nframes", n.nframes);
    Put("npixels", n.npixels);
    Put("nangles", n.nangles);
    Put_Table("tmc_ang", n.tmc_ang);
    Put_Table("counts", n.counts);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: numor_read_tool sxtal|powder <code> <file>\n");
        return 2;
    }
    const std::string kind = argv[1];
    Clear_Error();
    if (kind == "sxtal") {
        SXTAL_NUMOR_TYPE n;
        Read_Sxtal_Numor(argv[3], argv[2], n);
        Put_Common(n);
        Put("hkl", n.hkl_min);
        Put("angles", n.angles);
        std::array<float, 9> ub{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ub[static_cast<std::size_t>(3 * i + j)] = n.ub[i][j];
        Put("ub", ub);
    } else {
        POWDER_NUMOR_TYPE n;
        Read_Powder_Numor(argv[3], argv[2], n);
        Put_Common(n);
        Put("monitor", n.monitor);
        Put("time", n.time);
    }
    return 0;
}
