// Boxes, overlaps and masks: set_box's clipping and EDGE codes, overlaps at
// the distance, the masking of neighbours against a cell-by-cell reference,
// the scan mask, and the report lines.
#include "programs/ombrix/ombrix_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <random>
#include <sstream>

using namespace vtlo;

namespace {

OMBRIX_VTL_TYPE area(int32_t zmin, int32_t zmax, int32_t xmin, int32_t xmax) {
    OMBRIX_VTL_TYPE v;
    v.Zmin = zmin;
    v.Zmax = zmax;
    v.Xmin = xmin;
    v.Xmax = xmax;
    return v;
}

// The phase and domain are set to 1 because the report lines print them; a test that needs other
// values changes them afterwards.
TYPE_OMBRIX_REFLECTION at(float z, float x, float f, std::array<float, 3> hkl = {1, 2, 3}) {
    TYPE_OMBRIX_REFLECTION r;
    r.pred_centre = {z, x, f};
    r.refl_hkl = hkl;
    r.phase_index = 1;
    r.domain_index = 1;
    return r;
}

// For tests that need only the box: the EDGE code is dropped. The result holds the lower z, x,
// frame, then the upper three, then the three sizes.
OMBRIX_BOX box_of(const OMBRIX_VTL_TYPE& v, int32_t nframes, std::array<int32_t, 3> size, std::array<int32_t, 3> c) {
    OMBRIX_BOX b{};
    std::string code;
    set_box(v, nframes, size, c, b, code);
    return b;
}

// The masking rule cell by cell, as written: neighbours in list order, the
// first that masks a cell masks it.
struct Reference {
    std::vector<int32_t> neighbours;  // 1-based, list order
    std::vector<uint8_t> box;         // cells of the box, z fastest, then x, then frame
};

// Works out the neighbours of reflection i (1-based) and the masked cells of its box b. The box
// mask starts empty on each call, while scan is only added to, so calling this for one reflection
// after another builds up the mask of the whole scan.
Reference reference_mask(float dmask, float overlap2, const OMBRIX_REFLIST& list, int32_t i, const OMBRIX_BOX& b,
                         std::vector<uint8_t>& scan, int32_t nz, int32_t nx) {
    Reference ref;
    // A box clipped away entirely has a negative size; taking it as 0 keeps the product from
    // turning negative or, with two negative sizes, falsely positive.
    const int64_t sz = std::max(b[6], 0), sx = std::max(b[7], 0), sf = std::max(b[8], 0);
    ref.box.assign(static_cast<std::size_t>(sz * sx * sf), 0);
    // Below 1 the masking is off altogether: the neighbour list stays empty too, not just the
    // cells.
    if (dmask < 1.0f) return ref;
    const auto& c = list[static_cast<std::size_t>(i - 1)].pred_centre;
    struct Nb {
        float dz, dx, df, limit;
    };
    std::vector<Nb> nbs;
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (static_cast<int32_t>(j) == i - 1) continue;
        const auto& p = list[j].pred_centre;
        // The differences and the limit are kept in float and only the projection below is done in
        // double. The results are compared for exact equality, so a change of precision here could
        // flip cells that lie on the limit.
        const float dz = p[0] - c[0], dx = p[1] - c[1], df = p[2] - c[2];
        const float d2 = dz * dz + dx * dx + df * df;
        // A neighbour must be farther than the overlap distance, since closer ones count as
        // overlaps, and within the full box size along each axis, not half of it.
        if (d2 > overlap2 && std::fabs(dz) <= b[6] && std::fabs(dx) <= b[7] && std::fabs(df) <= b[8]) {
            ref.neighbours.push_back(static_cast<int32_t>(j) + 1);
            nbs.push_back({dz, dx, df, 0.01f * dmask * d2});
        }
    }
    if (nbs.empty()) return ref;
    for (int32_t f = b[2]; f <= b[5]; ++f)
        for (int32_t x = b[1]; x <= b[4]; ++x)
            for (int32_t z = b[0]; z <= b[3]; ++z) {
                const double rz = double(z) - double(c[0]), rx = double(x) - double(c[1]), rf = double(f) - double(c[2]);
                for (const Nb& n : nbs) {
                    double t = double(n.dz) * rz;
                    t = t + double(n.dx) * rx;
                    t = t + double(n.df) * rf;
                    // The cell's offset from the centre is projected on the vector to the
                    // neighbour. For a neighbour 10 away along z and dmask 50 the limit is 0.01 x
                    // 50 x 100 = 50: an offset of 5 gives 50 and stays, 6 gives 60 and is masked.
                    // The absolute value masks the far side, -6, as well.
                    if (double(n.limit) < std::fabs(t)) {
                        ref.box[static_cast<std::size_t>((z - b[0]) + sz * ((x - b[1]) + sx * (f - b[2])))] = 1;
                        // Scan cells are counted from 1 on each axis, hence the - 1 terms, while
                        // the box index above is taken from the box's own lower corner.
                        scan[static_cast<std::size_t>((z - 1) + nz * ((x - 1) + int64_t(nx) * (f - 1)))] = 1;
                        break;
                    }
                }
            }
    return ref;
}

