// Boxes, overlaps and masks of Ombrix.
#include "programs/ombrix/ombrix_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <tuple>

#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// ---------------------------------------------------------------------------
// Spatial index of the predicted positions of one list: a uniform grid whose
// cells hold the list positions (0-based) in list order. Queries return the
// candidates of an axis-parallel box around a centre, sorted by list
// position; the exact tests are made by the callers on the candidates, so
// the results are those of a scan over the whole list.

struct Position_Grid {
    const TYPE_OMBRIX_REFLECTION* data = nullptr;
    std::size_t n = 0;
    bool built = false;
    std::array<float, 9> print{};
    std::array<double, 3> lo{};
    double h = 1.0;
    std::array<int64_t, 3> nc{};
    std::vector<int32_t> start;  // per cell, offsets into items (ncells + 1)
    std::vector<int32_t> items;

    static bool finite(const std::array<float, 3>& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }

    void build(const OMBRIX_REFLIST& list) {
        data = list.data();
        n = list.size();
        built = true;
        std::array<double, 3> hi{};
        bool any = false;
        for (const auto& r : list) {
            if (!finite(r.pred_centre)) continue;
            for (int a = 0; a < 3; ++a) {
                const double v = r.pred_centre[static_cast<std::size_t>(a)];
                if (!any || v < lo[static_cast<std::size_t>(a)]) lo[static_cast<std::size_t>(a)] = v;
                if (!any || v > hi[static_cast<std::size_t>(a)]) hi[static_cast<std::size_t>(a)] = v;
            }
            any = true;
        }
        if (!any) {
            nc = {0, 0, 0};
            start.assign(1, 0);
            items.clear();
            return;
        }
        double vol = 1.0;
        for (int a = 0; a < 3; ++a) vol *= std::max(1.0, hi[static_cast<std::size_t>(a)] - lo[static_cast<std::size_t>(a)]);
        h = std::max(1.0, std::cbrt(vol / static_cast<double>(std::max<std::size_t>(n, 1))));
        for (;;) {
            int64_t total = 1;
            for (int a = 0; a < 3; ++a) {
                nc[static_cast<std::size_t>(a)] =
                    static_cast<int64_t>((hi[static_cast<std::size_t>(a)] - lo[static_cast<std::size_t>(a)]) / h) + 1;
                total *= nc[static_cast<std::size_t>(a)];
            }
            if (total <= 4 * static_cast<int64_t>(n) + 64) break;
            h *= 1.5;
        }
        const int64_t ncells = nc[0] * nc[1] * nc[2];
        start.assign(static_cast<std::size_t>(ncells + 1), 0);
        std::vector<int64_t> cell_of(n, -1);
        for (std::size_t k = 0; k < n; ++k) {
            if (!finite(list[k].pred_centre)) continue;
            cell_of[k] = cell(list[k].pred_centre);
            ++start[static_cast<std::size_t>(cell_of[k] + 1)];
        }
        for (int64_t c = 0; c < ncells; ++c) start[static_cast<std::size_t>(c + 1)] += start[static_cast<std::size_t>(c)];
        items.assign(static_cast<std::size_t>(start[static_cast<std::size_t>(ncells)]), 0);
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            if (cell_of[k] >= 0) items[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell_of[k])]++)] = static_cast<int32_t>(k);
    }

    int64_t axis_cell(int a, double v) const {
        const double c = std::floor((v - lo[static_cast<std::size_t>(a)]) / h);
        return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(c, -1.0, 1e15)), 0, nc[static_cast<std::size_t>(a)] - 1);
    }
    int64_t cell(const std::array<float, 3>& p) const {
        return axis_cell(0, p[0]) + nc[0] * (axis_cell(1, p[1]) + nc[1] * axis_cell(2, p[2]));
    }

    // Candidates within |p - c| <= q on every axis (and some more), sorted by
    // list position; false when the query cannot be answered from the grid
    // (non-finite centre or range), and the caller scans the whole list.
    bool query(const std::array<float, 3>& c, const std::array<double, 3>& q, std::vector<int32_t>& out) const {
        out.clear();
        if (!finite(c)) return false;
        std::array<int64_t, 3> a0{}, a1{};
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(q[static_cast<std::size_t>(a)])) return false;
            if (nc[static_cast<std::size_t>(a)] == 0) return true;
            const double qa = std::abs(q[static_cast<std::size_t>(a)]) * (1.0 + 1e-6) + 1e-3;
            const double v0 = c[static_cast<std::size_t>(a)] - qa, v1 = c[static_cast<std::size_t>(a)] + qa;
            if (v1 < lo[static_cast<std::size_t>(a)] - h) return true;
            if (v0 > lo[static_cast<std::size_t>(a)] + h * static_cast<double>(nc[static_cast<std::size_t>(a)] + 1)) return true;
            a0[static_cast<std::size_t>(a)] = axis_cell(a, v0);
            a1[static_cast<std::size_t>(a)] = axis_cell(a, v1);
        }
        for (int64_t k = a0[2]; k <= a1[2]; ++k)
            for (int64_t j = a0[1]; j <= a1[1]; ++j) {
                const int64_t base = nc[0] * (j + nc[1] * k);
                const int32_t s = start[static_cast<std::size_t>(base + a0[0])];
                const int32_t e = start[static_cast<std::size_t>(base + a1[0] + 1)];
                out.insert(out.end(), items.begin() + s, items.begin() + e);
            }
        std::sort(out.begin(), out.end());
        return true;
    }
};

