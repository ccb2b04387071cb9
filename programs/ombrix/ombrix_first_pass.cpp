// First pass and strong test of Ombrix.
#include "programs/ombrix/ombrix_first_pass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_ellipsoid.h"
#include "programs/ombrix/ombrix_reports.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

namespace {

// The threads of the first pass (runtime/vtlo_threads.h). A test box whose
// frames hold this many cells or more is split frame by frame inside the
// strong test; smaller boxes are examined a reflection per thread. Costs on
// one thread of this machine, measured with bench/ombrix_first_pass_bench:
// a whole-scan box 0.4 ns a cell (the strong test alone), a reflection under
// the 40 x 40 x 40 box about 0.7 ms with its overlaps, masks and report
// (10 ns a cell of its test box).
constexpr int64_t Split_Frame_Cells = 16384;
// Both costs serve only to size the thread teams, so changing them alters the speed and not the
// results.
constexpr double Strong_Test_Ns_Per_Cell = 0.4;
constexpr double Examine_Ns_Per_Cell = 10.0;

}  // namespace

// Rounds all three coordinates to the nearest integer. On false, the elements of c before the
// failing one may already have been overwritten.
bool centre_of(const std::array<float, 3>& p, std::array<int32_t, 3>& c) {
    for (int a = 0; a < 3; ++a)
        if (!Checked_Nint(p[static_cast<std::size_t>(a)], c[static_cast<std::size_t>(a)])) return false;
    return true;
}

// Cell n covers the positions from n - 1 up to n in z and x, so these are floored after adding 1,
// while frames are rounded. Position (9.7, 20.2, 5.4) falls in cell (10, 21, 5). The sum is made
// in double so that the 1 is not lost on a large float.
bool predicted_cell_of(const std::array<float, 3>& p, std::array<int32_t, 3>& c) {
    for (int a = 0; a < 2; ++a)
        if (!Checked_Floor(double(p[static_cast<std::size_t>(a)]) + 1.0, c[static_cast<std::size_t>(a)])) return false;
    return Checked_Nint(p[2], c[2]);
}

// Sizes set by the user win over the instrument's default. The whole-scan default also decides how
// first_pass_report shares out its work, since that depends on the cells per frame of this size.
std::array<int32_t, 3> test_box_sizes(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan) {
    if (vtl.test_box_set) return vtl.test_box;
    const std::string name(Trim_Right(Lower_Case(Current_Instrm.name)));
    if (name == "k5" || name == "k12") return {scan.nz, scan.nx, scan.nframes};
    return {40, 40, 40};
}

