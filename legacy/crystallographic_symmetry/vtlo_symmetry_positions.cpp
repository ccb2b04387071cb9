// Points under the operators of a group: lattice translations of a centring
// letter, multiplicity, site occupancy, orbits (with moments, split by a
// subgroup) and stabilisers.
#include <algorithm>
#include <cmath>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Applies a group's operators to a point and keeps the images that differ modulo the lattice. The
// public functions get their operators through Ops, let Orbit_Core collect distinct points with
// the number of the operator that made each, and copy the results out with Put, which drops what
// the caller's buffers cannot hold. Legacy_Lattice_Trans decides when two points are the same,
// from these tables or, for letter Z, from the module's shared centring vectors. Stabilizer works
// the other way round and looks for operators that bring the point back onto itself.
const Legacy_Tr kA[] = {{0.0f, 0.5f, 0.5f}};
const Legacy_Tr kB[] = {{0.5f, 0.0f, 0.5f}};
const Legacy_Tr kC[] = {{0.5f, 0.5f, 0.0f}};
const Legacy_Tr kI[] = {{0.5f, 0.5f, 0.5f}};
// The second vector is twice the first modulo 1 (4/3 gives 1/3, 2/3 stays) and also its negative,
// so a difference of two points is recognised whichever is subtracted from the other.
const Legacy_Tr kR[] = {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}};
const Legacy_Tr kF[] = {{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}};

bool Integer3(const Legacy_Tr& d) { return Legacy_Is_Integer_Vector(vtlo::Vec_View<const float>(d)); }

// Computes y = R x + t. Callers that need the actual lattice shift, such as Stabilizer, pass
// reduce as false, because reduction would lose it.
Legacy_Tr Image(const SYM_OPER_TYPE& op, const Legacy_Tr& x, bool reduce) {
    Legacy_Tr y{};
    for (int i = 1; i <= 3; ++i) {
        float s = op.tr[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= 3; ++j) s += static_cast<float>(op.rot(i, j)) * x[static_cast<std::size_t>(j - 1)];
        y[static_cast<std::size_t>(i - 1)] = s;
    }
    return reduce ? Legacy_Reduce_Mod_Lattice(y) : y;
}

Legacy_Tr Diff(const Legacy_Tr& a, const Legacy_Tr& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The distinct images of x under ops(1..multip) (operator 1 never applied),
// duplicates up to a lattice translation of the letter; into orb (and ptr)
// as far as they reach. Returns the count.
int32_t Orbit_Core(const Legacy_Tr& x, std::span<const SYM_OPER_TYPE> ops, int32_t multip, std::string_view lattice,
                   bool reduce, std::vector<Legacy_Tr>& orb, std::vector<int32_t>* ptr) {
    // The starting point is stored as given, even when reduce is set; only the images are reduced.
    orb.assign(1, x);
    if (ptr) ptr->assign(1, 1);
    // A multiplicity larger than the operator list is cut to the list, so an unallocated list
    // gives an orbit of one point.
    const int32_t m = std::min<int32_t>(multip, static_cast<int32_t>(ops.size()));
    for (int32_t j = 2; j <= m; ++j) {
        const Legacy_Tr y = Image(ops[static_cast<std::size_t>(j - 1)], x, reduce);
        bool dup = false;
        for (const Legacy_Tr& p : orb)
            if (Legacy_Lattice_Trans(Diff(p, y), lattice)) {
                dup = true;
                break;
            }
        if (dup) continue;
        orb.push_back(y);
        // Records the first operator that reaches the point; later ones giving the same point are
        // dropped. Legacy_Get_Moment_Orbit relies on this number to pick the moment rotation.
        if (ptr) ptr->push_back(j);
    }
    return static_cast<int32_t>(orb.size());
}

std::span<const SYM_OPER_TYPE> Ops(const Legacy_Alloc_Array<SYM_OPER_TYPE>& a) {
    return a.Allocated() ? a.Items() : std::span<const SYM_OPER_TYPE>();
}

// Writes one point per column. Columns beyond the view are dropped and a view of fewer than three
// rows gets nothing, while the callers still return the full count in n.
void Put(const std::vector<Legacy_Tr>& orb, vtlo::Mat_View<float> out) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(orb.size()), out.rows() >= 3 ? out.cols() : 0);
    for (int32_t k = 1; k <= n; ++k)
        for (int i = 1; i <= 3; ++i) out(i, k) = orb[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)];
}