// A masking neighbour as the masking works on it.
struct Mask_Neighbour {
    double dz, dx, df;
    float limit;
    float d2;
};

inline bool masks(const Mask_Neighbour& nb, double rz, double rx, double rf) {
    double t = nb.dz * rz;
    t = t + nb.dx * rx;
    t = t + nb.df * rf;
    return static_cast<double>(nb.limit) < std::fabs(t);
}

// One pending contribution of a large box to the scan mask: the box and the
// unmasked intervals of its rows (rows in frame order).
struct Deferred_Box {
    OMBRIX_BOX box{};
    struct Run {
        int32_t z, f, lo, hi;
    };
    std::vector<Run> runs;
};

// The state of a scan shared by every thread: the masked runs of cells and
// the pending large boxes the scan mask is made of, and the spatial index of
// the list. Runs and boxes are gathered under a lock in whatever order
// threads finish their masks; the scan mask they make (a union of cells,
// the runs sorted and merged) does not depend on that order. The index is
// built by the calling thread before the reflections are shared out
// (index_list).
struct Scan_Arrays {
    int32_t nz = 0, nx = 0, nframes = 0;  // 0: no scan mask is gathered
    std::vector<OMBRIX_MASK_RUN> runs;
    bool merged = true;  // runs sorted and merged
    std::vector<Deferred_Box> pending;
    std::mutex lock;
    OMBRIX_SCAN_MASK mask;    // the cells, made when asked for
    bool mask_made = false;
    Position_Grid grid;
};

Scan_Arrays& S() {
    static Scan_Arrays s;
    return s;
}

// The state of the last build_mask of one thread: its box mask, neighbour
// lists and candidates.
struct Mask_Workspace {
    OMBRIX_BOX_MASK bm;
    std::vector<int32_t> nb_index;
    std::vector<std::array<float, 3>> nb_vector;
    std::vector<float> nb_limit;
    std::vector<int32_t> candidates;
    std::vector<OMBRIX_MASK_RUN> runs;
};

Mask_Workspace& W() {
    thread_local Mask_Workspace w;
    return w;
}

