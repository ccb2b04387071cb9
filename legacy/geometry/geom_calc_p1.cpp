// The P1 neighbour search over the atoms of a whole cell, with the
// distinct distances by species pair and the neighbour matrix.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/geometry/geom_calc_internal.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

// Finds, for every atom of the record, the images of all atoms within dmax, and keeps them in the
// record with a table of distinct distances. The array sizes, the search range and the centring
// vectors are checked first, so a failure there leaves the record untouched. Each pair (i, j) then
// walks its own window of translations, and one accepted image feeds the neighbour arrays, the
// contact counts and the distance table together. Too many neighbours stop the search midway,
// before ndist and the count of the current atom are set, so the error state has to be read before
// the record.
void P1_dist(float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, ATM_CELL_TYPE& record,
             std::optional<int32_t> unit) {
    using vtlo::Write_Fmt;
    using vtlo::Write_Line;
    const bool listing = unit && *unit > 0;
    const int32_t lun = listing ? *unit : 0;
    Reset_Geom_Calc_Error();
    const int32_t n = record.nat;
    const int32_t capacity = record.neighb_atom.Rows();
    // The product is formed in size_t because n times capacity may not fit an int32_t. It also
    // bounds the distance table: a contact adds at most one entry and an atom has at most capacity
    // contacts, so nd never passes nm.
    const std::size_t nm = static_cast<std::size_t>(std::max(n, 0)) * static_cast<std::size_t>(std::max(capacity, 0));
    if (n > 0 && (record.lab.Size() < n || record.xyz.Cols() < n || record.xyz.Rows() < 3 ||
                  record.neighb.Size() < n || record.neighb_atom.Cols() < n || record.distance.Cols() < n ||
                  record.distance.Rows() < capacity || record.trans_m < capacity ||
                  static_cast<std::size_t>(record.trans.Size()) < 3 * nm ||
                  static_cast<std::size_t>(record.ddist.Size()) < nm ||
                  static_cast<std::size_t>(record.ddlab.Size()) < nm)) {
        Geom_Calc_Set_Error(" => The cell record does not hold its atoms in P1_dist");
        return;
    }
    // The neighbour limit grows with the cube of dmax. For dmax = 3.3, m is 3, cube is about
    // 19.99, which rounds to 20, and the limit is 60 neighbours per atom.
    const float m = dmax / 1.1f;
    const float cube = 0.74048f * m * m * m;
    int32_t limit = 0;
    // Below 7.0e8 the tripled value stays under 2.1e9 and so fits an int32_t.
    if (std::isfinite(cube) && cube < 7.0e8f) limit = 3 * static_cast<int32_t>(std::lround(cube));
    else limit = capacity;
    // Slots up to limit are written without a further test, so it must not exceed the rows of the
    // arrays.
    limit = std::min(limit, capacity);
    std::array<float, 3> bound{};
    std::array<double, 3> reach{};
    bool usable = Geom_Reach(dmax, cell.rcell, reach);
    for (std::size_t q = 0; q < 3; ++q) {
        bound[q] = 1.0f / cell.rcell[q];
        // With dmax = 30 and an axis of 10 the span is 6. A zero axis or reciprocal length gives a
        // value that is not finite and is refused here, before any loop is sized by it.
        const float span = dmax / cell.cell[q] + 3.0f;
        usable = usable && std::isfinite(span) && std::isfinite(bound[q]) && span <= 1000.0f;
    }
    if (!usable) {
        Geom_Calc_Set_Error(" => Translation range out of bounds in P1_dist");
        return;
    }
    if (spg.num_lat > spg.lat_tr.Cols()) {
        Geom_Calc_Set_Error(" => The space group holds fewer operators than its counts");
        return;
    }
    // The spread of the centring vectors, which the window of each atom covers.
    std::array<float, 3> v_lo{}, v_hi{};
    for (int32_t v = 1; v <= spg.num_lat; ++v)
        for (std::size_t q = 0; q < 3; ++q) {
            const float e = spg.lat_tr(static_cast<int32_t>(q) + 1, v);
            // The first vector seeds both ends, so the spread is that of the vectors themselves
            // and does not include zero by default. Vectors 0 and 0.5 along an axis give v_lo = 0
            // and v_hi = 0.5.
            v_lo[q] = v == 1 ? e : std::min(v_lo[q], e);
            v_hi[q] = v == 1 ? e : std::max(v_hi[q], e);
        }
    vtlo::Col_Matrix<int32_t> contacts(std::max(n, 1), std::max(n, 1), 0);
    int32_t nd = 0;
    std::vector<std::array<float, 3>> found;
    const auto& c = cell.Cr_Orth_cel;
    for (int32_t i = 1; i <= n; ++i) {
        const std::string li = record.lab(i).Str().substr(0, 6);
        const std::array<float, 3> xi{record.xyz(1, i), record.xyz(2, i), record.xyz(3, i)};
        if (listing) {
            Write_Line(lun, "");
            Write_Line(lun, "");
            Write_Line(lun, "    " + std::string(67, '-'));
            Write_Fmt(lun, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", li, xi);
            Write_Line(lun, "    " + std::string(67, '-'));
            for (int k = 0; k < 4; ++k) Write_Line(lun, "");
            Write_Line(lun, " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
            Write_Line(lun, "");
            Write_Line(lun, "");
        }
        // Counts the neighbours of atom i over all j, and so numbers the slots of column i.
        int32_t k = 0;
        for (int32_t j = 1; j <= n; ++j) {
            const std::string lj = record.lab(j).Str().substr(0, 6);
            // Starting the list with atom i itself drops any image that falls on it, such as the
            // zero translation when j equals i. The list is renewed for each j, so duplicates are
            // sought only among images of the same atom.
            found.assign(1, xi);
            // With x_j = 0.9, x_i = 0.1, reach 0.3 and centring from 0 to 0.5, the difference is
            // -0.8, and the window runs from floor(-1.6) = -2 to ceil(-0.5) = 0.
            const Geom_Window win =
                Geom_Translations({record.xyz(1, j), record.xyz(2, j), record.xyz(3, j)}, xi, reach, v_lo, v_hi);
            if (win.empty) continue;
            for (int32_t t1 = win.lo[0]; t1 <= win.hi[0]; ++t1)
                for (int32_t t2 = win.lo[1]; t2 <= win.hi[1]; ++t2)
                    for (int32_t t3 = win.lo[2]; t3 <= win.hi[2]; ++t3)
                        for (int32_t v = 1; v <= spg.num_lat; ++v) {
                            // The stored translation includes the centring vector, so x_j + t
                            // gives the neighbour's position directly.
                            const std::array<float, 3> t{spg.lat_tr(1, v) + static_cast<float>(t1),
                                                         spg.lat_tr(2, v) + static_cast<float>(t2),
                                                         spg.lat_tr(3, v) + static_cast<float>(t3)};
                            const std::array<float, 3> x{record.xyz(1, j) + t[0], record.xyz(2, j) + t[1],
                                                         record.xyz(3, j) + t[2]};
                            // The box test costs no square root and discards most far images
                            // before the list is searched.
                            if (Geom_Outside_Box(x, xi, bound, dmax) || Geom_Seen_Before(found, x)) continue;
                            float s = 0.0f;
                            for (int r = 1; r <= 3; ++r) {
                                const float w = c(r, 1) * (x[0] - xi[0]) + c(r, 2) * (x[1] - xi[1]) + c(r, 3) * (x[2] - xi[2]);
                                s += w * w;
                            }
                            const float d = std::sqrt(s);
                            if (d < 0.001f || d > dmax) continue;
                            found.push_back(x);
                            if (listing) {
                                vtlo::Fixed_String text(40);
                                Legacy_Vector_String(vtlo::Vec_View<const float>(t), text);
                                Write_Fmt(lun, "(a,2i4,a,a,a,a,a,f10.4,a,t62,3F8.4)", " ", i, j, "   (", li, ")-(", lj,
                                          "):", d, "  " + text.Str(), x);
                            }
                            // Contacts are directed: this counts j around i, and the reverse
                            // contact is counted when the outer loop reaches j.
                            contacts(i, j) += 1;
                            ++k;
                            // Tested before the stores below, which would otherwise write past the
                            // slots allowed for atom i.
                            if (k > limit) {
                                Geom_Calc_Set_Error("Too many connected atoms! in sub. P1_dist");
                                return;
                            }
                            record.neighb_atom(k, i) = j;
                            record.distance(k, i) = d;
                            for (int32_t q = 1; q <= 3; ++q)
                                record.trans(record.Trans_Index(q, k, i)) = t[static_cast<std::size_t>(q - 1)];
                            // An entry is shared only if both the distance and the species pair
                            // agree, so equal distances between other species get their own entry.
                            // The first distance met stands for its group: after 1.9500, a 1.9505
                            // of the same pair adds nothing.
                            bool same = false;
                            for (int32_t e = 1; e <= nd && !same; ++e)
                                same = std::fabs(d - record.ddist(e)) <= 0.001f &&
                                       Legacy_Match_Species_Pair(record.lab(i).Str(), record.lab(j).Str(),
                                                                 record.ddlab(e).Str());
                            if (!same) {
                                ++nd;
                                record.ddist(nd) = d;
                                record.ddlab(nd) = Legacy_Species_Pair(record.lab(i).Str(), record.lab(j).Str());
                            }
                        }
        }
        record.neighb(i) = k;
    }
    record.ndist = nd;
    if (!listing) return;
    Write_Line(lun, "");
    Write_Line(lun, "");
    Write_Line(lun, " -------------------");
    Write_Line(lun, " Neighbouring matrix");
    Write_Line(lun, " -------------------");
    Write_Line(lun, "");
    // The repeat count of the format is built at run time, since a matrix row has as many numbers
    // as there are atoms.
    const std::string count = vtlo::Fmt_I(n, 4);
    std::vector<int32_t> numbers(static_cast<std::size_t>(std::max(n, 0)));
    for (int32_t j = 1; j <= n; ++j) numbers[static_cast<std::size_t>(j - 1)] = j;
    if (n > 0)
        Write_Fmt(lun, "(a," + count + "i3)", "     ", numbers);
    else
        Write_Line(lun, "     ");
    Write_Line(lun, "");
    for (int32_t i = 1; i <= n; ++i) {
        std::vector<int32_t> row(static_cast<std::size_t>(n));
        for (int32_t j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = contacts(i, j);
        Write_Fmt(lun, "(i3,a," + count + "i3)", i, "  ", row);
    }
    Write_Line(lun, "");
}

}  // namespace vtlo_legacy
