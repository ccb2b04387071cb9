// The cores of py_vtlo_vtk: thresholds, detector-space arrays, the
// reorientation table, and the reciprocal-space walk against the plain
// per-voxel pixel conversion and scattering vector of the geometry library.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "python/vtk/vtlo_pyvtk.h"
#include "runtime/vtlo_text.h"

using namespace vtlo;

namespace {

// Gathers what one Scan_Limits_Core call gives back with the error code it left in Lib_Error, in
// the order the table rows below write them: threshold, largest count, points, code.
struct LIMITS {
    int32_t th, max_count;
    int64_t n_points;
    int32_t ierr;
};

// Clears Lib_Error before the call, so ierr belongs to this call and not to an earlier one; the
// message and flag stay in Lib_Error for the caller to look at afterwards. The view is built on
// c's own storage, so c must hold at least e1 * e2 * e3 counts.
LIMITS Limits(const std::vector<int32_t>& c, int64_t e1, int64_t e2, int64_t e3) {
    Clear_Error();
    LIMITS r{};
    Scan_Limits_Core(COUNTS_VIEW{c.data(), e1, e2, e3}, r.th, r.max_count, r.n_points);
    r.ierr = Lib_Error.ierr;
    return r;
}

// A 200 x 200 x 100 array: `zeros` zeros, `ones` ones, the rest `rest`.
std::vector<int32_t> Filled(int64_t zeros, int64_t ones, int32_t rest) {
    // 200 * 200 * 100 = 4,000,000 elements, which start as `rest` before the front is overwritten.
    // zeros + ones must not exceed that size, or the second fill runs past the end.
    std::vector<int32_t> c(4000000, rest);
    std::fill(c.begin(), c.begin() + zeros, 0);
    std::fill(c.begin() + zeros, c.begin() + zeros + ones, 1);
    return c;
}

// Compares the stored bits, which is stricter than ==: 0.0f and -0.0f differ here, and a NaN
// equals another NaN of the same bits.
bool Same_Bits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

}  // namespace

TEST(ScanLimits, ThresholdTable) {
    struct CASE {
        const char* what;
        std::vector<int32_t> counts;
        LIMITS want;
    };
    // The threshold moves up until few enough counts lie at or above it. 3,124,999 points are
    // accepted at threshold 0, while 3,200,000 ones are too many at threshold 1, so that row ends
    // at 2 with no points. A threshold that gets to 1000 is an error, whether it leaves nothing
    // (all 999) or everything (all 1000 or 5000). An array of zeros ends at 1 with no points and
    // no error.
    const CASE cases[] = {
        {"1M zeros, 3M ones", Filled(1000000, 3000000, 1), {1, 1, 3000000, 0}},
        {"800k zeros, 3.2M ones", Filled(800000, 3200000, 1), {2, 1, 0, 0}},
        {"all 999", Filled(0, 0, 999), {1000, 999, 0, -1}},
        {"all 1000", Filled(0, 0, 1000), {1000, 1000, 4000000, -1}},
        {"all 5000", Filled(0, 0, 5000), {1000, 5000, 4000000, -1}},
        {"all zero", Filled(4000000, 0, 0), {1, 0, 0, 0}},
        // negative counts are no voxels: 875,001 of them leave 3,124,999
        {"negatives", Filled(0, 3124999, -3), {0, 1, 3124999, 0}},
    };
    for (const auto& k : cases) {
        const LIMITS r = Limits(k.counts, 200, 200, 100);
        EXPECT_EQ(r.th, k.want.th) << k.what;
        EXPECT_EQ(r.max_count, k.want.max_count) << k.what;
        EXPECT_EQ(r.n_points, k.want.n_points) << k.what;
        EXPECT_EQ(r.ierr, k.want.ierr) << k.what;
    }
    // The last row succeeded, so the message of the failing rows before it must be gone.
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)), "");
    Limits(Filled(0, 0, 999), 200, 200, 100);
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)), "scan_limits: Threshold cannot be computed");
    EXPECT_TRUE(Lib_Error.flag);
    // The histogram is a global that keeps the state of the latest call, here the run with 999 in
    // all 4,000,000 voxels.
    EXPECT_EQ(Count_Histogram[999], 4000000);
}