// Finds a clipped background for each frame, counts the cells standing above it, and derives the
// estimated peak box, the totals and the centroid from their sums. build_mask must have run for
// r.tst_box on the calling thread. is_strong is cleared first and set only at the very end, so
// every early return leaves the reflection weak; only a box without usable cells also sets status.
void strong_test(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r) {
    const OMBRIX_BOX& tb = r.tst_box;
    const int32_t zlo = tb[0], xlo = tb[1], flo = tb[2], zhi = tb[3], xhi = tb[4], fhi = tb[5];
    r.is_strong = false;
    r.max_count = 0;
    // The frame range starts inverted, lower limit above upper, so it reads as empty if no frame
    // qualifies as part of the peak.
    r.est_box[5] = 0;
    r.est_box[2] = scan.nframes + 1;
    int32_t minf = scan.nframes + 1, maxf = 0;
    bool peak_found = false;

    out << Fmt("(/,4X,A)", "STRONG TEST:") << '\n';
    out << Fmt("(31X,8(A10))", "Nsigmas", "Min_Size", "Z_min", "Z_max", "X_min", "X_max", "F_min", "F_max") << '\n';
    out << Fmt_Listing("(8X,A23,F10.2,7(6X,I4),4X,A10,3I4)", "Strong test parameters:", vtl.Nsigma, vtl.Size, zlo, zhi, xlo, xhi,
               flo, fhi, "Box Size: ", tb[6], tb[7], tb[8])
        << '\n';
    out << Fmt("(/,41X,A3,6X,A3,7(4X,A))", "<Z>", "<X>", "Peak-points", "Bg-points", "Intensity", "Sig(I)", "Background",
               "Threshold", "No of cells")
        << '\n';

    // Clamped because a negative size converted to size_t would ask for a huge vector.
    const int32_t sz = std::max(tb[6], 0), sx = std::max(tb[7], 0);
    std::vector<int32_t> zcount(static_cast<std::size_t>(sz), 0), xcount(static_cast<std::size_t>(sx), 0);
    const OMBRIX_BOX_MASK& bm = box_mask();
    // Fetched before the parallel loop because box_mask() belongs to the calling thread; the
    // workers share this reference. When the mask is of another box, every frame stays without
    // cells and the test ends at the zero-points message.
    const bool cells_ok = !bm.empty() && bm.box == tb && scan.counts.allocated();
    const int angle_row = Trim_Right(scan.scan_type) == "canne" ? 6 : 3;

    // Per-frame statistics, independent between frames: computed in parallel,
    // each frame's sums in cell order by one thread, then combined and
    // reported in frame order below, so the result is the same for any
    // number of threads. Workers only read the scan and the box mask. Only
    // boxes with large frames (the whole-scan boxes) are split, on as many
    // threads as their cells repay: for small boxes a parallel region per
    // reflection costs more than it saves.
    struct Frame_Stats {
        // n is the number of cells left as background, K that of all unmasked cells and L that of
        // peak cells. b is the background per cell and s is Nsigma times its root. M sums the net
        // counts of all K cells, O those of the peak cells only, and wz and wx are the positions
        // weighted by the net counts of the peak cells.
        int64_t n = 0, K = 0, L = 0;
        double b = 0, s = 0, M = 0, O = 0, wz = 0, wx = 0;
        int32_t max_count = 0;
        // Stay empty in a frame without peak cells, which spares two allocations per frame; the
        // merge below goes by their actual size.
        std::vector<int32_t> zcount, xcount;
    };
    const int32_t nf = fhi >= flo ? fhi - flo + 1 : 0;
    std::vector<Frame_Stats> stats(static_cast<std::size_t>(nf));
    // Judged on the clipped box: 128 x 128 cells just reach the limit, while the default 40 x 40
    // has 1600 and stays on one thread.
    const bool split = nf > 1 && static_cast<int64_t>(sz) * static_cast<int64_t>(sx) >= Split_Frame_Cells;
    const int team = split ? Team_Size(nf, static_cast<double>(sz) * sx * nf * Strong_Test_Ns_Per_Cell) : 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
    for (int32_t f = flo; f <= fhi; ++f) {
        Frame_Stats& fs = stats[static_cast<std::size_t>(f - flo)];
        // The counts are copied once into a flat list, since the clipping below passes over them
        // repeatedly.
        std::vector<int32_t> vals;
        if (cells_ok)
            for (int32_t z = zlo; z <= zhi; ++z) {
                const OMBRIX_BOX_MASK::Row& row = bm.row(z, f);
                for (int32_t x = row.lo; x <= row.hi; ++x) vals.push_back(scan.counts(z, x, f));
            }
        int64_t n = static_cast<int64_t>(vals.size());
        int64_t G = 0;
        for (int32_t c : vals) G += c;
        double b = 0, s = 0;
        if (n > 0) {
            double Tprev = std::numeric_limits<double>::infinity();
            // Clips the peak out of the background: each round takes the mean of the cells left,
            // drops those above mean + s, and stops when none is dropped. With Nsigma 3, nine
            // cells of 1 and one of 100 give b = 10.9 and T near 20.8; the 100 goes, then b = 1
            // and T = 4 drop nothing.
            for (int k = 1;; ++k) {
                b = static_cast<double>(G) / static_cast<double>(n);
                s = vtl.Nsigma * std::sqrt(std::max(b, 0.0));
                const double T = b + s;
                int64_t cnt = 0, sum = 0;
                // The list itself is not shortened, so cells above the previous threshold are
                // already out of n and G; the test against Tprev keeps them from being subtracted
                // twice.
                for (int32_t c : vals)
                    if (c > T && (k == 1 || c <= Tprev)) ++cnt, sum += c;
                if (cnt == 0) break;
                n -= cnt;
                G -= sum;
                Tprev = T;
                if (k > vtl.max_iter) break;
                // Keeps the next round from dividing by zero.
                if (n == 0) {
                    b = 0;
                    s = 0;
                    break;
                }
            }
        }
        // The floor of 1 matters where the background is near zero: with b = 0 a single count is
        // not a peak cell, but two counts are.
        const double t = std::max(s, 1.0);
        int64_t K = 0, L = 0;
        double M = 0, O = 0, wz = 0, wx = 0;
        int32_t max_count = 0;
        // A second pass over the same cells is needed because the final background is known only
        // now.
        if (cells_ok)
            for (int32_t z = zlo; z <= zhi; ++z) {
                const OMBRIX_BOX_MASK::Row& row = bm.row(z, f);
                for (int32_t x = row.lo; x <= row.hi; ++x) {
                    const int32_t c = scan.counts(z, x, f);
                    ++K;
                    max_count = std::max(max_count, c);
                    const double net = c - b;
                    // Background cells are included, so M + b * K is the plain sum of the counts,
                    // which the error estimates below rely on.
                    M += net;
                    if (net > t) {
                        if (fs.zcount.empty()) {
                            fs.zcount.assign(static_cast<std::size_t>(sz), 0);
                            fs.xcount.assign(static_cast<std::size_t>(sx), 0);
                        }
                        ++L;
                        O += net;
                        ++fs.zcount[static_cast<std::size_t>(z - zlo)];
                        ++fs.xcount[static_cast<std::size_t>(x - xlo)];
                        wz += net * z;
                        wx += net * x;
                    }
                }
            }
        fs.n = n;
        fs.K = K;
        fs.L = L;
        fs.b = b;
        fs.s = s;
        fs.M = M;
        fs.O = O;
        fs.wz = wz;
        fs.wx = wx;
        fs.max_count = max_count;
    }

    int64_t tot_cells = 0, tot_peak = 0, tot_bg = 0;
    double tot_M = 0, tot_O = 0, tot_bgc = 0, tot_wz = 0, tot_wx = 0, tot_wf = 0;
    for (int32_t f = flo; f <= fhi; ++f) {
        const Frame_Stats& fs = stats[static_cast<std::size_t>(f - flo)];
        const int64_t n = fs.n, K = fs.K, L = fs.L;
        const double b = fs.b, M = fs.M, O = fs.O, wz = fs.wz, wx = fs.wx;
        const double t = std::max(fs.s, 1.0);
        r.max_count = std::max(r.max_count, fs.max_count);
        // Row and column counts are summed over all frames, including those with too few peak
        // cells to extend the frame range.
        for (std::size_t k = 0; k < fs.zcount.size(); ++k) zcount[k] += fs.zcount[k];
        for (std::size_t k = 0; k < fs.xcount.size(); ++k) xcount[k] += fs.xcount[k];
        // Frames with fewer than 10 peak cells do not widen the peak's frame range, though their
        // counts still enter the totals and the centroid.
        if (L >= 10) {
            minf = std::min(minf, f);
            maxf = std::max(maxf, f);
            peak_found = true;
        }
        // Each peak cell adds more than 1 to O, so O is positive whenever L is at least 1.
        const double zc = L >= 1 ? wz / O : 0.0, xc = L >= 1 ? wx / O : 0.0;
        tot_cells += K;
        tot_peak += L;
        tot_bg += n;
        tot_M += M;
        tot_O += O;
        tot_bgc += b * static_cast<double>(K);
        tot_wz += wz;
        tot_wx += wx;
        tot_wf += static_cast<double>(f) * O;
        float angle = 0;
        // A frame outside the angle table is reported with angle 0 rather than read past its end.
        if (scan.angles.allocated() && f >= 1 && f <= scan.angles.extent(2)) angle = scan.angles(angle_row, f);
        out << Fmt_Listing("(8X,A5,I5,2X,A5,F9.2,1X,2(F9.2),4X,I11,4X,I9,4X,F9.2,F10.2,4X,F10.2,4X,F9.2,4X,I11)", "Frame", f,
                   "Angle", angle, zc, xc, L, n, M, std::sqrt(std::max(b * static_cast<double>(K) + M, 0.0)), b, t, K)
            << '\n';
    }

    out << Fmt("(/,8X,A)", "Test results:") << '\n';
    // Must come before the divisions by tot_cells. The non-zero status also keeps the reflection
    // out of strong_offset_line.
    if (tot_cells == 0) {
        out << Fmt("(/,12X,A)", "Number of total points is zero. Integration aborted.") << '\n';
        r.status = 1;
        return;
    }
    // The 64-bit totals are capped at the largest int32_t instead of wrapping around.
    r.test_peak_points = static_cast<int32_t>(std::min<int64_t>(tot_peak, std::numeric_limits<int32_t>::max()));
    r.test_bg_points = static_cast<int32_t>(std::min<int64_t>(tot_bg, std::numeric_limits<int32_t>::max()));
    r.test_net = static_cast<float>(tot_M);
    // Frames weigh in by their unmasked cells: 100 cells at 2 and 300 cells at 4 give 1400 / 400 =
    // 3.5.
    r.test_bg_pixel = static_cast<float>(tot_bgc / static_cast<double>(tot_cells));
    // The net total plus the background total is the raw count, and its square root is the
    // counting error: 100 net over 400 background gives the root of 500, about 22.4.
    r.test_net_sig = tot_M + tot_bgc > 0 ? static_cast<float>(std::sqrt(tot_M + tot_bgc)) : 0.0f;
    if (!peak_found) {
        out << Fmt("(12X,A)", "Peak size cannot be estimated. Reflection will be treated as WEAK:") << '\n';
        return;
    }
    // Estimated peak box: the rows and columns holding 5 peak cells or more.
    auto span = [](const std::vector<int32_t>& cnt, int32_t base, int32_t& lo, int32_t& hi) {
        // first and last count from 1 so that 0 can mean none found, in which case lo and hi are
        // left alone. With base 21 and counts 0, 6, 9, 5, 2 they are 2 and 4, giving cells 22 to
        // 24. A sparse row between two full ones stays inside the span.
        int32_t first = 0, last = 0;
        for (std::size_t k = 0; k < cnt.size(); ++k)
            if (cnt[k] >= 5) {
                if (first == 0) first = static_cast<int32_t>(k) + 1;
                last = static_cast<int32_t>(k) + 1;
            }
        if (first == 0) return;
        lo = base - 1 + first;
        hi = base - 1 + last;
    };
    span(zcount, zlo, r.est_box[0], r.est_box[3]);
    span(xcount, xlo, r.est_box[1], r.est_box[4]);
    r.est_box[2] = minf;
    r.est_box[5] = maxf;
    // Both limits belong to the box, so 22 to 24 has size 3.
    for (int a = 0; a < 3; ++a)
        r.est_box[static_cast<std::size_t>(a + 6)] =
            r.est_box[static_cast<std::size_t>(a + 3)] - r.est_box[static_cast<std::size_t>(a)] + 1;
    out << Fmt("(12X,A)", "Estimated peak size:") << '\n';
    out << Fmt_Listing("(12X,A,3I10)", Padded_Text("    Zmin, Zmax, Delta_Z:", 41), r.est_box[0], r.est_box[3], r.est_box[6]) << '\n';
    out << Fmt_Listing("(12X,A,3I10)", Padded_Text("    Xmin, Xmax, Delta_X:", 41), r.est_box[1], r.est_box[4], r.est_box[7]) << '\n';
    out << Fmt_Listing("(12X,A,3I10)", Padded_Text("    Fmin, Fmax, Delta_F:", 41), r.est_box[2], r.est_box[5], r.est_box[8]) << '\n';
    // The cast on the first factor makes the whole product 64-bit, as a whole-scan peak box could
    // overflow 32 bits. This tests the volume of the estimated box; the number of peak cells has
    // its own test against the same Size further down.
    const int64_t volume = static_cast<int64_t>(r.est_box[6]) * r.est_box[7] * r.est_box[8];
    if (volume < vtl.Size) {
        out << Fmt("(/,12X,A)", "    Estimated peak size is too small. Reflection will be treated as WEAK.") << '\n';
        return;
    }
    out << Fmt_Listing("(12X,A,I10)", Padded_Text("Number of peak points:", 41), r.test_peak_points) << '\n';
    out << Fmt_Listing("(12X,A,I10)", Padded_Text("Number of background points:", 41), r.test_bg_points) << '\n';
    out << Fmt_Listing("(12X,A,F10.2)", Padded_Text("Total peak counts (background corrected):", 41), tot_O) << '\n';
    out << Fmt_Listing("(12X,A,F10.2)", Padded_Text("Total background counts:", 41), tot_bgc) << '\n';
    out << Fmt_Listing("(12X,A,F10.2,A,F10.2)", Padded_Text("Total counts (background corrected):", 41), r.test_net, " +- ",
               r.test_net_sig)
        << '\n';
    out << Fmt_Listing("(12X,A,F10.2)", Padded_Text("Background / pixel:", 41), r.test_bg_pixel) << '\n';
    if (r.test_peak_points < vtl.Size) {
        out << Fmt("(/,12X,A)", "Number of peak points is less than minimum size. Reflection will be treated as WEAK.")
            << '\n';
        return;
    }
    // tot_O cannot be zero here, because peak_found needs a frame with at least 10 peak cells. The
    // result is in cell and frame numbers, not in the coordinates of pred_centre.
    r.centroid = {static_cast<float>(tot_wz / tot_O), static_cast<float>(tot_wx / tot_O),
                  static_cast<float>(tot_wf / tot_O)};
    out << Fmt_Listing("(12X,A,3(F10.2))", Padded_Text("Observed centroid:", 41), r.centroid) << '\n';
    out << Fmt_Listing("(12X,A,3(F10.2))", Padded_Text("Expected centroid:", 41), r.pred_centre) << '\n';
    // Net counts per peak cell in units of the background: 900 net, background 1.5 and 60 peak
    // cells give 10. A zero background with positive net gives infinity, which passes the test
    // below.
    r.sig_noise = r.test_net / r.test_bg_pixel / static_cast<float>(r.test_peak_points);
    out << Fmt_Listing("(12X,A,F10.2)", Padded_Text("Signal / Noise:", 41), r.sig_noise) << '\n';
    // The negated comparison sends a NaN ratio to WEAK.
    if (!(r.sig_noise >= vtl.Signoi)) {
        out << Fmt("(/,12X,A)", "Signal to noise ratio too low. Reflection will be treated as WEAK") << '\n';
    } else {
        out << Fmt("(/,12X,A)", "Signal to noise ratio large enough. Reflection will be treated as STRONG") << '\n';
        r.is_strong = true;
    }
}