// A few positions of a list, to notice a list replaced in place.
std::array<float, 9> fingerprint(const OMBRIX_REFLIST& list) {
    std::array<float, 9> p{};
    if (list.empty()) return p;
    const std::size_t at[3] = {0, list.size() / 2, list.size() - 1};
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a) p[static_cast<std::size_t>(3 * k + a)] = list[at[k]].pred_centre[static_cast<std::size_t>(a)];
    return p;
}

bool same_bits(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(float) * 9) == 0;
}

const Position_Grid& grid_for(const OMBRIX_REFLIST& list) {
    Position_Grid& g = S().grid;
    if (!g.built || g.data != list.data() || g.n != list.size() || !same_bits(g.print, fingerprint(list))) {
        g.build(list);
        g.print = fingerprint(list);
    }
    return g;
}

// Candidates around reflection i (0-based): from the grid, or the whole list.
const std::vector<int32_t>& candidates_of(const OMBRIX_REFLIST& list, std::size_t i, const std::array<double, 3>& q) {
    std::vector<int32_t>& out = W().candidates;
    if (!grid_for(list).query(list[i].pred_centre, q, out)) {
        out.resize(list.size());
        std::iota(out.begin(), out.end(), 0);
    }
    return out;
}

// A run of masked cells of row (z, f), clipped to the scan; none when
// nothing of it lies in the scan.
void add_run(std::vector<OMBRIX_MASK_RUN>& runs, int32_t nz, int32_t nx, int32_t nframes, int32_t z, int32_t f,
             int32_t x0, int32_t x1) {
    if (z < 1 || z > nz || f < 1 || f > nframes) return;
    x0 = std::max(x0, 1);
    x1 = std::min(x1, nx);
    if (x0 > x1) return;
    runs.push_back({f, z, x0, x1});
}

void merge_runs(std::vector<OMBRIX_MASK_RUN>& runs) {
    std::sort(runs.begin(), runs.end(), [](const OMBRIX_MASK_RUN& a, const OMBRIX_MASK_RUN& b) {
        return std::tie(a.f, a.z, a.x0, a.x1) < std::tie(b.f, b.z, b.x0, b.x1);
    });
    std::size_t n = 0;
    for (const OMBRIX_MASK_RUN& r : runs) {
        if (n > 0) {
            OMBRIX_MASK_RUN& last = runs[n - 1];
            if (last.f == r.f && last.z == r.z && static_cast<int64_t>(r.x0) <= static_cast<int64_t>(last.x1) + 1) {
                last.x1 = std::max(last.x1, r.x1);
                continue;
            }
        }
        runs[n++] = r;
    }
    runs.resize(n);
}

// The pending large boxes into the scan mask, frame by frame: a cell is
// masked when more pending boxes cover it than leave it unmasked.
void settle_scan_mask() {
    Scan_Arrays& s = S();
    if (s.pending.empty()) return;
    OMBRIX_SCAN_MASK& m = s.mask;
    const int64_t w = static_cast<int64_t>(m.nx) + 2;
    std::vector<int32_t> diff(static_cast<std::size_t>((static_cast<int64_t>(m.nz) + 2) * w));
    auto at = [&](int64_t z, int64_t x) -> int32_t& { return diff[static_cast<std::size_t>(z * w + x)]; };
    auto add_rect = [&](int64_t z0, int64_t z1, int64_t x0, int64_t x1, int32_t v) {
        z0 = std::max<int64_t>(z0, 1);
        z1 = std::min<int64_t>(z1, m.nz);
        x0 = std::max<int64_t>(x0, 1);
        x1 = std::min<int64_t>(x1, m.nx);
        if (z0 > z1 || x0 > x1) return;
        at(z0, x0) += v;
        at(z0, x1 + 1) -= v;
        at(z1 + 1, x0) -= v;
        at(z1 + 1, x1 + 1) += v;
    };
    std::vector<std::size_t> cursor(s.pending.size(), 0);
    for (int32_t f = 1; f <= m.nframes; ++f) {
        bool any = false;
        for (std::size_t b = 0; b < s.pending.size(); ++b) {
            const Deferred_Box& d = s.pending[b];
            if (f < d.box[2] || f > d.box[5]) continue;
            if (!any) std::fill(diff.begin(), diff.end(), 0);
            any = true;
            add_rect(d.box[0], d.box[3], d.box[1], d.box[4], 1);
            std::size_t& c = cursor[b];
            while (c < d.runs.size() && d.runs[c].f < f) ++c;
            for (; c < d.runs.size() && d.runs[c].f == f; ++c) add_rect(d.runs[c].z, d.runs[c].z, d.runs[c].lo, d.runs[c].hi, -1);
        }
        if (!any) continue;
        for (int64_t z = 1; z <= m.nz; ++z)
            for (int64_t x = 1; x <= m.nx; ++x) at(z, x) += at(z - 1, x) + at(z, x - 1) - at(z - 1, x - 1);
        uint8_t* frame = m.cells.data() + static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(m.nx) * static_cast<std::size_t>(f - 1);
        for (int64_t x = 1; x <= m.nx; ++x)
            for (int64_t z = 1; z <= m.nz; ++z)
                if (at(z, x) > 0) frame[static_cast<std::size_t>((z - 1) + m.nz * (x - 1))] = 1;
    }
}