TEST(ScanLimits, SmallArraysAndNoFrames) {
    const std::vector<int32_t> c{5, 7, -2, 1200, 0, 3};
    LIMITS r = Limits(c, 3, 2, 1);
    // Five of the six counts are kept at threshold 0, zero among them; -2 is not a voxel. The
    // count of 1200 lands in bin 1000, the bin for everything from 1000 up.
    EXPECT_EQ(r.th, 0);
    EXPECT_EQ(r.max_count, 1200);
    EXPECT_EQ(r.n_points, 5);
    EXPECT_EQ(Count_Histogram[1000], 1);
    EXPECT_EQ(Count_Histogram[0], 1);
    // The third extent is 0 although c still holds six counts, so nothing may be read. Bin 1000
    // going back from 1 to 0 shows that the histogram is reset even when there is nothing to
    // count.
    r = Limits(c, 3, 2, 0);
    EXPECT_EQ(r.th, 0);
    EXPECT_EQ(r.max_count, 0);
    EXPECT_EQ(r.n_points, 0);
    EXPECT_EQ(Count_Histogram[1000], 0);
    // With nothing but negative counts the maximum is 0, not the largest negative number.
    const std::vector<int32_t> neg{-5, -1};
    r = Limits(neg, 2, 1, 1);
    EXPECT_EQ(r.max_count, 0);
    EXPECT_EQ(r.n_points, 0);
}

TEST(ScanArrays, PointsCellsValuesAndCapacity) {
    // 2 x 1 x 1 holding 5 and 7, threshold 6: one point (1, 0, 0)
    std::vector<int32_t> c{5, 7};
    // -9 marks slots that were not written. A point takes three coordinates, two cell entries and
    // one value, which gives the sizes 3, 2 and 1 for a capacity of one point.
    std::vector<int32_t> pts(3, -9), vals(1, -9);
    std::vector<int64_t> cells(2, -9);
    Clear_Error();
    Scan_Arrays_Core(COUNTS_VIEW{c.data(), 2, 1, 1}, 6, {pts.data(), cells.data(), vals.data(), 1});
    EXPECT_EQ(pts, (std::vector<int32_t>{1, 0, 0}));
    // A cell is the number of its points, 1, followed by the point's own number. That number
    // counts the kept points from 1, not the voxels: the count 7 sits in the second voxel but is
    // point 1.
    EXPECT_EQ(cells, (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(vals, (std::vector<int32_t>{7}));
    EXPECT_EQ(Lib_Error.ierr, 0);

    // 2 x 3 x 2, every count kept; one point short of capacity
    std::vector<int32_t> d(12);
    // Twelve different values, 10 to 21, so a point paired with the wrong count shows up.
    for (int i = 0; i < 12; ++i) d[size_t(i)] = 10 + i;
    pts.assign(36, -9);
    vals.assign(12, -9);
    cells.assign(24, -9);
    Scan_Arrays_Core(COUNTS_VIEW{d.data(), 2, 3, 2}, 0, {pts.data(), cells.data(), vals.data(), 11});
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)), "scan_arrays: threshold inconsistent with array dimension");
    // The eleven points that fit are still written, with the first index running fastest and
    // coordinates counted from 0. For m = 7 the point is (1, 0, 1), its cell is (1, 8) and its
    // value 17.
    for (int m = 0; m < 11; ++m) {
        EXPECT_EQ(pts[size_t(3 * m)], m % 2);
        EXPECT_EQ(pts[size_t(3 * m + 1)], (m / 2) % 3);
        EXPECT_EQ(pts[size_t(3 * m + 2)], m / 6);
        EXPECT_EQ(cells[size_t(2 * m)], 1);
        EXPECT_EQ(cells[size_t(2 * m + 1)], m + 1);
        EXPECT_EQ(vals[size_t(m)], 10 + m);
    }
    // The twelfth point would start at 3 * 11 = 33 in the points and 2 * 11 = 22 in the cells. The
    // vectors have room for it, so these marks prove that the stated capacity is what stops the
    // writing.
    EXPECT_EQ(pts[33], -9);
    EXPECT_EQ(vals[11], -9);
    EXPECT_EQ(cells[22], -9);

    // no frames: nothing written, no error
    Clear_Error();
    Scan_Arrays_Core(COUNTS_VIEW{d.data(), 2, 3, 0}, 0, {pts.data(), cells.data(), vals.data(), 0});
    EXPECT_EQ(Lib_Error.ierr, 0);
}