void Put(const std::vector<int32_t>& v, std::span<int32_t> out) {
    std::copy_n(v.begin(), std::min(v.size(), out.size()), out.begin());
}

// The math tolerance at 0.001 for the scope, restored on every path.
class Tolerance_Scope {
public:
    Tolerance_Scope() : saved_(Legacy_Get_Tolerance()) { Legacy_Set_Tolerance(0.001f); }
    ~Tolerance_Scope() { Legacy_Set_Tolerance(saved_); }
    // A copy would write the saved tolerance back a second time when its own scope ends.
    Tolerance_Scope(const Tolerance_Scope&) = delete;
    Tolerance_Scope& operator=(const Tolerance_Scope&) = delete;

private:
    float saved_;
};

// Finds the operators j and cell shifts t for which R x + t_j + t equals x, with the sum of the
// three absolute differences within limit. For the inversion at x = (0.5, 0, 0) the image is
// (-0.5, 0, 0), so the shift found is (1, 0, 0). Shifts of -1 to 1 are tried, so x should lie near
// the first cell: at x = 1 the inversion would need a shift of 2. Results come in order of shift
// first, then operator.
template <class Group>
void Stabilizer(const Legacy_Tr& x, std::span<const SYM_OPER_TYPE> ops, int32_t multip, float limit, int32_t& n,
                std::span<int32_t> ptr, vtlo::Mat_View<float> atr) {
    std::fill(ptr.begin(), ptr.end(), 0);
    for (int j = 1; j <= atr.cols(); ++j)
        for (int i = 1; i <= atr.rows(); ++i) atr(i, j) = 0.0f;
    const int32_t room = std::min<int32_t>(static_cast<int32_t>(ptr.size()), atr.rows() >= 3 ? atr.cols() : 0);
    // The identity with zero shift is entered directly, and the loops start at operator 2 to avoid
    // counting it again.
    n = 1;
    if (room >= 1) ptr[0] = 1;
    const int32_t m = std::min<int32_t>(multip, static_cast<int32_t>(ops.size()));
    for (int t1 = -1; t1 <= 1; ++t1)
        for (int t2 = -1; t2 <= 1; ++t2)
            for (int t3 = -1; t3 <= 1; ++t3)
                for (int32_t j = 2; j <= m; ++j) {
                    const Legacy_Tr y = Image(ops[static_cast<std::size_t>(j - 1)], x, false);
                    const float t[3] = {static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
                    float s = 0.0f;
                    for (std::size_t c = 0; c < 3; ++c) s += std::fabs(y[c] - x[c] + t[c]);
                    if (s > limit) continue;
                    // Counting goes on after the buffers are full, so n can exceed the number of
                    // entries written.
                    ++n;
                    if (n <= room) {
                        ptr[static_cast<std::size_t>(n - 1)] = j;
                        for (int i = 1; i <= 3; ++i) atr(i, n) = t[i - 1];
                    }
                }
}

std::string_view Lattice_Text(const vtlo::Fixed_String& s) { return s.View(); }

}  // namespace