// Expands the mask through its at() into the cell order of Reference::box, so that the two can be
// compared as plain vectors whatever the mask's own storage.
std::vector<uint8_t> dense(const OMBRIX_BOX_MASK& m) {
    const OMBRIX_BOX& b = m.box;
    const int64_t sz = std::max(b[6], 0), sx = std::max(b[7], 0), sf = std::max(b[8], 0);
    std::vector<uint8_t> v(static_cast<std::size_t>(sz * sx * sf));
    for (int32_t f = b[2]; f <= b[5]; ++f)
        for (int32_t x = b[1]; x <= b[4]; ++x)
            for (int32_t z = b[0]; z <= b[3]; ++z)
                v[static_cast<std::size_t>((z - b[0]) + sz * ((x - b[1]) + sx * (f - b[2])))] =
                    static_cast<uint8_t>(m.at(z, x, f));
    return v;
}

}  // namespace

TEST(OmbrixBoxes, SetBoxClipsAndCodes) {
    const OMBRIX_VTL_TYPE v = area(1, 256, 1, 640);
    struct Case {
        std::array<int32_t, 3> size, centre;
        OMBRIX_BOX box;
        const char* code;
    };
    // Half the size, rounded down, is taken on each side, so 40 and 41 both give 100 - 20 to 100 +
    // 20, 41 cells. In the fourth case z runs from -3 to 7 and is cut to 1 (zd), x from -2 to 8
    // (xd), frames from 193 to 203 and are cut to 200 (fu). In the last, the upper z of -95 is not
    // raised to 1, so the size is negative, -95, and marks an empty box.
    const Case cases[] = {
        {{40, 40, 40}, {100, 100, 100}, {80, 80, 80, 120, 120, 120, 41, 41, 41}, ""},
        {{41, 41, 41}, {100, 100, 100}, {80, 80, 80, 120, 120, 120, 41, 41, 41}, ""},
        {{1, 1, 1}, {100, 200, 7}, {100, 200, 7, 100, 200, 7, 1, 1, 1}, ""},
        {{10, 10, 10}, {2, 3, 198}, {1, 1, 193, 7, 8, 200, 7, 8, 8}, "zdxdfu"},
        {{10, 10, 10}, {2, 300, 3}, {1, 295, 1, 7, 305, 8, 7, 11, 8}, "zdfd"},
        {{600, 10, 10}, {128, 300, 100}, {1, 295, 95, 256, 305, 105, 256, 11, 11}, "zdzu"},
        {{10, 10, 10}, {255, 639, 100}, {250, 634, 95, 256, 640, 105, 7, 7, 11}, "zuxu"},
        {{10, 10, 10}, {-100, 300, 100}, {1, 295, 95, -95, 305, 105, -95, 11, 11}, "zd"},
    };
    for (const Case& c : cases) {
        OMBRIX_BOX b{};
        // Starts with text in it to show that set_box replaces the code rather than adding to it.
        std::string code = "junk";
        set_box(v, 200, c.size, c.centre, b, code);
        EXPECT_EQ(b, c.box) << c.code;
        EXPECT_EQ(code, c.code);
    }
    // The job's area, not the detector, bounds the box.
    OMBRIX_BOX b{};
    std::string code;
    // z runs from -8 to 32, x from 38 to 78, frames from -5 to 35; the area 10..50, 20..60 and the
    // 30 frames cut them. The code names the lower cuts first, then the upper ones.
    set_box(area(10, 50, 20, 60), 30, {40, 40, 40}, {12, 58, 15}, b, code);
    EXPECT_EQ(b, (OMBRIX_BOX{10, 38, 1, 32, 60, 30, 23, 23, 30}));
    EXPECT_EQ(code, "zdfdxufu");
}