TEST(Reorient, TableOfOrderingsAndFrames) {
    // rows mirrored, columns mirrored for each ordering text and frame convention
    struct ROW {
        const char* ordering;
        const char* frame;
        bool rows, cols;
    };
    // Going from z-up to z-down turns both mirror flags of an ordering around. The counts stay as
    // they are for bottomleft with z-up and for topright with z-down.
    const ROW table[] = {
        {"topleft", "z-up", true, false},      {"topright", "z-up", true, true},
        {"bottomright", "z-up", false, true},  {"bottomleft", "z-up", false, false},
        {"topleft", "z-down", false, true},    {"topright", "z-down", false, false},
        {"bottomright", "z-down", true, false}, {"bottomleft", "z-down", true, true},
    };
    // Three different extents, so that mixing up two axes cannot go unnoticed.
    const int nz = 3, nx = 4, nf = 2;
    for (const auto& t : table) {
        NEXUS_TYPE s;
        INITIALIZE_NEXUS(s, {nz, nx, nf});
        // Each count spells its own frame, column and row, for example 243 for f = 2, j = 4, i =
        // 3. The scan is filled anew for every row of the table because the reorientation works in
        // place.
        for (int f = 1; f <= nf; ++f)
            for (int j = 1; j <= nx; ++j)
                for (int i = 1; i <= nz; ++i) s.counts(i, j, f) = 100 * f + 10 * j + i;
        DIFFRACTOMETER_TYPE in{};
        in.data_ordering = t.ordering;
        in.bl_frame = t.frame;
        in.nz = nz;
        in.nx = nx;
        Clear_Error();
        ASSERT_TRUE(Reorient_Counts(s, in)) << t.ordering << " " << t.frame;
        for (int f = 1; f <= nf; ++f)
            for (int j = 1; j <= nx; ++j)
                for (int i = 1; i <= nz; ++i) {
                    // The source pixel of (i, j): with both axes mirrored, (1, 1) of frame 2 must
                    // hold what was at (3, 4), which is 243.
                    const int si = t.rows ? nz + 1 - i : i, sj = t.cols ? nx + 1 - j : j;
                    EXPECT_EQ(s.counts(i, j, f), 100 * f + 10 * sj + si) << t.ordering << " " << t.frame;
                }
    }
}