// Tells whether v is a translation of the lattice: an integer vector, or one that differs from a
// centring vector by integers. For I, (0.5, -0.5, 1.5) is accepted because subtracting it from
// (0.5, 0.5, 0.5) leaves (0, 1, -1).
bool Legacy_Lattice_Trans(const Legacy_Tr& v, std::string_view lattice) {
    if (Integer3(v)) return true;
    lattice = vtlo::Trim_Right(lattice);
    std::span<const Legacy_Tr> c;
    if (lattice == "A" || lattice == "a") c = kA;
    else if (lattice == "B" || lattice == "b") c = kB;
    else if (lattice == "C" || lattice == "c") c = kC;
    else if (lattice == "I" || lattice == "i") c = kI;
    else if (lattice == "R" || lattice == "r") c = kR;
    else if (lattice == "F" || lattice == "f") c = kF;
    else if (lattice == "Z") {
        // Z has no fixed vectors, so the module's current ones are used; they must still belong to
        // the group in hand. Column 1 is skipped, as integer vectors were accepted above.
        for (int32_t k = 2; k <= legacy_num_lat && k <= legacy_lat_tr.cols(); ++k)
            if (Integer3(Diff({legacy_lat_tr(1, k), legacy_lat_tr(2, k), legacy_lat_tr(3, k)}, v))) return true;
        return false;
    } else {
        // P and any unknown letter end here, with integer translations alone accepted.
        return false;
    }
    for (const Legacy_Tr& t : c)
        if (Integer3(Diff(t, v))) return true;
    return false;
}

int32_t Legacy_Get_Multip_Pos(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg) {
    Tolerance_Scope tol;
    std::vector<Legacy_Tr> orb;
    return Orbit_Core(x, Ops(spg.symop), spg.multip, Lattice_Text(spg.spg_lat), true, orb, nullptr) * spg.num_lat;
}

int32_t Legacy_Get_Multip_Pos_2(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg) {
    Tolerance_Scope tol;
    std::vector<Legacy_Tr> orb;
    return Orbit_Core(x, Ops(spg.sym_op), spg.multiplicity, Lattice_Text(spg.lattice_type), true, orb, nullptr) *
           spg.num_lattice;
}

// Multiplicity of the site over that of the general position. An inversion centre in P -1 gives 1
// / 2 = 0.5. The group must have a non-zero multip.
float Legacy_Site_Occupancy_Factor(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg) {
    const int32_t m = Legacy_Get_Multip_Pos(x, spg);
    return static_cast<float>(m) / static_cast<float>(spg.multip);
}

void Legacy_Get_Orbit(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg, int32_t& n, vtlo::Mat_View<float> orb,
                      std::optional<std::span<int32_t>> ptr) {
    std::vector<Legacy_Tr> o;
    std::vector<int32_t> p;
    // With letter P, points related by centring stay separate, so the orbit lists the whole cell
    // content. The tolerance in force at the call is used, not the 0.001 of the multiplicity
    // functions.
    n = Orbit_Core(x, Ops(spg.sym_op), spg.multiplicity, "P", true, o, &p);
    Put(o, orb);
    if (ptr) Put(p, *ptr);
}

void Legacy_Get_Moment_Orbit(const Legacy_Tr& x, const Legacy_Tr& moment, const MAGNETIC_SPACE_GROUP_TYPE& spg,
                             int32_t& n, vtlo::Mat_View<float> orb, vtlo::Mat_View<float> morb,
                             std::optional<std::span<int32_t>> ptr) {
    std::vector<Legacy_Tr> o;
    std::vector<int32_t> p;
    n = Orbit_Core(x, Ops(spg.sym_op), spg.multiplicity, "P", true, o, &p);
    Put(o, orb);
    if (ptr) Put(p, *ptr);
    std::vector<Legacy_Tr> m;
    for (int32_t j : p) {
        // Operator 1, or an operator with no moment counterpart, leaves the moment as given. The
        // others apply the rotation of msym_op, not that of sym_op; translations do not act on a
        // moment.
        if (j == 1 || !spg.msym_op.Allocated() || j > spg.msym_op.Size()) {
            m.push_back(moment);
            continue;
        }
        const Legacy_Rot& r = spg.msym_op(j).rot;
        Legacy_Tr v{};
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k)
                v[static_cast<std::size_t>(i - 1)] += static_cast<float>(r(i, k)) * moment[static_cast<std::size_t>(k - 1)];
        m.push_back(v);
    }
    Put(m, morb);
}