// The unmasked cells of [a, b] on a row left by one neighbour; false when
// none. The set is one interval: |r.d| is monotone on either side of its zero.
bool cut_row(const Mask_Neighbour& nb, double rz, double rf, double cx, int32_t a, int32_t b, int32_t& lo,
             int32_t& hi) {
    auto open = [&](int32_t x) { return !masks(nb, rz, static_cast<double>(x) - cx, rf); };
    if (nb.dx == 0.0) {
        if (!open(a)) return false;
        lo = a;
        hi = b;
        return true;
    }
    const double x0 = cx - (nb.dz * rz + nb.df * rf) / nb.dx;
    const double w = static_cast<double>(nb.limit) / std::fabs(nb.dx);
    if (!std::isfinite(x0) || !(w >= 0.0)) {
        // Not expected for finite positions; the row is then tested cell by cell.
        int32_t l = a;
        while (l <= b && !open(l)) ++l;
        if (l > b) return false;
        int32_t r = l;
        while (r < b && open(r + 1)) ++r;
        lo = l;
        hi = r;
        return true;
    }
    const double pc = std::clamp(x0, static_cast<double>(a), static_cast<double>(b));
    const int32_t p = static_cast<int32_t>(std::lround(pc));
    int32_t q = 0;
    bool found = false;
    for (int32_t k : {0, -1, 1, -2, 2}) {
        const int64_t x = static_cast<int64_t>(p) + k;
        if (x >= a && x <= b && open(static_cast<int32_t>(x))) {
            q = static_cast<int32_t>(x);
            found = true;
            break;
        }
    }
    if (!found) return false;
    int32_t l = static_cast<int32_t>(std::clamp(std::ceil(x0 - w), static_cast<double>(a), static_cast<double>(q)));
    while (l < q && !open(l)) ++l;
    while (l > a && open(l - 1)) --l;
    int32_t r = static_cast<int32_t>(std::clamp(std::floor(x0 + w), static_cast<double>(q), static_cast<double>(b)));
    while (r > q && !open(r)) --r;
    while (r < b && open(r + 1)) ++r;
    lo = l;
    hi = r;
    return true;
}

}  // namespace

int64_t OMBRIX_BOX_MASK::unmasked_cells() const {
    int64_t n = 0;
    for (const Row& r : rows)
        if (r.hi >= r.lo) n += static_cast<int64_t>(r.hi) - r.lo + 1;
    return n;
}