TEST(Reorient, PixelCountsMustDescribeTheMirroredAxes) {
    NEXUS_TYPE s;
    INITIALIZE_NEXUS(s, {3, 4, 1});
    for (int i = 0; i < 12; ++i) s.counts.data()[i] = i;
    DIFFRACTOMETER_TYPE in{};  // no description at all: columns to be mirrored
    Clear_Error();
    EXPECT_FALSE(Reorient_Counts(s, in));
    // The shape is told frames first, the reverse of the extents given to INITIALIZE_NEXUS. The
    // described x is 0 because nx was not set, and z appears as the bare name nz because the rows
    // are not mirrored and so not compared.
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)),
              "py_scan_load: The scan: the counts has the shape (1, 4, 3), not the described detector's "
              "(1, 0, nz) (frames, x, z)");
    // The shape is checked before anything is moved, so a refused scan keeps its counts.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s.counts.data()[i], i);
    // an axis that stays needs no count of its own
    in.data_ordering = "bottomleft";
    // This pair mirrors neither axis, so it passes although nx and nz are both still 0.
    in.bl_frame = "z-up";
    Clear_Error();
    EXPECT_TRUE(Reorient_Counts(s, in));
    // Mirrors the rows alone: nz must now be right, while nx may stay 0.
    in.data_ordering = "topleft";
    in.nz = 3;
    EXPECT_TRUE(Reorient_Counts(s, in));
    // the scan as read: its file, its counts' dataset and their shape as stored
    in.data_ordering = "topright";
    // Both axes are to be mirrored now, and 5 columns contradict the 4 of the scan.
    in.nx = 5;
    s.filename = "/data/s1.nxs";
    s.read_facts.counts_path = "entry0/data_scan/detector_data/data";
    s.read_facts.counts_dims = {1, 4, 3};
    for (int i = 0; i < 12; ++i) s.counts.data()[i] = i;
    Clear_Error();
    EXPECT_FALSE(Reorient_Counts(s, in));
    // With the facts of the read filled in, the message names the file without its directory and
    // the dataset's path in place of "the counts".
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)),
              "py_scan_load: Scan s1.nxs: entry0/data_scan/detector_data/data has the shape (1, 4, 3), not the "
              "described detector's (1, 5, 3) (frames, x, z)");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s.counts.data()[i], i);
}

namespace {

// A loaded scan of moving angles (two runs of frames share their detector
// angles) and the instrument that describes it.
void Make_Scan(const char* geometry, int32_t ipsd) {
    // Fills the globals that Scan_To_Reciprocal_Core reads: Loaded_Scan, its valid flag and
    // Current_Instrm. Instrm_Refused is not reset here, so a test that sets it has to clear it
    // again.
    const int nz = 5, nx = 7, nf = 6;
    INITIALIZE_NEXUS(Loaded_Scan, {nz, nx, nf});
    Loaded_Scan.geometry = geometry;
    Loaded_Scan.wave = 1.25f;
    // The fixed seed gives the same counts on each run. They lie between 0 and 9, so a threshold
    // of 4 drops some voxels and a threshold of 0 keeps them all.
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int32_t> cnt(0, 9);
    for (int64_t i = 0; i < int64_t(nz) * nx * nf; ++i) Loaded_Scan.counts.data()[i] = cnt(rng);
    // Frames 1 to 3 share both angles, frames 4 and 5 differ in nu alone, and frames 5 and 6 in
    // gamma alone. Pixel angles carried over from the frame before would be wrong if either change
    // were missed.
    const float ga[nf] = {30, 30, 30, 41.5f, 41.5f, 50};
    const float nu[nf] = {2, 2, 2, 2, -3, -3};
    for (int f = 1; f <= nf; ++f) {
        Loaded_Scan.angles(1, f) = 10.0f + 3.5f * float(f);   // phi
        Loaded_Scan.angles(2, f) = -20.0f + 1.25f * float(f);  // chi
        Loaded_Scan.angles(3, f) = 5.0f + 0.7f * float(f);     // omega
        Loaded_Scan.angles(4, f) = ga[f - 1];
        Loaded_Scan.angles(7, f) = nu[f - 1];
    }
    Loaded_Scan_Valid = true;
    // Built from zeros and assigned as a whole, so no field set by an earlier test survives; the
    // wavelength stays 0.
    DIFFRACTOMETER_TYPE in{};
    in.ipsd = ipsd;
    in.nx = nx;
    in.nz = nz;
    in.cathode_gap = 2.5f;
    in.anode_gap = 3.0f;
    in.dist = 120.0f;
    in.det_offsets = {0.5f, -1.0f, 0.25f};
    in.ang_offsets[2] = 0.3f;
    in.ang_offsets[3] = -0.2f;
    in.ang_offsets[4] = 1.1f;
    Current_Instrm = in;
}

}  // namespace

