// Soltren's peak search of one scan: labelling, joining, sizes, centroids,
// data ordering and user peaks.
#include <cmath>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// Turns the counts of one scan into a table of peaks, built up step by step in a shared
// Soltren_Search. The finder gives each pixel above threshold a label in r.grid, and label L owns
// row L - 1 of r.table. The centroid pass reads that same grid and clears the positions of the
// whole table first, so user peaks must be added after it, in the rows behind the labelled ones.
// Rows whose size is below min_size are passed over, which is how a rejected peak is dropped.
// Table positions count from 1, while user peaks and box limits count from 0.
std::string Count_Line(const char* text, int64_t n) { return "    " + std::string(text) + Fmt_I(n, 8); }

}  // namespace

// Pixels that touch along z, x or frame form one region; diagonal contact does not join. Labels
// are first given provisionally, then lowered until each region carries the smallest label it was
// given. The other labels keep their rows, with size 0.
void Soltren_Find_Peaks(const NEXUS_TYPE& scan, const Soltren_Settings& s, std::size_t user_peaks,
                        Soltren_Search& r, std::ostream& out) {
    out << " => Finding peaks...\n";
    const int64_t nz = scan.nz, nx = scan.nx, nf = scan.nframes;
    const int64_t plane = nz * nx;
    const std::size_t n = static_cast<std::size_t>(plane * nf);
    r.grid.assign(n, 0);
    int32_t* g = r.grid.data();
    const int32_t* c = scan.counts.data();
    const float threshold = s.threshold;

    // Labelling sweep in storage order; the labelled pixels are kept in that
    // order, so each joining sweep visits only them, in the same order.
    std::vector<uint32_t> marked;
    int32_t labels = 0;
    int64_t pixels = 0;
    std::size_t p = 0;
    for (int64_t k = 1; k <= nf; ++k)
        for (int64_t j = 1; j <= nx; ++j)
            for (int64_t i = 1; i <= nz; ++i, ++p) {
                // A count equal to the threshold stays out: with threshold 10, 10 is skipped and
                // 11 is labelled.
                if (!(static_cast<float>(c[p]) > threshold)) continue;
                ++pixels;
                int32_t lab = 0;
                // Later tests override earlier ones, so the previous frame wins over the previous
                // column, and that over the previous row. With label 3 below in z and label 1 in
                // the previous frame, the pixel takes 1, and the clash with 3 is left to the
                // joining sweeps. The index guards stop p - 1 from reaching the end of the
                // previous column.
                if (i > 1 && g[p - 1] > 0) lab = g[p - 1];
                if (j > 1 && g[p - nz] > 0) lab = g[p - nz];
                if (k > 1 && g[p - plane] > 0) lab = g[p - plane];
                if (lab == 0) lab = ++labels;
                g[p] = lab;
                marked.push_back(static_cast<uint32_t>(p));
            }
    r.count.pixels = pixels;
    r.count.labels = labels;
    out << Count_Line("Number of total pixels belonging to peaks: ", pixels) << '\n';
    out << Count_Line("Number of initial peaks: ", labels) << '\n';

    // Joining sweeps until one changes nothing.
    int32_t iteration = 0;
    bool changed = true;
    // Labels only ever fall and never go below 1, so the loop must end. The last sweep, which
    // changes nothing, is counted too, so even a scan without marked pixels reports one iteration.
    while (changed) {
        ++iteration;
        out << "    Joining peaks, iteration " << Fmt_I(iteration, 4) << '\n';
        changed = false;
        for (uint32_t q : marked) {
            int32_t a = g[q];
            const int64_t pos = q;
            // With nz 4 and nx 3, position 17 gives i = 1, j = 4 % 3 = 1 and k = 17 / 12 = 1.
            const int64_t i = pos % nz, j = (pos / nz) % nx, k = pos / plane;  // zero-based
            const int64_t nb[3] = {k > 0 ? pos - plane : -1, j > 0 ? pos - nz : -1, i > 0 ? pos - 1 : -1};
            for (int64_t m : nb) {
                if (m < 0) continue;
                const int32_t b = g[m];
                if (b <= 0) continue;
                if (b < a) {
                    g[q] = b;
                    // The remaining neighbours must be compared with the lowered label. A
                    // neighbour already passed may still hold a higher one; the next sweep lowers
                    // it.
                    a = b;
                    changed = true;
                } else if (a < b) {
                    g[m] = a;
                    changed = true;
                }
            }
        }
    }
    r.count.iterations = iteration;

    // Sizes
    r.table.assign(static_cast<std::size_t>(labels) + user_peaks, Soltren_Label{});
    for (uint32_t q : marked) {
        Soltren_Label& l = r.table[static_cast<std::size_t>(g[q] - 1)];
        // Equality is met once per label, as the size passes min_size, so a large region still
        // counts as one peak.
        if (++l.size == s.min_size) ++r.count.peaks;
    }
    out << Count_Line("Number of peaks after iteration: ", r.count.peaks) << '\n';
}