void set_box(const OMBRIX_VTL_TYPE& vtl, int32_t nframes, const std::array<int32_t, 3>& size,
             const std::array<int32_t, 3>& centre, OMBRIX_BOX& box, std::string& edge_code) {
    edge_code.clear();
    // Bounds are formed in 64 bits and clipped, so that no request overflows.
    std::array<int64_t, 3> lo{}, hi{};
    for (int a = 0; a < 3; ++a) {
        const int64_t half = size[static_cast<std::size_t>(a)] / 2;
        lo[static_cast<std::size_t>(a)] = static_cast<int64_t>(centre[static_cast<std::size_t>(a)]) - half;
        hi[static_cast<std::size_t>(a)] = static_cast<int64_t>(centre[static_cast<std::size_t>(a)]) + half;
    }
    if (lo[0] < vtl.Zmin) { lo[0] = vtl.Zmin; edge_code += "zd"; }
    if (lo[1] < vtl.Xmin) { lo[1] = vtl.Xmin; edge_code += "xd"; }
    if (lo[2] < 1) { lo[2] = 1; edge_code += "fd"; }
    if (hi[0] > vtl.Zmax) { hi[0] = vtl.Zmax; edge_code += "zu"; }
    if (hi[1] > vtl.Xmax) { hi[1] = vtl.Xmax; edge_code += "xu"; }
    if (hi[2] > nframes) { hi[2] = nframes; edge_code += "fu"; }
    // A box wholly outside keeps bounds it has left behind: clamp them into
    // the 32-bit range (its size is then 0 or less).
    auto c32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
    };
    for (int a = 0; a < 3; ++a) {
        box[static_cast<std::size_t>(a)] = c32(lo[static_cast<std::size_t>(a)]);
        box[static_cast<std::size_t>(a + 3)] = c32(hi[static_cast<std::size_t>(a)]);
        box[static_cast<std::size_t>(a + 6)] = box[static_cast<std::size_t>(a + 3)] - box[static_cast<std::size_t>(a)] + 1;
    }
}

void allocate_scan_arrays(int32_t nz, int32_t nx, int32_t nframes, int32_t nrefl, bool with_mask) {
    Scan_Arrays& s = S();
    s.nz = with_mask ? std::max(nz, 0) : 0;
    s.nx = with_mask ? std::max(nx, 0) : 0;
    s.nframes = with_mask ? std::max(nframes, 0) : 0;
    std::vector<OMBRIX_MASK_RUN>().swap(s.runs);
    s.merged = true;
    s.pending.clear();
    s.mask = OMBRIX_SCAN_MASK{};
    s.mask_made = false;
    Mask_Workspace& w = W();
    w.nb_index.clear();
    w.nb_vector.clear();
    w.nb_limit.clear();
    const std::size_t n = static_cast<std::size_t>(std::max(nrefl, 0));
    w.nb_index.reserve(n);
    w.nb_vector.reserve(n);
    w.nb_limit.reserve(n);
    s.grid = Position_Grid{};
}

void index_list(const OMBRIX_REFLIST& list) { grid_for(list); }

void find_overlaps(float overlap2, OMBRIX_REFLIST& list, int32_t i) {
    if (i < 1 || static_cast<std::size_t>(i) > list.size()) return;
    TYPE_OMBRIX_REFLECTION& r = list[static_cast<std::size_t>(i - 1)];
    r.n_overlaps = 0;
    const double q = overlap2 >= 0 ? std::sqrt(static_cast<double>(overlap2)) : 0.0;
    std::vector<int32_t> pos;
    std::vector<float> dist;
    for (int32_t j : candidates_of(list, static_cast<std::size_t>(i - 1), {q, q, q})) {
        if (j == i - 1) continue;
        const auto& pj = list[static_cast<std::size_t>(j)].pred_centre;
        const float dz = pj[0] - r.pred_centre[0], dx = pj[1] - r.pred_centre[1], df = pj[2] - r.pred_centre[2];
        const float d2 = dz * dz + dx * dx + df * df;
        if (overlap2 >= d2) {
            pos.push_back(j + 1);
            dist.push_back(std::sqrt(d2));
        }
    }
    r.n_overlaps = static_cast<int32_t>(pos.size());
    if (!pos.empty()) {
        r.overlap_list = std::move(pos);
        r.overlap_dist = std::move(dist);
    }
}