TEST(ScanToReciprocal, EqualsThePlainConversionBitForBit) {
    for (const char* geometry : {"4C", "NB", "MT"})
        for (int32_t ipsd : {2, 3}) {
            Make_Scan(geometry, ipsd);
            const int64_t nvox = int64_t(Loaded_Scan.counts.size());
            // Room for all the voxels, more than the threshold lets through, so the unused tail
            // can be checked for its -1.
            std::vector<float> pts(size_t(3 * nvox), -1), vals(size_t(nvox), -1);
            std::vector<int64_t> cells(size_t(2 * nvox), -1);
            Clear_Error();
            Scan_To_Reciprocal_Core("d19", 4, {pts.data(), cells.data(), vals.data(), nvox});
            ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            // the description's wave of 0 takes the scan's for this scan
            // alone: the description keeps its 0
            EXPECT_EQ(Current_Instrm.wave, 0.0f);
            const DIFFRACTOMETER_TYPE in = Current_Instrm;
            const float wave = Loaded_Scan.wave;
            int64_t m = 0;
            // Walks frames, then x, then z fastest, because m has to number the kept voxels in the
            // order in which the core writes them.
            for (int f = 1; f <= Loaded_Scan.nframes; ++f)
                for (int j = 1; j <= Loaded_Scan.nx; ++j)
                    for (int k = 1; k <= Loaded_Scan.nz; ++k) {
                        const int32_t c = Loaded_Scan.counts(k, j, f);
                        if (c < 4) continue;
                        float px = float(j), pz = float(k), x, z, ga = 0, nu = 0;
                        PSD_Convert(in, 1, 0, Loaded_Scan.angles(4, f), Loaded_Scan.angles(7, f), px, pz, x, z, ga,
                                    nu, false, 3);
                        const float chi = Loaded_Scan.angles(2, f) + in.ang_offsets[3];
                        const float phi = Loaded_Scan.angles(1, f) + in.ang_offsets[4];
                        const float om = in.ang_offsets[2] + Loaded_Scan.angles(3, f);
                        // The 4C vector needs chi and phi as well; NB and MT are computed from
                        // gamma, omega and nu alone.
                        const Vec3 z1 = std::string(geometry) == "4C" ? z1frmd(wave, chi, phi, ga, om, nu)
                                                                      : z1frnb(wave, ga, om, nu);
                        for (int r = 0; r < 3; ++r)
                            EXPECT_TRUE(Same_Bits(pts[size_t(3 * m + r)], z1[size_t(r)]))
                                << geometry << " " << ipsd << " point " << m << " " << pts[size_t(3 * m + r)]
                                << " " << z1[size_t(r)];
                        EXPECT_EQ(cells[size_t(2 * m)], 1);
                        EXPECT_EQ(cells[size_t(2 * m + 1)], m + 1);
                        EXPECT_EQ(vals[size_t(m)], float(c));
                        ++m;
                    }
            // Without a single kept voxel the comparisons above would pass without testing
            // anything.
            ASSERT_GT(m, 0);
            EXPECT_EQ(pts[size_t(3 * m)], -1.0f);
            EXPECT_EQ(vals[size_t(m)], -1.0f);
        }
}