namespace {

// Everything the first pass does for reflection k but the line that starts
// its report and its offer to the library: the report lines to out, the
// results into the reflection. Reads the scan and the other reflections'
// positions only, so reflections may be examined on several threads at once.
// True when the reflection was tested and found STRONG.
bool examine_reflection(std::ostream& out, const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, OMBRIX_REFLIST& list,
                        std::size_t k, const std::array<int32_t, 3>& sizes, bool ell) {
    const int32_t i = static_cast<int32_t>(k) + 1;
    TYPE_OMBRIX_REFLECTION& r = list[k];
    // Overlaps come first because a single one ends the examination before any box or mask is
    // built.
    find_overlaps(vtl.overlap, list, i);
    write_overlaps(out, r, list);
    if (r.n_overlaps >= 1) {
        r.status = 1;
        r.reason = "Overlaps";
        out << Fmt("(/,4X,A)", "Overlapping reflections. Integration ABORTED.") << '\n';
        return false;
    }
    std::array<int32_t, 3> centre{};
    // Tested before set_box, since a position that does not fit an integer leaves centre only
    // partly filled.
    if (!predicted_cell_of(r.pred_centre, centre)) {
        r.status = 1;
        r.reason = "Predicted position out of range";
        out << Fmt("(/,4X,A)", "Predicted position out of range. Integration ABORTED.") << '\n';
        return false;
    }
    // The edge code of the test box is not kept; set_box merely needs somewhere to put it.
    std::string scratch;
    set_box(vtl, scan.nframes, sizes, centre, r.tst_box, scratch);
    out << Fmt("(/,4X,A)", "TEST BOX:") << '\n';
    out << Fmt("(4X,6(A10,1X))", "Z_i", "Z_f", "X_i", "X_f", "Frame_i", "Frame_f") << '\n';
    out << Fmt_Listing("(4X,6(I10,1X))", r.tst_box[0], r.tst_box[3], r.tst_box[1], r.tst_box[4], r.tst_box[2], r.tst_box[5])
        << '\n';
    // Has to precede strong_test and find_ellipsoid on this same thread with this same box: both
    // fetch the mask through box_mask() and compare its box with r.tst_box.
    build_mask(vtl.dmask, vtl.overlap, list, i, r.tst_box);
    write_mask_report(out, vtl.dmask, list);
    strong_test(out, scan, vtl, r);
    // Comes after strong_test because it takes its threshold from the background that test stored.
    if (r.is_strong && ell) find_ellipsoid(out, scan, vtl, r);
    return r.is_strong;
}

}  // namespace

