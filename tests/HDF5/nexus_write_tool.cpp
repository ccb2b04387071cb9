// Writes NeXus scans through the module's writers for the Python tests, which
// read the files with h5py and h5dump, and prints each record written (or the
// result of the job) as one JSON line.
//
//   nexus_write_tool [--state FILE.h5] [--fsize BYTES]   < jobs
//
// One job per line, fields separated by tabs:
//   simple  case  path  fail  deflate  counts_out
//   vnexus  case  path  fail  deflate  counts_out  strided(0|1)
//   powder  path  (READ_NEXUS, then NEXUS_TO_POWDER_NUMOR)
//   calib   file  dataset path  instrument  (READ_CALIBRATION; err_nexus is
//           not reset between jobs)
// case: the options of nexus_write_cases.h; fail: "-" or n, the n-th write
// call fails; deflate: "-" or the filter check's forced answer; counts_out:
// "-" or a file that receives the record's counts (native int32, storage
// order [frame][x][z]). For vnexus the counts are the case's, written as the
// first plane of avcounts (strided 1: every other element of a larger
// array), with gamma and nu of its first frame.
//
// --state: as nexus_tool, the caller's own HDF5 file, dataset and error
// handler are checked after every job. --fsize: the process's file-size limit
// (RLIMIT_FSIZE), with SIGXFSZ ignored, so that a write runs out of room.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "HDF5/vtlo_hdf5.h"
#include "tests/HDF5/nexus_write_cases.h"
#include "tests/support/nexus_json.h"
#include "tests/support/split_text.h"

namespace {

using namespace vtlo_test;

std::string Record_Json(const vtlo::NEXUS_TYPE& n) { return "{" + Record_Fields(n).substr(1) + "}"; }

std::string Powder_Json(const vtlo::POWDER_NUMOR_TYPE& p) {
    std::ostringstream o;
    o << "{\"numor\":" << p.numor << ",\"manip\":" << p.manip << ",\"calc_type\":" << p.calc_type;
    o << ",\"header\":\"" << Hex(p.header) << "\",\"instrument\":\"" << Hex(p.instrument) << "\",\"title\":\""
      << Hex(p.title) << "\",\"scan_type\":\"" << Hex(p.scan_type) << "\"";
    auto list = [&](const char* k, const float* v, std::size_t n) {
        o << ",\"" << k << "\":[";
        for (std::size_t i = 0; i < n; ++i) o << (i ? "," : "") << Num(v[i]);
        o << "]";
    };
    list("angles", p.angles.data(), 5);
    list("scans", p.scans.data(), 3);
    list("conditions", p.conditions.data(), 5);
    o << ",\"monitor\":" << Num(p.monitor) << ",\"time\":" << Num(p.time) << ",\"wave\":" << Num(p.wave);
    o << ",\"npixels\":" << p.npixels << ",\"nframes\":" << p.nframes << ",\"nangles\":" << p.nangles;
    o << ",\"tmc_ang\":{\"rows\":" << p.tmc_ang.rows() << ",\"cols\":" << p.tmc_ang.cols() << "}";
    list("tmc_values", p.tmc_ang.data(), static_cast<std::size_t>(p.tmc_ang.rows()) * p.tmc_ang.cols());
    o << ",\"counts\":{\"rows\":" << p.counts.rows() << ",\"cols\":" << p.counts.cols() << "}";
    list("count_values", p.counts.data(), static_cast<std::size_t>(p.counts.rows()) * p.counts.cols());
    return o.str() + "}";
}

}  // namespace