void build_mask(float dmask, float overlap2, const OMBRIX_REFLIST& list, int32_t i, const OMBRIX_BOX& box) {
    Scan_Arrays& s = S();
    Mask_Workspace& w = W();
    w.nb_index.clear();
    w.nb_vector.clear();
    w.nb_limit.clear();
    OMBRIX_BOX_MASK& bm = w.bm;
    bm.box = box;
    const int64_t sz = std::max(box[6], 0), sx = std::max(box[7], 0), sf = std::max(box[8], 0);
    const int64_t nrows = sx > 0 ? sz * sf : 0;
    bm.rows.assign(static_cast<std::size_t>(nrows), OMBRIX_BOX_MASK::Row{box[1], box[4]});
    if (dmask < 1.0f) return;
    if (i < 1 || static_cast<std::size_t>(i) > list.size()) return;
    const auto& c = list[static_cast<std::size_t>(i - 1)].pred_centre;

    // Neighbour search, in list order.
    std::vector<Mask_Neighbour> nbs;
    const std::array<double, 3> q{static_cast<double>(box[6]), static_cast<double>(box[7]), static_cast<double>(box[8])};
    for (int32_t j : candidates_of(list, static_cast<std::size_t>(i - 1), q)) {
        if (j == i - 1) continue;
        const auto& pj = list[static_cast<std::size_t>(j)].pred_centre;
        const float dz = pj[0] - c[0], dx = pj[1] - c[1], df = pj[2] - c[2];
        const float d2 = dz * dz + dx * dx + df * df;
        if (!(d2 > overlap2)) continue;
        if (!(std::fabs(dz) <= static_cast<float>(box[6]) && std::fabs(dx) <= static_cast<float>(box[7]) &&
              std::fabs(df) <= static_cast<float>(box[8])))
            continue;
        const float limit = 0.01f * dmask * d2;
        w.nb_index.push_back(j + 1);
        w.nb_vector.push_back({dz, dx, df});
        w.nb_limit.push_back(limit);
        nbs.push_back({dz, dx, df, limit, d2});
    }
    if (nbs.empty() || nrows == 0) return;

    // Masking: nearest neighbours first; each cuts the interval of every row
    // still open; one that cannot reach the region left is dropped.
    std::stable_sort(nbs.begin(), nbs.end(), [](const Mask_Neighbour& a, const Mask_Neighbour& b) { return a.d2 < b.d2; });
    std::vector<int32_t> active(static_cast<std::size_t>(nrows));
    std::iota(active.begin(), active.end(), 0);
    const double cz = c[0], cx = c[1], cf = c[2];
    // Bounding box of the open region (absolute cell numbers).
    double bz0 = box[0], bz1 = box[3], bx0 = box[1], bx1 = box[4], bf0 = box[2], bf1 = box[5];
    for (const Mask_Neighbour& nb : nbs) {
        if (active.empty()) break;
        double reach = 0.0;
        for (double z : {bz0, bz1})
            for (double x : {bx0, bx1})
                for (double f : {bf0, bf1})
                    reach = std::max(reach, std::fabs(nb.dz * (z - cz) + nb.dx * (x - cx) + nb.df * (f - cf)));
        if (reach * (1.0 + 1e-9) + 1e-9 <= static_cast<double>(nb.limit)) continue;
        std::size_t kept = 0;
        double nz0 = 1e300, nz1 = -1e300, nx0 = 1e300, nx1 = -1e300, nf0 = 1e300, nf1 = -1e300;
        for (int32_t id : active) {
            const int32_t z = box[0] + static_cast<int32_t>(id % sz);
            const int32_t f = box[2] + static_cast<int32_t>(id / sz);
            OMBRIX_BOX_MASK::Row& row = bm.rows[static_cast<std::size_t>(id)];
            int32_t lo = 0, hi = 0;
            if (!cut_row(nb, static_cast<double>(z) - cz, static_cast<double>(f) - cf, cx, row.lo, row.hi, lo, hi)) {
                row = {box[1], box[1] - 1};
                continue;
            }
            row = {lo, hi};
            active[kept++] = id;
            nz0 = std::min<double>(nz0, z);
            nz1 = std::max<double>(nz1, z);
            nf0 = std::min<double>(nf0, f);
            nf1 = std::max<double>(nf1, f);
            nx0 = std::min<double>(nx0, lo);
            nx1 = std::max<double>(nx1, hi);
        }
        active.resize(kept);
        bz0 = nz0, bz1 = nz1, bx0 = nx0, bx1 = nx1, bf0 = nf0, bf1 = nf1;
    }

    // The masked cells into the scan mask: directly for boxes of moderate
    // size, deferred (settled frame by frame) for boxes of the scan's order.
    if (s.nz == 0 || s.nx == 0 || s.nframes == 0) return;
    const int64_t cells = nrows * sx;
    const int64_t frame_cells = static_cast<int64_t>(s.nz) * s.nx;
    if (cells > 4 * frame_cells) {
        Deferred_Box d;
        d.box = box;
        for (int64_t id = 0; id < nrows; ++id) {
            const OMBRIX_BOX_MASK::Row& row = bm.rows[static_cast<std::size_t>(id)];
            if (row.hi < row.lo) continue;
            d.runs.push_back({box[0] + static_cast<int32_t>(id % sz), box[2] + static_cast<int32_t>(id / sz), row.lo, row.hi});
        }
        const std::lock_guard<std::mutex> hold(s.lock);
        s.pending.push_back(std::move(d));
        s.mask_made = false;
    } else {
        std::vector<OMBRIX_MASK_RUN>& runs = w.runs;
        runs.clear();
        for (int64_t id = 0; id < nrows; ++id) {
            const OMBRIX_BOX_MASK::Row& row = bm.rows[static_cast<std::size_t>(id)];
            const int32_t z = box[0] + static_cast<int32_t>(id % sz);
            const int32_t f = box[2] + static_cast<int32_t>(id / sz);
            if (row.hi < row.lo) {
                add_run(runs, s.nz, s.nx, s.nframes, z, f, box[1], box[4]);
            } else {
                add_run(runs, s.nz, s.nx, s.nframes, z, f, box[1], row.lo - 1);
                add_run(runs, s.nz, s.nx, s.nframes, z, f, row.hi + 1, box[4]);
            }
        }
        if (runs.empty()) return;
        const std::lock_guard<std::mutex> hold(s.lock);
        s.runs.insert(s.runs.end(), runs.begin(), runs.end());
        s.merged = false;
        s.mask_made = false;
    }
}