void Soltren_Compute_Centroids(const NEXUS_TYPE& scan, const Soltren_Settings& s, Soltren_Search& r,
                               std::ostream& out) {
    out << " => Computing centroids\n";
    const int64_t nz = scan.nz, nx = scan.nx, nf = scan.nframes;
    for (auto& l : r.table) {
        l.intensity = 0;
        l.z = l.x = l.frame = 0;
        // Both bounds start outside the scan so that the first pixel of a region sets them.
        l.first_frame = static_cast<float>(nf + 1);
        l.last_frame = -1;
    }
    const int32_t* g = r.grid.data();
    const int32_t* c = scan.counts.data();
    std::size_t p = 0;
    for (int64_t k = 1; k <= nf; ++k)
        for (int64_t j = 1; j <= nx; ++j)
            for (int64_t i = 1; i <= nz; ++i, ++p) {
                const int32_t lab = g[p];
                if (lab <= 0) continue;
                Soltren_Label& l = r.table[static_cast<std::size_t>(lab - 1)];
                if (l.size < s.min_size) continue;
                // Held in 64 bits so that the products with the indices below do not overflow.
                const int64_t cnt = c[p];
                l.intensity += static_cast<float>(cnt);
                l.z += static_cast<float>(i * cnt);
                l.x += static_cast<float>(j * cnt);
                l.frame += static_cast<float>(k * cnt);
                if (static_cast<float>(k) < l.first_frame) l.first_frame = static_cast<float>(k);
                if (static_cast<float>(k) > l.last_frame) l.last_frame = static_cast<float>(k);
            }
    // Only labelled rows are finished here. Regions that were too small never entered count.peaks,
    // so they are zeroed without lowering it.
    for (int32_t n = 0; n < r.count.labels; ++n) {
        Soltren_Label& l = r.table[static_cast<std::size_t>(n)];
        if (l.size < s.min_size) {
            l.size = 0;
            continue;
        }
        // A region without positive intensity (negative thresholds let zero
        // and negative counts in) has no centroid; it is dropped like a small
        // one, and so is one whose centroid frame falls outside the scan.
        bool keep = l.intensity > 0.0f;
        if (keep) {
            // The mean position weighted by counts: 10 counts at z 4 and 30 at z 5 give 190 / 40 =
            // 4.75.
            l.z /= l.intensity;
            l.x /= l.intensity;
            l.frame /= l.intensity;
            // The rounded frame later serves as an index into the scan's angles, so it has to lie
            // in 1..nf.
            const double f = std::round(static_cast<double>(l.frame));
            keep = std::isfinite(l.z) && std::isfinite(l.x) && f >= 1.0 && f <= static_cast<double>(nf);
        }
        if (!keep) {
            l.size = 0;
            --r.count.peaks;
            continue;
        }
        if (s.box_on) {
            // One pair of limits serves both x and z, and the limits themselves are inside. An
            // out-of-box peak stays in the table and in count.peaks; it is only flagged, and
            // subtracted when the totals are printed.
            const float x0 = l.x - 1.0f, z0 = l.z - 1.0f;
            const float b1 = static_cast<float>(s.box[0]), b2 = static_cast<float>(s.box[1]);
            if (x0 < b1 || x0 > b2 || z0 < b1 || z0 > b2) {
                l.out_box = true;
                ++r.count.out_box;
            }
        }
    }
    const Soltren_Counters& k = r.count;
    if (!s.box_on) {
        out << Count_Line("    Number of peaks after removing close-edge peaks: ", k.peaks - k.close_edge) << '\n';
    } else {
        out << Count_Line("    Number of peaks after removing close-edge and out-box peaks: ",
                          k.peaks - k.close_edge - k.out_box)
            << '\n';
        out << Count_Line("Number of peaks after removing out-box peaks: ", k.peaks - k.out_box) << '\n';
    }
}