int main(int argc, char** argv) {
    State state;
    bool with_state = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--state" && i + 1 < argc) {
            if (!state.setup(argv[++i])) {
                std::cerr << "cannot set up the HDF5 state file\n";
                return 2;
            }
            with_state = true;
        } else if (a == "--fsize" && i + 1 < argc) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(std::stoll(argv[++i]));
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) {
                std::cerr << "cannot set the file-size limit\n";
                return 2;
            }
        } else {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = Split_Fields(line, '\t');
        std::ostringstream o;
        if (f[0] == "powder" && f.size() == 2) {
            vtlo::NEXUS_TYPE n;
            vtlo::READ_NEXUS(f[1], n);
            o << "{\"err_nexus\":" << (vtlo::err_nexus ? "true" : "false") << ",\"powder\":"
              << Powder_Json(vtlo::NEXUS_TO_POWDER_NUMOR(n));
        } else if (f[0] == "calib" && f.size() == 4) {
            vtlo::CALIBRATION_DETECTOR_TYPE cal;
            cal.ndet = 99;  // the reader resets the record first
            vtlo::READ_CALIBRATION(f[1], f[2], f[3], cal);
            o << "{\"err_nexus\":" << (vtlo::err_nexus ? "true" : "false") << ",\"ERR_NEXUS_MESS\":\""
              << Hex(vtlo::ERR_NEXUS_MESS) << "\",\"calib\":{\"name\":\"" << Hex(cal.name_instrm)
              << "\",\"ndet\":" << cal.ndet << ",\"ncells\":" << cal.ncells
              << ",\"posx_set\":" << (cal.posx_set ? "true" : "false") << ",\"posx\":[";
            for (std::size_t i = 0; i < cal.posx.size(); ++i) o << (i ? "," : "") << Num(cal.posx[i]);
            o << "],\"effic\":{\"rows\":" << cal.effic.rows() << ",\"cols\":" << cal.effic.cols() << ",\"values\":[";
            const std::size_t ne = static_cast<std::size_t>(cal.effic.rows()) * cal.effic.cols();
            for (std::size_t i = 0; i < ne; ++i) o << (i ? "," : "") << Num(cal.effic.data()[i]);
            o << "]},\"active\":{\"rows\":" << cal.active.rows() << ",\"cols\":" << cal.active.cols()
              << ",\"values\":[";
            const std::size_t na = static_cast<std::size_t>(cal.active.rows()) * cal.active.cols();
            for (std::size_t i = 0; i < na; ++i) o << (i ? "," : "") << int(cal.active.data()[i]);
            o << "]}}";
        } else if ((f[0] == "simple" && f.size() == 6) || (f[0] == "vnexus" && f.size() == 7)) {
            Write_Case c;
            try {
                c = Parse_Case(f[1]);
            } catch (const std::exception& e) {
                std::cerr << e.what() << "\n";
                return 2;
            }
            Set_Current(c);
            const vtlo::NEXUS_TYPE rec = Make_Record(c);
            if (f[4] != "-") vtlo::H5_Force_Deflate_Check(std::stoi(f[4]));
            vtlo::H5_Fail_Write_Call(f[3] != "-" ? std::stoll(f[3]) : 0);
            if (f[0] == "simple") {
                std::optional<bool> table, raw;
                if (c.on("table")) table = true;
                if (c.on("raw")) raw = true;
                vtlo::WRITE_SIMPLE_NEXUS(f[2], rec, table, raw);
            } else {
                const int nz = rec.nz, nx = rec.nx, nf = rec.nframes;
                std::vector<int32_t> sparse;
                vtlo::Array3_View<const int32_t> view(rec.counts.data(), nz, nx, nf);
                if (f[6] == "1") {
                    sparse.assign(2 * rec.counts.size(), -7);
                    for (std::size_t i = 0; i < rec.counts.size(); ++i) sparse[2 * i] = rec.counts.data()[i];
                    view = vtlo::Array3_View<const int32_t>(sparse.data(), nz, nx, nf, 2, 2 * nz, 2 * nz * nx);
                }
                vtlo::WRITE_VNEXUS(f[2], rec.angles(4, 1), rec.angles(7, 1), view, rec);
            }
            const int64_t calls = vtlo::H5_Write_Calls();
            vtlo::H5_Fail_Write_Call(0);
            vtlo::H5_Force_Deflate_Check(-1);
            o << "{\"err_nexus\":" << (vtlo::err_nexus ? "true" : "false") << ",\"ERR_NEXUS_MESS\":\""
              << Hex(vtlo::ERR_NEXUS_MESS) << "\",\"calls\":" << calls << ",\"record\":" << Record_Json(rec);
            if (f[5] != "-") {
                std::FILE* out = std::fopen(f[5].c_str(), "wb");
                if (out == nullptr ||
                    std::fwrite(rec.counts.data(), sizeof(int32_t), rec.counts.size(), out) != rec.counts.size()) {
                    std::cerr << "cannot write " << f[5] << "\n";
                    return 2;
                }
                std::fclose(out);
            }
        } else {
            std::cerr << "bad job line: " << line << "\n";
            return 2;
        }
        if (with_state) o << ",\"state\":" << state.check();
        o << "}";
        std::cout << o.str() << std::endl;
    }
    return 0;
}