TEST(OmbrixBoxes, OverlapsAtTheDistance) {
    // From the first reflection the squared distances are 9, about 9.06 and 4. With a limit of 9
    // the second and fourth overlap, as equality counts, and the third does not.
    OMBRIX_REFLIST list{at(100, 100, 10), at(103, 100, 10, {2, 0, 0}), at(100, 103.01f, 10, {0, 3, 0}),
                        at(100, 100, 12, {0, 0, 4})};
    allocate_scan_arrays(256, 640, 50, 4);
    find_overlaps(9.0f, list, 1);
    EXPECT_EQ(list[0].n_overlaps, 2);
    EXPECT_EQ(list[0].overlap_list, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(list[0].overlap_dist, (std::vector<float>{3.0f, 2.0f}));
    // Reflection 3 is more than 3 away from all the others, so its own list stays empty.
    find_overlaps(9.0f, list, 3);
    EXPECT_EQ(list[2].n_overlaps, 0);
    EXPECT_TRUE(list[2].overlap_list.empty());

    std::ostringstream out;
    write_overlaps(out, list[0], list);
    EXPECT_EQ(out.str(),
              "\n    OVERLAPS:\n"
              "        Overlaps detected, reflection cannot be integrated.\n"
              "        HKL =     2.00    0.00    0.00, PHASE =  1, DOMAIN =  1, Distance =     3.00\n"
              "        HKL =     0.00    0.00    4.00, PHASE =  1, DOMAIN =  1, Distance =     2.00\n");
    out.str("");
    write_overlaps(out, list[2], list);
    EXPECT_EQ(out.str(), "\n    OVERLAPS:\n        No overlaps detected.\n");

    // 3.01 away: not an overlap, but a masking neighbour of reflection 1.
    OMBRIX_REFLIST two{at(100, 100, 10), at(100, 103.01f, 10)};
    allocate_scan_arrays(256, 640, 50, 2);
    build_mask(50.0f, 9.0f, two, 1, box_of(area(1, 256, 1, 640), 50, {10, 10, 10}, {100, 100, 10}));
    EXPECT_EQ(neighbour_index(), (std::vector<int32_t>{2}));
}

TEST(OmbrixBoxes, NeighbourAlongZMasksBothSides) {
    const OMBRIX_VTL_TYPE v = area(1, 256, 1, 640);
    // The neighbour lies 10 cells away along z only, so whether a cell is masked depends on its z
    // alone.
    OMBRIX_REFLIST list{at(50, 50, 10, {1, 0, 0}), at(60, 50, 10, {2, 0, 0})};
    allocate_scan_arrays(256, 640, 40, 2);
    const OMBRIX_BOX b = box_of(v, 40, {40, 40, 40}, {50, 50, 10});
    build_mask(50.0f, 9.0f, list, 1, b);
    const OMBRIX_BOX_MASK& m = box_mask();
    ASSERT_EQ(m.box, b);
    for (int32_t f = b[2]; f <= b[5]; ++f)
        for (int32_t x = b[1]; x <= b[4]; ++x)
            for (int32_t z = b[0]; z <= b[3]; ++z) ASSERT_EQ(m.at(z, x, f), std::abs(z - 50) > 5 ? 1 : 0) << z;
    EXPECT_EQ(neighbour_count(), 1);
    EXPECT_FLOAT_EQ(neighbour_limit()[0], 50.0f);
    EXPECT_EQ(neighbour_vector()[0], (std::array<float, 3>{10, 0, 0}));

    std::ostringstream out;
    write_mask_report(out, 50.0f, list);
    EXPECT_EQ(out.str(),
              "\n    MASK:\n        Masked reflections:\n"
              "        z =   60.00, x =   50.00, frame =   10.00, HKL =    2.00    0.00    0.00, PHASE =  1, DOMAIN =  1, "
              "Distance =   10.000\n");

    // A reflection treated later without neighbours leaves the cells masked
    // for the earlier one in the scan mask.
    OMBRIX_REFLIST later = list;
    // 150 cells away in z from the first reflection, far beyond its own box of 11 cells, so it has
    // no neighbours.
    later.push_back(at(200, 500, 30));
    allocate_scan_arrays(256, 640, 40, 3);
    build_mask(50.0f, 9.0f, later, 1, b);
    build_mask(50.0f, 9.0f, later, 3, box_of(v, 40, {10, 10, 10}, {200, 500, 30}));
    EXPECT_EQ(neighbour_count(), 0);
    EXPECT_EQ(box_mask().unmasked_cells(), 11 * 11 * 11);
    const OMBRIX_SCAN_MASK& s = scan_mask();
    EXPECT_EQ(s.at(44, 50, 10), 1);
    EXPECT_EQ(s.at(56, 60, 20), 1);
    EXPECT_EQ(s.at(50, 50, 10), 0);
    EXPECT_EQ(s.at(200, 500, 30), 0);
}

TEST(OmbrixBoxes, DmaskBelowOneMasksNothing) {
    // Both other reflections would be masking neighbours of the first at a dmask of 50, so an
    // empty result can come only from dmask.
    OMBRIX_REFLIST list{at(50, 50, 10), at(60, 50, 10), at(50, 58, 12)};
    for (float dmask : {0.0f, 0.99f, -5.0f}) {
        allocate_scan_arrays(256, 640, 40, 3);
        const OMBRIX_BOX b = box_of(area(1, 256, 1, 640), 40, {40, 40, 40}, {50, 50, 10});
        build_mask(dmask, 9.0f, list, 1, b);
        EXPECT_EQ(neighbour_count(), 0);
        // The box is 41 x 41 cells, but frames -10 to 30 are cut to 1 to 30, leaving 30.
        EXPECT_EQ(box_mask().unmasked_cells(), int64_t(41) * 41 * 30);
        std::ostringstream out;
        write_mask_report(out, dmask, list);
        EXPECT_EQ(out.str(), "\n    MASK:\n        Neighbouring reflections:\n");
        for (uint8_t c : scan_mask().cells) ASSERT_EQ(c, 0);
    }
}

TEST(OmbrixBoxes, EmptyBoxVisitsNoCell) {
    OMBRIX_REFLIST list{at(5, 5, 5), at(9, 5, 5)};
    allocate_scan_arrays(20, 20, 10, 2);
    // The upper z of -3 lies below the lower one, as set_box leaves it for a centre far outside
    // the area. The cell count has to be 0 and not the product of the sizes, which is negative.
    OMBRIX_BOX b{1, 1, 1, -3, 9, 9, -3, 9, 9};
    build_mask(50.0f, 9.0f, list, 1, b);
    EXPECT_TRUE(box_mask().empty());
    EXPECT_EQ(box_mask().unmasked_cells(), 0);
}

// The fast masking and the neighbour and overlap search against the
// cell-by-cell rule on seeded random reflection sets, with boxes of every
// size up to the whole scan.
TEST(OmbrixBoxes, FastMaskingEqualsCellByCellRule) {
    const int32_t nz = 24, nx = 36, nf = 20;
    const OMBRIX_VTL_TYPE v = area(1, nz, 1, nx);
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        // The centres may fall a little outside the scan, so that clipped boxes and predictions
        // beyond the edges are covered too.
        std::uniform_real_distribution<float> uz(-2.0f, nz + 2.0f), ux(-2.0f, nx + 2.0f), uf(-1.0f, nf + 1.0f);
        OMBRIX_REFLIST list;
        const int n = 30 + static_cast<int>(seed) * 10;
        for (int k = 0; k < n; ++k) {
            if (k > 0 && k % 9 == 0) {
                // a pair exactly on the overlap distance, and near copies
                auto p = list.back().pred_centre;
                list.push_back(at(p[0] + 3.0f, p[1], p[2], {float(k), 0, 0}));
            } else {
                // z is rounded to quarters so that the + 3.0f above is exact in float: the pair's
                // squared distance is then exactly 9, which tests the equality in the overlap
                // rule.
                list.push_back(at(std::round(uz(rng) * 4) / 4, ux(rng), uf(rng), {float(k), 1, 0}));
            }
        }
        for (float dmask : {0.0f, 50.0f, 120.0f}) {
            // The reference starts from zero for each dmask, matching the fresh scan mask expected
            // from allocate_scan_arrays, and then gathers the cells of all reflections.
            std::vector<uint8_t> scan_ref(static_cast<std::size_t>(nz * nx * nf), 0);
            allocate_scan_arrays(nz, nx, nf, static_cast<int32_t>(list.size()));
            for (int32_t i = 1; i <= static_cast<int32_t>(list.size()); ++i) {
                // overlaps
                std::vector<int32_t> ov;
                const auto& c = list[static_cast<std::size_t>(i - 1)].pred_centre;
                for (std::size_t j = 0; j < list.size(); ++j) {
                    if (static_cast<int32_t>(j) == i - 1) continue;
                    const auto& p = list[j].pred_centre;
                    const float dz = p[0] - c[0], dx = p[1] - c[1], df = p[2] - c[2];
                    if (9.0f >= dz * dz + dx * dx + df * df) ov.push_back(static_cast<int32_t>(j) + 1);
                }
                find_overlaps(9.0f, list, i);
                EXPECT_EQ(list[static_cast<std::size_t>(i - 1)].n_overlaps, static_cast<int32_t>(ov.size()));
                if (!ov.empty()) {
                    EXPECT_EQ(list[static_cast<std::size_t>(i - 1)].overlap_list, ov);
                }

                // Every fourth reflection asks for a box as large as the scan; the others range
                // over 4 to 12, 5 to 15 and 3 to 9 cells.
                const std::array<int32_t, 3> size =
                    i % 4 == 0 ? std::array<int32_t, 3>{nz, nx, nf}
                               : std::array<int32_t, 3>{4 + i % 9, 5 + i % 11, 3 + i % 7};
                const std::array<int32_t, 3> centre{static_cast<int32_t>(std::lround(c[0])),
                                                    static_cast<int32_t>(std::lround(c[1])),
                                                    static_cast<int32_t>(std::lround(c[2]))};
                const OMBRIX_BOX b = box_of(v, nf, size, centre);
                build_mask(dmask, 9.0f, list, i, b);
                const Reference ref = reference_mask(dmask, 9.0f, list, i, b, scan_ref, nz, nx);
                ASSERT_EQ(neighbour_index(), ref.neighbours) << "seed " << seed << " dmask " << dmask << " i " << i;
                ASSERT_EQ(dense(box_mask()), ref.box) << "seed " << seed << " dmask " << dmask << " i " << i;
            }
            // Compared only after the last reflection, because the scan mask is the union of the
            // masks of all the boxes.
            ASSERT_EQ(scan_mask().cells, scan_ref) << "seed " << seed << " dmask " << dmask;
            const auto masked = std::count(scan_ref.begin(), scan_ref.end(), uint8_t(1));
            // Guards against an agreement that proves nothing, with no cell masked or every cell
            // masked.
            if (dmask >= 1.0f) {
                EXPECT_GT(masked, 0);
                EXPECT_LT(masked, static_cast<long>(scan_ref.size()));
            }
        }
    }
}

// The clock is fixed through the environment, so the time stamp can be compared as text: 6 5 4 321
// is printed as 06:05:04.3, with the last value cut to tenths.
TEST(OmbrixBoxes, StartedReflectionLine) {
    ::setenv("OMBRIX_CLOCK", "2026 12 19 6 5 4 321", 1);
    std::ostringstream out;
    TYPE_OMBRIX_REFLECTION r = at(1, 1, 1, {1.0f, -2.0f, 0.5f});
    r.domain_index = 2;
    write_started_reflection(out, 7, r);
    ::unsetenv("OMBRIX_CLOCK");
    EXPECT_EQ(out.str(),
              "\n    19/12/2026 06:05:04.3   ###############   STARTED REFLECTION NO.   7   ###############   HKL =  "
              "   1.000  -2.000   0.500   PHASE =  1  DOMAIN =  2\n");
}