// The three options are switched on by being present, whatever their value: passing false for
// use_centring still merges centring-related points.
void Legacy_Get_Orbit_2(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, int32_t& n, vtlo::Mat_View<float> orb,
                        std::optional<std::span<int32_t>> ptr, std::optional<bool> use_centring,
                        std::optional<bool> half_range, std::optional<bool> no_reduction) {
    std::vector<Legacy_Tr> o;
    std::vector<int32_t> p;
    const std::string_view lat = use_centring.has_value() ? Lattice_Text(spg.spg_lat) : std::string_view("P");
    n = Orbit_Core(x, Ops(spg.symop), spg.multip, lat, !no_reduction.has_value(), o, &p);
    // Done after the duplicates are settled, so it changes the coordinates written but not the
    // count: 0.75 becomes -0.25 and 0.5 becomes -0.5.
    if (half_range.has_value())
        for (Legacy_Tr& v : o)
            for (float& c : v)
                if (c >= 0.5f) c -= 1.0f;
    Put(o, orb);
    if (ptr) Put(p, *ptr);
}

// Labels the points of the full orbit by their orbits under the operators listed in ops. Each
// point still unlabelled starts a new class w, and its images under the listed operators receive
// that number. As in Legacy_Get_Orbit_2, the options count by presence.
void Legacy_Split_Orbit(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, std::span<const int32_t> ops, int32_t& n,
                        vtlo::Mat_View<float> orb, std::span<int32_t> label, std::optional<bool> primitive_only,
                        std::optional<bool> no_reduction) {
    const std::string_view lat = primitive_only.has_value() ? std::string_view("P") : Lattice_Text(spg.spg_lat);
    const bool reduce = !no_reduction.has_value();
    std::vector<Legacy_Tr> o;
    n = Orbit_Core(x, Ops(spg.symop), spg.multip, lat, reduce, o, nullptr);
    Put(o, orb);
    std::fill(label.begin(), label.end(), 0);
    std::vector<int32_t> list;
    // The list ends at the first 0, so a caller may pass a longer zero-padded array.
    for (std::size_t k = 0; k < ops.size() && static_cast<int32_t>(k) < spg.multip && ops[k] != 0; ++k) list.push_back(ops[k]);
    std::vector<int32_t> lab(o.size(), 0);
    const std::span<const SYM_OPER_TYPE> g = Ops(spg.symop);
    int32_t w = 1;
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (lab[i] != 0) continue;
        // The starting point gets its own label through an operator that maps it onto itself, so
        // the list should hold operator 1.
        for (int32_t op : list) {
            if (op < 1 || op > static_cast<int32_t>(g.size())) continue;
            const Legacy_Tr y = Image(g[static_cast<std::size_t>(op - 1)], o[i], reduce);
            for (std::size_t k = 0; k < o.size(); ++k)
                if (lab[k] == 0 && Legacy_Lattice_Trans(Diff(o[k], y), lat)) {
                    lab[k] = w;
                    break;
                }
        }
        ++w;
    }
    Put(lab, label);
}

void Legacy_Get_Stabilizer(const Legacy_Tr& x, const SPACE_GROUP_TYPE& spg, int32_t& n, std::span<int32_t> ptr,
                           vtlo::Mat_View<float> atr) {
    // The limit is a sum over the three axes, here tighter than the 0.001 used for magnetic
    // groups.
    Stabilizer<SPACE_GROUP_TYPE>(x, Ops(spg.symop), spg.multip, 0.0004f, n, ptr, atr);
}

void Legacy_Get_Stabilizer_2(const Legacy_Tr& x, const MAGNETIC_SPACE_GROUP_TYPE& spg, int32_t& n,
                             std::span<int32_t> ptr, vtlo::Mat_View<float> atr) {
    Stabilizer<MAGNETIC_SPACE_GROUP_TYPE>(x, Ops(spg.sym_op), spg.multiplicity, 0.001f, n, ptr, atr);
}

}  // namespace vtlo_legacy
