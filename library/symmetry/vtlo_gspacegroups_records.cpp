// Operator and group records: reset, sizing, identity operators, products,
// equality, predicates, lattice tests and the inverse and multiplication
// tables.
#include <algorithm>
#include <numeric>

#include "foundation/vtlo_maths.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

// One matrix shared by the whole module. Init_Symm_Oper replaces it when asked for another
// dimension, so a reference kept across such a call then sees a different matrix.
Rational_Matrix Module_Identity;
int32_t Max_Order = 2048;

std::string Group_Kind_Name(const GROUP_TYPE& g) {
    // The superspace test has to come first: a group that passes both tests would otherwise be
    // reported under the more general name.
    if (Is_Superspace(g)) return "superspacegroup_type";
    if (Is_SPG(g)) return "spg_type";
    return "group_type";
}

void Init_SpaceGroup(GROUP_TYPE& grp) {
    grp.multip = 0;
    grp.d = 0;
    // The two blocks are independent tests, not alternatives, so a record that passes both gets
    // both sets of defaults. The operator list is not touched here; Allocate_Operators sizes it.
    if (SPG_TYPE* s = Is_SPG(grp)) {
        const std::string b7(7, ' ');
        s->standard_setting = false;
        s->numspg = 0;
        s->numshu = 0;
        s->numops = 0;
        // Get_Hall_from_SpG writes a plain lattice letter for 0 or 1 and a leading minus for 2, so
        // a fresh record counts as having no inversion at the origin.
        s->centred = 1;
        s->anticentred = 0;
        s->mag_type = 0;
        s->num_lat = 0;
        s->num_alat = 0;
        s->parent_num = 0;
        s->bravais_num = 0;
        s->spg_lat.clear();
        s->shu_lat = {std::string(), std::string()};
        s->init_label = b7;
        s->parent_spg = b7;
        s->tfrom_parent = b7;
        s->centre = b7;
        s->spg_symb = std::string(40, ' ');
        s->bns_num = b7;
        s->og_num = b7;
        s->bns_symb = std::string(40, ' ');
        s->og_symb = b7;
        s->hall = std::string(10, ' ');
        s->uni = b7;
        s->uni_num = b7;
        s->crystalsys = b7;
        s->pg = b7;
        s->mag_pg = b7;
        s->laue = b7;
        s->setting = b7;
        s->mat2std = b7;
        s->mat2std_shu = b7;
        s->mat_from_std = b7;
        s->generators_list = std::string(6, ' ');
    }
    if (SUPERSPACEGROUP_TYPE* s = Is_Superspace(grp)) {
        s->nk = 0;
        s->nq = 0;
        s->ssg_symb = std::string(10, ' ');
        s->ssg_bravais = std::string(10, ' ');
        s->ssg_nlabel = std::string(10, ' ');
    }
}

void Set_Identity_Matrix(int32_t d) { Module_Identity = Rational_Matrix::identity(std::max(d, 0)); }

void Init_Symm_Oper(int32_t d, SYMM_OPER_TYPE& op) {
    const int n = std::max(d, 0);
    // The shared identity is rebuilt only when its dimension changes.
    if (Module_Identity.rows() != n || (n == 0 && !Module_Identity.empty())) Set_Identity_Matrix(n);
    op.mat = Rational_Matrix::identity(n);
    op.time_inv = 1;
    op.dt = 1;
}

void Allocate_Symm_Opers(int32_t d, int32_t n, std::vector<SYMM_OPER_TYPE>& ops) {
    ops.assign(static_cast<std::size_t>(std::max(n, 0)), SYMM_OPER_TYPE{});
    for (auto& o : ops) Init_Symm_Oper(d, o);
}

void Allocate_Operators(int32_t d, int32_t multip, SPG_TYPE& grp) {
    // A negative multiplicity gives empty lists, while grp.multip keeps the value as passed.
    // Readers such as Equal_Group therefore take the smaller of multip and the list size.
    const std::size_t m = static_cast<std::size_t>(std::max(multip, 0));
    grp.op.assign(m, SYMM_OPER_TYPE{});
    grp.d = d;
    grp.multip = multip;
    for (auto& o : grp.op) Init_Symm_Oper(d, o);
    grp.symb_op.assign(m, std::string());
    grp.inv.assign(m, 0);
    // The operator matrix has one row more than the space it acts on, so d = 4 gives centre
    // coordinates of three components, each set to 0/1.
    const std::size_t nc = static_cast<std::size_t>(std::max(d - 1, 0));
    grp.centre_coord.assign(nc, RATIONAL{0, 1});
    grp.anticentre_coord.assign(nc, RATIONAL{0, 1});
}