void first_pass_report(std::ostream& out, const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan,
                       const OMBRIX_PHASES& phases, TYPE_LIBRARY& library, OMBRIX_REFLIST& list) {
    write_scan_report(out, scan, phases, vtl.nphases, list, false);
    // The first pass needs the box masks only: no scan mask is gathered.
    allocate_scan_arrays(scan.nz, scan.nx, scan.nframes, static_cast<int32_t>(list.size()), false);
    // Must follow allocate_scan_arrays, which forgets the index, and precede the parallel loop,
    // whose threads may then only read it.
    index_list(list);
    const std::array<int32_t, 3> sizes = test_box_sizes(vtl, scan);
    // Only the first three letters count, so any method name starting with ell selects the
    // ellipsoid.
    const bool ell = vtl.method.compare(0, 3, "ell") == 0;
    // Reflections are examined in parallel, a block at a time, their report
    // texts kept and written, and their peaks offered to the library, in list
    // order afterwards: the library keeps the first met of equal peaks, and
    // every output is the same for any number of threads. Test boxes of large
    // frames (whole-scan boxes) are instead split frame by frame inside the
    // strong test, one reflection at a time.
    const int64_t frame_cells = static_cast<int64_t>(std::max(sizes[0], 0)) * std::max(sizes[1], 0);
    // Taken from the requested sizes, before clipping. Clipping can only shrink a box, so when
    // reflections run in parallel strong_test does not split its frames, and the two parallel
    // regions never nest.
    const bool per_reflection = frame_cells < Split_Frame_Cells;
    const double reflection_ns = static_cast<double>(frame_cells) * std::max(sizes[2], 0) * Examine_Ns_Per_Cell;
    // Bounds the number of report texts held in memory at once.
    constexpr std::size_t block = 512;
    std::vector<std::string> text;
    // Holds char and not bool because vector<bool> packs its elements into shared bits, and
    // threads writing neighbouring elements would then race.
    std::vector<char> strong;
    for (std::size_t k0 = 0; k0 < list.size(); k0 += block) {
        const std::size_t k1 = std::min(list.size(), k0 + block);
        text.assign(k1 - k0, std::string());
        strong.assign(k1 - k0, 0);
        const int64_t n0 = static_cast<int64_t>(k0), n1 = static_cast<int64_t>(k1);
        const int team = per_reflection ? Team_Size(n1 - n0, static_cast<double>(n1 - n0) * reflection_ns) : 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
        for (int64_t k = n0; k < n1; ++k) {
            // A stream per reflection keeps the lines of different threads from mixing.
            std::ostringstream one;
            strong[static_cast<std::size_t>(k - n0)] =
                examine_reflection(one, vtl, scan, list, static_cast<std::size_t>(k), sizes, ell) ? 1 : 0;
            text[static_cast<std::size_t>(k - n0)] = std::move(one).str();
        }
        for (std::size_t k = k0; k < k1; ++k) {
            TYPE_OMBRIX_REFLECTION& r = list[k];
            write_started_reflection(out, static_cast<int32_t>(k) + 1, r);
            out << text[k - k0];
            // Done in this serial loop because the library is shared by all reflections.
            if (strong[k - k0] && vtl.use_library) add_to_library(r, library);
        }
    }
}