const OMBRIX_BOX_MASK& box_mask() { return W().bm; }
const std::vector<int32_t>& neighbour_index() { return W().nb_index; }
const std::vector<std::array<float, 3>>& neighbour_vector() { return W().nb_vector; }
const std::vector<float>& neighbour_limit() { return W().nb_limit; }
int32_t neighbour_count() { return static_cast<int32_t>(W().nb_index.size()); }

const OMBRIX_SCAN_MASK& scan_mask() {
    Scan_Arrays& s = S();
    if (!s.mask_made) {
        OMBRIX_SCAN_MASK& m = s.mask;
        m.nz = s.nz;
        m.nx = s.nx;
        m.nframes = s.nframes;
        m.cells.assign(static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(m.nx) * static_cast<std::size_t>(m.nframes), 0);
        for (const OMBRIX_MASK_RUN& r : s.runs) {
            uint8_t* row = m.cells.data() + static_cast<std::size_t>(r.z - 1) +
                           static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(m.nx) * static_cast<std::size_t>(r.f - 1);
            for (int32_t x = r.x0; x <= r.x1; ++x) row[static_cast<std::size_t>(m.nz) * static_cast<std::size_t>(x - 1)] = 1;
        }
        settle_scan_mask();
        s.mask_made = true;
    }
    return s.mask;
}