void Set_Group_Limits(std::optional<int32_t> max_order, std::optional<float> epsilon) {
    if (max_order) Max_Order = *max_order;
    // The two arguments behave differently when absent: the order limit keeps its current value,
    // but the tolerance goes back to 1.0e-3. Calling this only to change the order therefore also
    // resets the tolerance.
    Set_Epsilon(epsilon ? *epsilon : 1.0e-3f);
}

namespace {

// The usual operator: square, integral linear part and last row (0, ..., 0, 1).
bool plain_operator(const Rational_Matrix& m) {
    // Integrality is read from the denominator alone, so an unreduced 2/2 does not qualify. That
    // costs speed but not correctness, because Multiply_Symm_Oper then takes the general product.
    const int n = m.rows();
    if (n < 2 || m.cols() != n) return false;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n - 1; ++j)
            if (m(i, j).denominator != 1) return false;
    for (int j = 1; j <= n - 1; ++j)
        if (m(n, j).numerator != 0) return false;
    return m(n, n).numerator == 1 && m(n, n).denominator == 1;
}

// Product of two plain operators: integer rotation, rational translation.
// False (nothing usable in c) when an integer product leaves 64 bits; the
// general product then reports it.
bool plain_product(const Rational_Matrix& a, const Rational_Matrix& b, Rational_Matrix& c) {
    const int n = a.rows();
    c.resize(n, n);
    for (int i = 1; i <= n - 1; ++i) {
        for (int j = 1; j <= n - 1; ++j) {
            int64_t s = 0;
            for (int k = 1; k <= n - 1; ++k) {
                int64_t p;
                // INT64_MIN is refused along with a true overflow, because its negation does not
                // fit in 64 bits.
                if (__builtin_mul_overflow(a(i, k).numerator, b(k, j).numerator, &p) ||
                    __builtin_add_overflow(s, p, &s) || s == INT64_MIN)
                    return false;
            }
            c(i, j) = RATIONAL{s, 1};
        }
        RATIONAL t = Rational_Add(RATIONAL{0, 1}, a(i, n));  // reduced, as the full product gives it
        // Skipping zero rotation entries leaves the sum unchanged and saves rational arithmetic,
        // since most crystallographic rotation rows hold few non-zero entries.
        for (int k = 1; k <= n - 1; ++k)
            if (a(i, k).numerator != 0) t = Rational_Add(t, Rational_Multiply(a(i, k), b(k, n)));
        c(i, n) = t;
    }
    // Only the corner of the last row is assigned, so the result depends on resize leaving 0/1 in
    // the rest of that row.
    c(n, n) = RATIONAL{1, 1};
    return true;
}

// The product of two operators of dimension 4 of the usual form whose
// entries are small: integral rotation, translations of small numerators and
// denominators over their common denominator, the translation reduced into
// [0, 1) (the exact value and its reduced form, as plain_product and
// Rational_Mod_One give them). False for any other pair.
bool small_product4(const Rational_Matrix& a, const Rational_Matrix& b, Rational_Matrix& c) {
    if (a.rows() != 4 || a.cols() != 4 || b.rows() != 4 || b.cols() != 4) return false;
    // With entries, numerators and the common denominator at most 2^20, a rescaled translation is
    // at most 2^40 and its product with a rotation entry at most 2^60. Three such products plus
    // one translation stay below 2^62, so the sums further down need no overflow checks. Raising
    // the bound breaks this.
    constexpr int64_t Bound = int64_t{1} << 20;
    // The data are read row by row: element (i, j), counted from zero, is at 4 * i + j. Indices 12
    // to 15 are the last row, and 3, 7 and 11 the translation.
    const RATIONAL* x = a.data();
    const RATIONAL* y = b.data();
    for (const RATIONAL* m : {x, y}) {
        if (m[12].numerator != 0 || m[12].denominator != 1 || m[13].numerator != 0 || m[13].denominator != 1 ||
            m[14].numerator != 0 || m[14].denominator != 1 || m[15].numerator != 1 || m[15].denominator != 1)
            return false;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const RATIONAL& e = m[4 * i + j];
                if (e.denominator != 1 || e.numerator > Bound || e.numerator < -Bound) return false;
            }
            const RATIONAL& t = m[4 * i + 3];
            if (t.denominator <= 0 || t.denominator > Bound || t.numerator > Bound || t.numerator < -Bound) return false;
        }
    }
    // the common denominator of a's translation and b's
    int64_t den = 1;
    for (const RATIONAL* m : {x, y})
        for (int i = 0; i < 3; ++i) {
            const int64_t q = m[4 * i + 3].denominator;
            // Least common multiple built step by step, dividing before multiplying. Denominators
            // 2, 3 and 4 take den through 2, 6 and 12. The intermediate value is at most 2^40
            // because den is checked after each step.
            den = den / std::gcd(den, q) * q;
            if (den > Bound) return false;
        }
    c.resize(4, 4);
    RATIONAL* z = c.data();
    for (int i = 0; i < 3; ++i) {
        const int64_t a0 = x[4 * i].numerator, a1 = x[4 * i + 1].numerator, a2 = x[4 * i + 2].numerator;
        for (int j = 0; j < 3; ++j)
            z[4 * i + j] = RATIONAL{a0 * y[j].numerator + a1 * y[4 + j].numerator + a2 * y[8 + j].numerator, 1};
        // The division is exact because den is a multiple of each translation denominator of both
        // operators.
        auto over = [den](const RATIONAL& t) { return t.numerator * (den / t.denominator); };
        int64_t t = over(x[4 * i + 3]) + a0 * over(y[3]) + a1 * over(y[7]) + a2 * over(y[11]);
        // The remainder keeps the sign of t, hence the correction. With den = 12, t = -3 becomes
        // 9, g is 3 and the entry is 3/4; t = 0 gives 0/1.
        t %= den;
        if (t < 0) t += den;
        const int64_t g = t == 0 ? den : std::gcd(t, den);
        z[4 * i + 3] = RATIONAL{t / g, den / g};
    }
    z[15] = RATIONAL{1, 1};
    return true;
}

}  // namespace

SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
    SYMM_OPER_TYPE c;
    // Fast paths go first, the general product last. small_product4 resizes its output only once
    // the pair is accepted, and whatever a failed plain_product leaves in c.mat is overwritten by
    // Rational_MatMul.
    if (small_product4(a.mat, b.mat, c.mat)) {
        c.time_inv = a.time_inv * b.time_inv;
        if (__builtin_mul_overflow(a.dt, b.dt, &c.dt)) c.dt = 0;
        return c;
    }
    if (!(a.mat.rows() == b.mat.rows() && plain_operator(a.mat) && plain_operator(b.mat) &&
          plain_product(a.mat, b.mat, c.mat)))
        c.mat = Rational_MatMul(a.mat, b.mat);
    const int n = c.mat.rows();
    // Translations are brought into [0, 1) so that products equal up to a lattice vector compare
    // equal in the tables below. Only a square result has its last column treated as a
    // translation.
    if (c.mat.cols() == n)
        for (int i = 1; i <= n - 1; ++i) c.mat(i, n) = Rational_Mod_One(c.mat(i, n));
    c.time_inv = a.time_inv * b.time_inv;
    // +1 or -1 for operators of a group; a product outside the integer range
    // (operators that are not) reads 0
    if (__builtin_mul_overflow(a.dt, b.dt, &c.dt)) c.dt = 0;
    return c;
}

bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
    // The dt factor takes no part in the comparison, so two operators that differ only there count
    // as equal.
    return a.time_inv == b.time_inv && Rational_Equal_Matrix(a.mat, b.mat);
}

bool Equal_Group(const GROUP_TYPE& g1, const GROUP_TYPE& g2) {
    if (g1.multip != g2.multip) return false;
    const int n = std::min<int>(g1.multip, static_cast<int>(std::min(g1.op.size(), g2.op.size())));
    // Operator 1 is taken to be the identity in both groups and is not compared. The others may
    // come in any order, since each one of g1 is searched for through the whole of g2.
    for (int i = 2; i <= n; ++i) {
        bool found = false;
        for (int j = 2; j <= n && !found; ++j)
            if (Equal_Symm_Oper(g1.op[i - 1], g2.op[j - 1])) found = true;
        if (!found) return false;
    }
    return true;
}

namespace {

// The leading (n-1) x (n-1) block of op.mat equals s times the identity.
bool rotation_is(const SYMM_OPER_TYPE& op, int64_t s) {
    const int n = op.mat.rows();
    // The translation is not examined, so callers that need a particular one must test it
    // themselves. An operator with time reversal is rejected whatever its rotation.
    if (op.time_inv != 1 || n < 1 || op.mat.cols() < n - 1) return false;
    for (int i = 1; i <= n - 1; ++i)
        for (int j = 1; j <= n - 1; ++j) {
            const RATIONAL& e = op.mat(i, j);
            const int64_t want = i == j ? s : 0;
            if (Rational_Not_Equal(e, RATIONAL{want, 1})) return false;
        }
    return true;
}

// t - v integral for the first size(v) components of column k of ltr.
template <class V, class Test>
bool in_lattice(const V& v, int nv, Mat_View<const RATIONAL> ltr, int ncols, Test integral) {
    // An index of -1 asks the test to look at v alone, so an integral vector is accepted before
    // any column is read, even when there are no columns.
    if (integral(v, -1, ltr)) return true;
    for (int k = 1; k <= ncols; ++k)
        if (integral(v, k, ltr)) return true;
    (void)nv;
    return false;
}

bool real_test(Vec_View<const float> v, int k, Mat_View<const RATIONAL> ltr) {
    const int n = std::max(v.size(), 0);
    std::vector<float> w(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        // Components beyond the rows of ltr are compared with zero and so must be integral
        // themselves. For v = (0.5, 0.5, 0) and the column (1/2, 1/2, 0) the differences are all
        // zero and v is in the lattice.
        const float t = (k > 0 && i <= ltr.rows()) ? Rational_To_Real(ltr(i, k)) : 0.0f;
        w[static_cast<std::size_t>(i - 1)] = k > 0 ? t - v(i) : v(i);
    }
    return Is_Integer_Vector(Vec_View<const float>(w));
}

}  // namespace