// Gives an empty string unless the strong reflections lie, on average, further from their
// predictions than half their estimated peak box on at least one axis. Offsets are summed as
// absolute values, so shifts in opposite directions do not cancel.
std::string strong_offset_line(const OMBRIX_REFLIST& list, std::string_view code) {
    int64_t n = 0;
    double dz = 0, dx = 0, df = 0, pixels = 0, hz = 0, hx = 0, hf = 0;
    for (const TYPE_OMBRIX_REFLECTION& r : list) {
        if (!r.is_strong || r.status != 0) continue;
        // The centroid is in cell numbers, where the middle of cell n is n, while the same point
        // has the predicted coordinate n - 0.5; a prediction of 9.5 thus matches a centroid of 10.
        // Frames are rounded, not floored, and need no such half.
        const double z = double(r.centroid[0]) - (double(r.pred_centre[0]) + 0.5);
        const double x = double(r.centroid[1]) - (double(r.pred_centre[1]) + 0.5);
        const double f = double(r.centroid[2]) - double(r.pred_centre[2]);
        // Skipped before anything is added, as one NaN or infinity would spoil every sum.
        if (!std::isfinite(z) || !std::isfinite(x) || !std::isfinite(f)) continue;
        ++n;
        dz += std::fabs(z);
        dx += std::fabs(x);
        df += std::fabs(f);
        pixels += std::hypot(z, x);
        hz += 0.5 * r.est_box[6];
        hx += 0.5 * r.est_box[7];
        hf += 0.5 * r.est_box[8];
    }
    // Comparing the sums equals comparing the means, as both sides cover the same n reflections.
    // Offsets 4 and 2 against peak boxes 4 and 6 wide give 6 > 5, so the line is written.
    if (n == 0 || !(dz > hz || dx > hx || df > hf)) return std::string();
    const double k = double(n);
    return "the strong reflections of scan " + std::string(Trim_Right(code)) + " lie " + Fmt_As_Written(pixels / k, 1) +
           " pixels and " + Fmt_As_Written(df / k, 1) + " frames from their predictions on average: check the UB and the " +
           "instrument's offsets";
}

// When the report file cannot be opened the reflections are not examined at all, and list and
// library stay as they were.
void first_pass(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                TYPE_LIBRARY& library, OMBRIX_REFLIST& list, Result_Set* results) {
    const std::string path = Ombrix_Scan_Path("Info", std::string(Trim_Right(scan.filcod)) + "_first_pass", ".dat");
    Result_File file(path);
    std::ostream& out = file.stream();
    if (!out) {
        Ombrix_Write_Failed("first_pass: cannot write the file " + path, path, 0, file.reason());
        return;
    }
    first_pass_report(out, vtl, scan, phases, library, list);
    Ombrix_Put_Result(file, true, "first_pass: cannot write the file " + path, results);
}

}  // namespace vtlo