const std::vector<OMBRIX_MASK_RUN>* scan_mask_runs() {
    Scan_Arrays& s = S();
    if (!s.pending.empty()) return nullptr;
    if (!s.merged) {
        merge_runs(s.runs);
        s.merged = true;
    }
    return &s.runs;
}

void write_started_reflection(std::ostream& out, int32_t n, const TYPE_OMBRIX_REFLECTION& reflection) {
    const Date_Time_Value t = Ombrix_Report_Clock();
    char date[32], time[48];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", t.day, t.month, t.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%d", t.hour, t.minute, t.second, t.millisecond / 100);
    out << Fmt_Listing("(/,4X,A,1X,A,3X,15('#'),3X,A,I4,3X,15('#'),A,3F8.3,A,I2,A,I2)", std::string(date).substr(0, 10),
               std::string(time).substr(0, 10), "STARTED REFLECTION NO.", n, "   HKL =  ", reflection.refl_hkl,
               "   PHASE = ", reflection.phase_index, "  DOMAIN = ", reflection.domain_index)
        << '\n';
}

void write_overlaps(std::ostream& out, const TYPE_OMBRIX_REFLECTION& reflection, const OMBRIX_REFLIST& list) {
    out << Fmt("(/,4X,A)", "OVERLAPS:") << '\n';
    if (reflection.n_overlaps >= 1) {
        out << Fmt("(8X,A)", "Overlaps detected, reflection cannot be integrated.") << '\n';
        const std::size_t n = std::min(reflection.overlap_list.size(), reflection.overlap_dist.size());
        for (std::size_t k = 0; k < n; ++k) {
            const int32_t j = reflection.overlap_list[k];
            if (j < 1 || static_cast<std::size_t>(j) > list.size()) continue;
            const TYPE_OMBRIX_REFLECTION& o = list[static_cast<std::size_t>(j - 1)];
            out << Fmt_Listing("(8X,A,3F8.2,A,I2,A,I2,A,F8.2)", "HKL = ", o.refl_hkl, ", PHASE = ", o.phase_index,
                       ", DOMAIN = ", o.domain_index, ", Distance = ", reflection.overlap_dist[k])
                << '\n';
        }
    } else {
        out << Fmt("(8X,A)", "No overlaps detected.") << '\n';
    }
}

void write_mask_report(std::ostream& out, float dmask, const OMBRIX_REFLIST& list) {
    const Mask_Workspace& s = W();
    out << Fmt("(/,4X,A)", "MASK:") << '\n';
    out << Fmt("(8X,A)", dmask >= 1.0f ? "Masked reflections:" : "Neighbouring reflections:") << '\n';
    for (std::size_t l = 0; l < s.nb_index.size(); ++l) {
        const int32_t j = s.nb_index[l];
        if (j < 1 || static_cast<std::size_t>(j) > list.size()) continue;
        const TYPE_OMBRIX_REFLECTION& o = list[static_cast<std::size_t>(j - 1)];
        const float dist = std::sqrt(s.nb_limit[l] / (0.01f * dmask));
        out << Fmt_Listing("(8X,A,F7.2,A,F7.2,A,F7.2,A,3F8.2,A,I2,A,I2,A,F8.3)", "z = ", o.pred_centre[0], ", x = ",
                   o.pred_centre[1], ", frame = ", o.pred_centre[2], ", HKL =", o.refl_hkl, ", PHASE = ", o.phase_index,
                   ", DOMAIN = ", o.domain_index, ", Distance = ", dist)
            << '\n';
    }
}

}  // namespace vtlo