// The identity passes this test too, because the translation may be anything, including null.
// Get_Hall_Generators relies on that to drop it with the centring operators.
bool Is_Lattice_Centring_Op(const SYMM_OPER_TYPE& op) { return rotation_is(op, 1); }
bool Is_Inversion_Centre_Op(const SYMM_OPER_TYPE& op) { return rotation_is(op, -1); }

bool In_Centred_Lattice(Vec_View<const float> v, Mat_View<const RATIONAL> ltr) {
    return in_lattice(v, v.size(), ltr, ltr.cols(), real_test);
}

bool In_Centred_Lattice_Rational(Vec_View<const RATIONAL> v, Mat_View<const RATIONAL> ltr) {
    auto test = [](Vec_View<const RATIONAL> x, int k, Mat_View<const RATIONAL> l) {
        for (int i = 1; i <= x.size(); ++i) {
            RATIONAL w = x(i);
            if (k > 0) w = Rational_Subtract(i <= l.rows() ? l(i, k) : RATIONAL{0, 1}, x(i));
            // Exact counterpart of real_test, without a tolerance. It reads integrality from the
            // denominator, so the components must be in lowest terms.
            if (w.denominator != 1) return false;
        }
        return true;
    };
    return in_lattice(v, v.size(), ltr, ltr.cols(), test);
}

bool In_Group_Lattice(Vec_View<const float> v, const SPG_TYPE* grp, bool plain) {
    // Without a group, or when plain is set, only integer vectors belong to the lattice. The empty
    // view is not read, since index -1 makes real_test ignore the matrix.
    if (plain || grp == nullptr) return real_test(v, -1, Mat_View<const RATIONAL>());
    // The stored count may exceed the columns present or be negative; clamping keeps the column
    // loop inside lat_tr.
    const int ncols = std::clamp<int>(grp->num_lat, 0, grp->lat_tr.cols());
    return in_lattice(v, v.size(), grp->lat_tr, ncols, real_test);
}

void Get_Inverse_Table(std::vector<int32_t>& inv, std::span<const SYMM_OPER_TYPE> ops) {
    const int n = static_cast<int>(ops.size());
    inv.assign(static_cast<std::size_t>(n), 0);
    if (n == 0) return;
    // Indices are one-based, and 0 remains for an operator whose inverse is not in the list. The
    // first operator must be the identity, since products are compared with it.
    inv[0] = 1;
    const SYMM_OPER_TYPE& e = ops[0];
    for (int u = 2; u <= n; ++u)
        for (int i = 2; i <= n; ++i)
            if (Equal_Symm_Oper(Multiply_Symm_Oper(ops[u - 1], ops[i - 1]), e)) {
                inv[u - 1] = i;
                break;
            }
}

void Get_Multiplication_Table(std::span<const SYMM_OPER_TYPE> ops, Matrix<int32_t>& table) {
    const int n = static_cast<int>(ops.size());
    table = Matrix<int32_t>(n, n, 0);
    // The first row and column are filled without multiplying, which presumes that operator 1 is
    // the identity.
    for (int k = 1; k <= n; ++k) {
        table(1, k) = k;
        table(k, 1) = k;
    }
    for (int i = 2; i <= n; ++i)
        for (int j = 2; j <= n; ++j) {
            const SYMM_OPER_TYPE p = Multiply_Symm_Oper(ops[i - 1], ops[j - 1]);
            // The search includes operator 1, because a product may be the identity. A product
            // absent from the list leaves the initial 0, and with duplicates the lowest index
            // wins.
            for (int k = 1; k <= n; ++k)
                if (Equal_Symm_Oper(p, ops[k - 1])) {
                    table(i, j) = k;
                    break;
                }
        }
}

}  // namespace vtlo
