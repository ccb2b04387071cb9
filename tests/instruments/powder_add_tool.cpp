// Drives the powder-numor summation and addition for the Python tests.
// Reads whitespace-separated tokens from standard input:
//   sum <code> <n_numors> <with calibration 0/1> <with norm 0/1> <norm value>
//       then per numor: <active> <numor> <wave> <start> <step> <monitor> <time>
//       <ncells> <counts...>; with a calibration: <effic x ncells> <active x ncells>
//   k8 <a> <shift> <64 counts of bank 2>   one K8 numor, the other banks
//                                          zero, bank 1 shifted by the
//                                          calibration; the points of bank 2
//   k24s <J> <values...>                   J one-cell numors of two frames at
//                                          10 and 20 degrees, the first
//                                          frame's count the value
// and prints "key values..." lines (reals with nine significant digits).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"

using namespace vtlo;

namespace {

// Each value brings its own leading blank, so an empty vector prints the bare key and a line never
// ends in a blank.
void print(const char* key, const std::vector<float>& v) {
    std::printf("%s", key);
    for (float x : v) std::printf(" %.9g", static_cast<double>(x));
    std::printf("\n");
}

void print_pattern(const DIFFPAT_E_TYPE& p) {
    print("x", p.x);
    print("y", p.y);
    print("sigma", p.sigma);
    std::printf("contributions");
    for (int32_t c : p.contributions) std::printf(" %d", c);
    // The leading newline closes the contributions line, which the loop above leaves open.
    std::printf("\nnorm_monitor %.9g\nmonitor %.9g\n", double(p.norm_monitor), double(p.monitor));
}

}  // namespace

int main() {
    std::string mode;
    // One process serves many requests. A failed read of the mode word, as at end of input, ends
    // the loop with exit code 0.
    while (std::cin >> mode) {
        if (mode == "sum") {
            std::string code;
            int n = 0, with_cal = 0, with_norm = 0;
            float norm = 0;
            // The norm value is read even when with_norm is 0, so a request has to carry a
            // placeholder there or the numors that follow are read one token off.
            std::cin >> code >> n >> with_cal >> with_norm >> norm;
            std::vector<POWDER_NUMOR_TYPE> list(static_cast<std::size_t>(n));
            std::vector<bool> active(static_cast<std::size_t>(n));
            int ncells = 0;
            for (int i = 0; i < n; ++i) {
                int a = 0;
                auto& r = list[static_cast<std::size_t>(i)];
                // ncells is overwritten by each numor, and the last one sizes the calibration
                // tables below. A request with a calibration therefore needs the same ncells in
                // all its numors.
                std::cin >> a >> r.numor >> r.wave >> r.scans[0] >> r.scans[1] >> r.monitor >> r.time >> ncells;
                active[static_cast<std::size_t>(i)] = a != 0;
                r.npixels = ncells;
                r.nframes = 1;
                r.instrument = code;
                r.counts = Numor_Table<float>(ncells, 1, 0.0f);
                for (int c = 1; c <= ncells; ++c) std::cin >> r.counts(c, 1);
            }
            CALIBRATION_DETECTOR_TYPE cal;
            if (with_cal) {
                // The cells of the numor become detectors of one cell each, so count (c, 1)
                // belongs to calibration entry (1, c).
                cal.ndet = ncells;
                cal.ncells = 1;
                cal.effic = Numor_Table<float>(1, ncells, 1.0f);
                cal.active = Numor_Table<uint8_t>(1, ncells, 1);
                for (int c = 1; c <= ncells; ++c) std::cin >> cal.effic(1, c);
                for (int c = 1; c <= ncells; ++c) {
                    // The flag goes through an int because extraction into a uint8_t takes a
                    // character: "0" would be stored as 48 and count as active.
                    int a = 0;
                    std::cin >> a;
                    cal.active(1, c) = static_cast<uint8_t>(a);
                }
            }
            POWDER_NUMOR_TYPE sum;
            Sum_Powder_Numors(list, n, active, sum, with_cal ? &cal : nullptr);
            // Printed before the conversion below, since both results are read from the same
            // Lib_Error.
            std::printf("ierr %d\nnumor %d\nsum_monitor %.9g\nsum_time %.9g\n", Lib_Error.ierr, sum.numor,
                        double(sum.monitor), double(sum.time));
            std::vector<float> counts;
            for (int c = 1; c <= sum.counts.rows(); ++c) counts.push_back(sum.counts(c, 1));
            print("counts", counts);
            DIFFPAT_E_TYPE p;
            // The optional keeps a norm of 0 apart from no norm at all, which is why the request
            // has a separate flag for it.
            Powder_Numor_To_DiffPattern(sum, p, with_norm ? std::optional<float>(norm) : std::nullopt);
            std::printf("ierr2 %d\n", Lib_Error.ierr);
            print_pattern(p);
        } else if (mode == "k8") {
            std::vector<POWDER_NUMOR_TYPE> list(1);
            auto& r = list[0];
            Initialize_Powder_Numor(r, 9, 64, 9);
            r.instrument = "K8";
            r.monitor = 1000.0f;
            CALIBRATION_DETECTOR_TYPE cal;
            cal.ndet = 9;
            cal.ncells = 64;
            // Sized before the shift is read into posx[0]; the other eight banks keep a shift of
            // 0.
            cal.posx.assign(9, 0.0f);
            // Efficiencies of 1 and all cells active leave the shift of bank 1 as the one setting
            // in this record that the request varies.
            cal.effic = Numor_Table<float>(64, 9, 1.0f);
            cal.active = Numor_Table<uint8_t>(64, 9, 1);
            std::cin >> r.tmc_ang(3, 1) >> cal.posx[0];
            for (int c = 1; c <= 64; ++c) std::cin >> r.counts(c, 2);
            DIFFPAT_E_TYPE p;
            Adding_Numors_K8_DiffPattern(list, 1, {true}, p, std::nullopt, 2, &cal);
            std::printf("ierr %d\n", Lib_Error.ierr);
            print_pattern(p);
        } else if (mode == "k24s") {
            int J = 0;
            std::cin >> J;
            std::vector<POWDER_NUMOR_TYPE> list(static_cast<std::size_t>(J));
            // The numors are set up alike except for the count of their first frame, so a spread
            // in the result can come from that value alone.
            for (auto& r : list) {
                Initialize_Powder_Numor(r, 1, 1, 2);
                r.instrument = "K24";
                r.tmc_ang(4, 1) = 10.0f;
                r.tmc_ang(4, 2) = 20.0f;
                r.tmc_ang(2, 1) = r.tmc_ang(2, 2) = 100.0f;
                std::cin >> r.counts(1, 1);
            }
            DIFFPAT_E_TYPE p;
            Adding_Numors_K24S_DiffPattern(list, J, std::vector<bool>(static_cast<std::size_t>(J), true), p);
            // at() throws if the pattern came back empty, where [0] would read past the end.
            std::printf("ierr %d\ny1 %.9g\nsigma1 %.9g\nn1 %d\n", Lib_Error.ierr, double(p.y.at(0)),
                        double(p.sigma.at(0)), p.contributions.at(0));
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            // The number of tokens an unknown mode would carry cannot be known, so the tool cannot
            // find the start of the next request and stops.
            return 2;
        }
        std::printf("end\n");
        // Standard output to a pipe is block buffered; without the flush a caller that waits for
        // "end" before its next request would wait forever.
        std::fflush(stdout);
    }
    return 0;
}