TEST(ScanToReciprocal, FailuresAndTheirPoints) {
    // an unknown detector code: every point at 0, 0, 0 with its cell and value
    Make_Scan("4C", 4);
    const int64_t nvox = int64_t(Loaded_Scan.counts.size());
    std::vector<float> pts(size_t(3 * nvox), -1), vals(size_t(nvox), -1);
    std::vector<int64_t> cells(size_t(2 * nvox), -1);
    Clear_Error();
    Scan_To_Reciprocal_Core("d19", 0, {pts.data(), cells.data(), vals.data(), nvox});
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)), "Unknown detector");
    // Threshold 0 keeps all the voxels, so point m is voxel m and its value can be read straight
    // from the counts.
    for (int64_t m = 0; m < nvox; ++m) {
        EXPECT_EQ(pts[size_t(3 * m)], 0.0f);
        EXPECT_EQ(cells[size_t(2 * m + 1)], m + 1);
        EXPECT_EQ(vals[size_t(m)], float(Loaded_Scan.counts.data()[m]));
    }
    // capacity one short: all but the last point, and the capacity message
    Make_Scan("NB", 2);
    pts.assign(pts.size(), -1);
    Clear_Error();
    Scan_To_Reciprocal_Core("d19", 0, {pts.data(), cells.data(), vals.data(), nvox - 1});
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)),
              "py_scan_to_reciprocal: threshold inconsistent with array dimension");
    // Point nvox - 2 is the last one that fits and must be written; point nvox - 1 must keep its
    // mark.
    EXPECT_NE(pts[size_t(3 * (nvox - 2))], -1.0f);
    EXPECT_EQ(pts[size_t(3 * (nvox - 1))], -1.0f);
    // an unknown geometry is refused before the walk
    Make_Scan("??", 2);
    pts.assign(pts.size(), -1);
    Clear_Error();
    Scan_To_Reciprocal_Core("d19", 0, {pts.data(), cells.data(), vals.data(), nvox});
    EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)), "py_scan_to_reciprocal: The scan: its geometry ?? is not NB, 4C or MT");
    // Nothing is written here, unlike with the unknown detector code above, which fills the points
    // with zeros.
    EXPECT_EQ(pts[0], -1.0f);
    // a vector that is not finite is no answer: the point at 0, 0, 0 and the
    // call fails, naming the first such pixel (scan_instrm refuses the
    // description that leads there; here it is set as is)
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        Make_Scan("NB", 2);
        Current_Instrm.ga_d = bad;  // the described detector's gamma, taken for every frame
        pts.assign(pts.size(), -1);
        Clear_Error();
        Scan_To_Reciprocal_Core("d19", 0, {pts.data(), cells.data(), vals.data(), nvox});
        EXPECT_EQ(Lib_Error.ierr, -1);
        // The bad gamma holds for all the frames, so every pixel fails; the message names the
        // first one, counted from 1.
        EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)),
                  "py_scan_to_reciprocal: the scattering vector of pixel x = 1, z = 1 of frame 1 is not finite");
        for (int64_t m = 0; m < nvox; ++m)
            for (int r = 0; r < 3; ++r) EXPECT_EQ(pts[size_t(3 * m + r)], 0.0f) << m;
    }
    pts.assign(pts.size(), -1);
    // no valid scan, or a refused description: code -1, nothing changes
    for (const char* refused : {"", "nx, dist"}) {
        // The empty text stands for the case without a valid scan; the other text marks the scan
        // valid but its description refused, so the two messages are reached one by one.
        Make_Scan("4C", 2);
        Loaded_Scan_Valid = *refused != '\0';
        Instrm_Refused = refused;
        Current_Instrm.wave = 0;
        Clear_Error();
        Scan_To_Reciprocal_Core("d19", 0, {pts.data(), cells.data(), vals.data(), nvox});
        EXPECT_EQ(Lib_Error.ierr, -1);
        EXPECT_EQ(std::string(Trim_Right(Lib_Error.msg)),
                  *refused ? "py_scan_to_reciprocal: the detector description was refused: nx, dist"
                           : "py_scan_to_reciprocal: no scan loaded");
        EXPECT_EQ(Current_Instrm.wave, 0.0f);
        EXPECT_EQ(pts[0], -1.0f);
    }
    // This global outlives the test, and a text left in it would make later walks in the same
    // process fail.
    Instrm_Refused.clear();
}