// Mirrors positions in place, so a second call would undo the first. User peaks already in the
// table are mirrored as well.
void Soltren_Apply_Data_Ordering(const Soltren_Settings& s, Soltren_Search& r) {
    const COUNTS_ORIENTATION o = Counts_Orientation(Current_Instrm.data_ordering, Current_Instrm.bl_frame);
    const float nz1 = static_cast<float>(Current_Instrm.nz + 1), nx1 = static_cast<float>(Current_Instrm.nx + 1);
    for (auto& l : r.table) {
        if (l.size < s.min_size) continue;
        // Positions count from 1, hence nz + 1: with nz 256, row 1 becomes 256 and 10.25 becomes
        // 246.75.
        if (o.rows) l.z = nz1 - l.z;
        if (o.cols) l.x = nx1 - l.x;
    }
}

namespace {
// Cuts towards zero, so 12.9 prints as 12; values that are not finite or reach 2.0e9 in magnitude
// print as asterisks, which keeps the integer conversion in range.
std::string Trunc_Field(float v, int w) {
    if (!std::isfinite(v) || std::fabs(v) >= 2.0e9f) return std::string(static_cast<std::size_t>(w), '*');
    return Fmt_I(static_cast<int64_t>(std::trunc(v)), w);
}
}  // namespace

void Soltren_Add_User_Peaks(const std::string& scan_name, int32_t nframes, const Soltren_Settings& s,
                            const std::vector<Soltren_User_Peak>& peaks, Soltren_Search& r, std::ostream& out) {
    out << " => Looking for peaks specified by the user...\n";
    const std::size_t base = static_cast<std::size_t>(r.count.labels);
    if (r.table.size() < base + peaks.size()) r.table.resize(base + peaks.size());
    const std::string name(Trim_Right(scan_name));
    for (const auto& u : peaks) {
        if (Trim_Right(u.scan) != name) continue;
        const std::string where = Fmt("(f8.3,f8.3)", u.z0, u.x0) + Trunc_Field(u.f0, 5);
        const double f = std::round(static_cast<double>(u.f0) + 1.0);
        // Written as a negated range so that a NaN frame is refused too. A frame of -0.4 becomes
        // 0.6, rounds to 1 and is accepted; -0.6 rounds to 0 and is skipped.
        if (!(f >= 1.0 && f <= static_cast<double>(nframes)) || !std::isfinite(u.z0) || !std::isfinite(u.x0)) {
            out << "    Warning! User peak at x,z,frame =" << where << " lies outside the scan and is skipped\n";
            continue;
        }
        ++r.count.user_added;
        // Added peaks fill the rows behind the labels without gaps, skipped ones taking none; this
        // relies on user_added being 0 on entry.
        Soltren_Label& l = r.table[base + static_cast<std::size_t>(r.count.user_added - 1)];
        l = Soltren_Label{};
        l.z = u.z0 + 1.0f;
        l.x = u.x0 + 1.0f;
        l.frame = l.first_frame = l.last_frame = u.f0 + 1.0f;
        // The smallest size that passes the min_size tests, since no pixels were counted for this
        // peak; the intensity of 1 is likewise nominal.
        l.size = s.min_size;
        l.intensity = 1.0f;
        if (s.box_on) {
            const float b1 = static_cast<float>(s.box[0]), b2 = static_cast<float>(s.box[1]);
            if (u.x0 < b1 || u.x0 > b2 || u.z0 < b1 || u.z0 > b2) {
                l.out_box = true;
                ++r.count.out_box;
            }
        }
        out << "    Adding peak at x,z,frame =" << where << '\n';
    }
    // entries of user peaks not added stay empty
    for (std::size_t n = base + static_cast<std::size_t>(r.count.user_added); n < r.table.size(); ++n)
        r.table[n] = Soltren_Label{};
    r.count.peaks += r.count.user_added;
    out << Count_Line("Number of peaks after adding user peaks: ", r.count.peaks - r.count.out_box) << '\n';
}

}  // namespace vtlo
