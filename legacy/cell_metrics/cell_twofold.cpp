// The two-fold axes a lattice's metric allows and the conventional cell
// built from them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace {

using V3 = Legacy_Cell_Vec3;
using I3 = std::array<int32_t, 3>;

float Dot(const V3& x, const V3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }
float Norm(const V3& x) { return std::sqrt(Dot(x, x)); }
V3 Scaled(const V3& x, float s) { return {x[0] * s, x[1] * s, x[2] * s}; }
// The divisor is not tested, so a zero length turns the components into infinities or NaN.
V3 Divided(const V3& x, float s) { return {x[0] / s, x[1] / s, x[2] / s}; }
// Serves rows with the direct axes and planes with the reciprocal ones; the integer indices are
// converted to float before the products.
V3 Combine(int32_t u, int32_t v, int32_t w, const V3& a, const V3& b, const V3& c) {
    V3 r{};
    for (std::size_t k = 0; k < 3; ++k)
        r[k] = static_cast<float>(u) * a[k] + static_cast<float>(v) * b[k] + static_cast<float>(w) * c[k];
    return r;
}
bool Co_Prime3(const I3& v) {
    return Legacy_Co_Prime(vtlo::Vec_View<const int32_t>(v.data(), 3), 3);
}

}  // namespace

// Pairs each lattice row with each lattice plane, indices up to 2, and keeps the row when it is
// nearly parallel to the plane normal, which is the metric condition for a two-fold axis. The
// tolerance is in degrees. The result is reset first, so nothing of an earlier search remains.
void Legacy_Find_Twofold_Axes(const LEGACY_CELL_TYPE& cellrec, const float& tol, LEGACY_TWOFOLD_AXES_TYPE& twofold) {
    twofold = LEGACY_TWOFOLD_AXES_TYPE{};
    const V3 a{cellrec.Cr_Orth_cel(1, 1), cellrec.Cr_Orth_cel(2, 1), cellrec.Cr_Orth_cel(3, 1)};
    const V3 b{cellrec.Cr_Orth_cel(1, 2), cellrec.Cr_Orth_cel(2, 2), cellrec.Cr_Orth_cel(3, 2)};
    const V3 c{cellrec.Cr_Orth_cel(1, 3), cellrec.Cr_Orth_cel(2, 3), cellrec.Cr_Orth_cel(3, 3)};
    twofold.avec = a;
    twofold.bvec = b;
    twofold.cvec = c;
    const float vol = cellrec.vol;
    // Dividing by the volume gives reciprocal axes with a . a* = 1 and b . a* = 0. The product of
    // a row and a plane normal is then the integer u h + v k + w l.
    const V3 as = Divided(Legacy_Cross_Product_R(b, c), vol);
    const V3 bs = Divided(Legacy_Cross_Product_R(c, a), vol);
    const V3 cs = Divided(Legacy_Cross_Product_R(a, b), vol);

    // One accepted pair: cart and length belong to the row, p is the magnitude of the row-plane
    // product and dev the angle between the row and the plane normal in degrees.
    struct Found {
        V3 cart;
        float length;
        I3 row, plane;
        int32_t p;
        float dev;
    };
    std::array<Found, Legacy_Max_Twofold> found{};
    int n = 0;
    const I3 probe{17, 41, 71};
    // Starting u at 0 leaves out most opposite rows. The test on n in every loop condition ends
    // the whole nest once the array is full, so the write to found stays in bounds.
    for (int32_t u = 2; u >= 0 && n < Legacy_Max_Twofold; --u)
        for (int32_t v = 2; v >= -2 && n < Legacy_Max_Twofold; --v)
            for (int32_t w = 2; w >= -2 && n < Legacy_Max_Twofold; --w) {
                const I3 row{u, v, w};
                if (!Co_Prime3(row)) continue;
                const V3 d = Combine(u, v, w, a, b, c);
                for (int32_t h = 2; h >= 0 && n < Legacy_Max_Twofold; --h)
                    for (int32_t k = 2; k >= -2 && n < Legacy_Max_Twofold; --k)
                        for (int32_t l = 2; l >= -2 && n < Legacy_Max_Twofold; --l) {
                            const I3 plane{h, k, l};
                            if (!Co_Prime3(plane)) continue;
                            const int32_t p = std::abs(u * h + v * k + w * l);
                            // A product of 0 means that the row lies in the plane; values above 2
                            // are not accepted.
                            if (p != 1 && p != 2) continue;
                            const V3 r = Combine(h, k, l, as, bs, cs);
                            // The cross product has size |d||r| sin and p is |d||r| |cos|, so
                            // their ratio is the tangent of the angle. In a cubic cell of edge 4
                            // the row and plane (1, 0, 0) give d = (4, 0, 0), r = (0.25, 0, 0), p
                            // = 1 and the angle 0.
                            const float theta = Legacy_Atand_Sp(Norm(Legacy_Cross_Product_R(d, r)) / static_cast<float>(p));
                            // Written as a negation so that a NaN angle is rejected too.
                            if (!(theta <= tol)) continue;
                            // Two parallel rows always have a zero triple product with the probe,
                            // and zero is taken to mean the same axis. It drops opposite rows such
                            // as (0, 1, 0) and (0, -1, 0), and also later planes for a row already
                            // held, so the first accepted plane stays even if a later one fits
                            // better.
                            bool dup = false;
                            for (int m = 0; m < n && !dup; ++m)
                                dup = Legacy_Triple_Product_I_2(probe, row, found[static_cast<std::size_t>(m)].row) == 0;
                            if (dup) continue;
                            found[static_cast<std::size_t>(n++)] = Found{d, Norm(d), row, plane, p, theta};
                        }
            }
    std::array<float, Legacy_Max_Twofold> lengths{};
    for (int m = 0; m < n; ++m) lengths[static_cast<std::size_t>(m)] = found[static_cast<std::size_t>(m)].length;
    std::array<int32_t, Legacy_Max_Twofold> order{};
    if (n > 0)
        Legacy_SORT_R(vtlo::Vec_View<const float>(lengths.data(), n), n, vtlo::Vec_View<int32_t>(order.data(), n));
    for (int m = 0; m < n; ++m) {
        // The sort leaves the records in place and delivers 1-based positions, hence the - 1.
        const Found& f = found[static_cast<std::size_t>(order[static_cast<std::size_t>(m)] - 1)];
        const auto k = static_cast<std::size_t>(m);
        twofold.cartesian[k] = f.cart;
        twofold.length[k] = f.length;
        twofold.direct[k] = f.row;
        twofold.reciprocal[k] = f.plane;
        twofold.product[k] = f.p;
        twofold.deviation[k] = f.dev;
    }
    twofold.naxes = n;
    twofold.tolerance = tol;
}

namespace {

// The working state of one conventional-cell search.
struct Conv {
    const LEGACY_TWOFOLD_AXES_TYPE& tf;
    vtlo::Col_Mat3<int32_t>& transf;
    vtlo::Fixed_String& text;
    vtlo::Fixed_String* symbol;
    // tol2f is an angle in degrees, eps the matching limit on a cosine near zero and tolc the
    // largest difference between lengths that count as equal.
    float tol2f, eps, tolc;
    V3 A{}, B{}, C{};
    float La = 0, Lb = 0, Lc = 0;

    V3 Unit_Axis(int i) const { return Divided(tf.cartesian[Idx(i)], tf.length[Idx(i)]); }
    // Axis and row numbers in this struct run from 1, and this turns them into array positions.
    // Zero is thereby free to mean "not found" in the searches below.
    static std::size_t Idx(int i) { return static_cast<std::size_t>(i - 1); }
    float Angle(int i, int j) const { return Legacy_Acosd_Sp(Dot(Unit_Axis(i), Unit_Axis(j))); }
    void Set_Row(int n, const I3& r) {
        for (int j = 1; j <= 3; ++j) transf(n, j) = r[Idx(j)];
    }
    I3 Row(int n) const { return {transf(n, 1), transf(n, 2), transf(n, 3)}; }
    // Fills rows, vectors and lengths in one go from three stored axes, with i, j, k becoming a,
    // b, c. The handedness is not settled until Handed is called.
    void Take_Axes(int i, int j, int k) {
        Set_Row(1, tf.direct[Idx(i)]);
        Set_Row(2, tf.direct[Idx(j)]);
        Set_Row(3, tf.direct[Idx(k)]);
        A = tf.cartesian[Idx(i)];
        B = tf.cartesian[Idx(j)];
        C = tf.cartesian[Idx(k)];
        La = tf.length[Idx(i)];
        Lb = tf.length[Idx(j)];
        Lc = tf.length[Idx(k)];
    }
    int32_t Det() const { return Legacy_Triple_Product_I(transf); }
    // A negative determinant turns row 3 (or row 2) and its vector.
    int32_t Handed(int row = 3) {
        int32_t d = Det();
        if (d < 0) {
            for (int j = 1; j <= 3; ++j) transf(row, j) = -transf(row, j);
            V3& x = row == 3 ? C : B;
            x = Scaled(x, -1.0f);
            d = -d;
        }
        return d;
    }
    // Rows rows[0..n-1] of transf summed: a centring when 2 or 3 divides all.
    bool Centring(std::array<int, 3> rows, int n) const {
        I3 s{0, 0, 0};
        for (int r = 0; r < n; ++r)
            for (int j = 1; j <= 3; ++j) s[Idx(j)] += transf(rows[static_cast<std::size_t>(r)], j);
        return !Co_Prime3(s);
    }
    // An absent symbol pointer or an empty symbol leaves the caller's symbol as it was.
    void Say(std::string_view t, std::string_view sym) {
        text = t;
        if (symbol && !sym.empty()) *symbol = sym;
    }
    // The centring tests in the order A, I, C, B; false when none applies.
    bool Centred_Name(std::string_view family, char letter_family) {
        struct Test {
            std::array<int, 3> rows;
            int n;
            char letter;
        };
        static constexpr Test tests[] = {{{2, 3, 0}, 2, 'A'}, {{1, 2, 3}, 3, 'I'}, {{1, 2, 0}, 2, 'C'}, {{1, 3, 0}, 2, 'B'}};
        for (const Test& t : tests)
            if (Centring(t.rows, t.n)) {
                Say(std::string(family) + ", " + t.letter + "-centred cell", std::string{letter_family, t.letter});
                return true;
            }
        return false;
    }
    // Angles come from the Cartesian vectors, so A, B, C must already have their final signs and
    // La, Lb, Lc their lengths. Turning a single axis replaces two of the angles by 180 degrees
    // minus their value.
    void Final(LEGACY_CELL_TYPE& newcell) {
        const V3 ua = Divided(A, La), ub = Divided(B, Lb), uc = Divided(C, Lc);
        const V3 ang{Legacy_Acosd_Sp(Dot(ub, uc)), Legacy_Acosd_Sp(Dot(uc, ua)), Legacy_Acosd_Sp(Dot(ua, ub))};
        Legacy_Set_Crystal_Cell({La, Lb, Lc}, ang, newcell);
    }
    // The first co-prime row of u, v in -3..3 and w in 0..3 (w innermost).
    template <class F>
    bool Rows_In_Range(F f) const {
        for (int32_t u = -3; u <= 3; ++u)
            for (int32_t v = -3; v <= 3; ++v)
                for (int32_t w = 0; w <= 3; ++w) {
                    const I3 r{u, v, w};
                    if (!Co_Prime3(r)) continue;
                    if (f(r, Combine(u, v, w, tf.avec, tf.bvec, tf.cvec))) return true;
                }
        return false;
    }
};

}  // namespace

// The number of two-fold axes selects the lattice family: 9 cubic, 7 hexagonal, 5 tetragonal, 3
// orthorhombic or rhombohedral, 1 monoclinic. Each branch picks three axes, writes them as rows of
// transf and reads the centring from the determinant. Failures through fail leave newcell
// untouched, although transf may already have changed.
void Legacy_Get_Conventional_Cell(const LEGACY_TWOFOLD_AXES_TYPE& twofold, LEGACY_CELL_TYPE& newcell,
                                  vtlo::Col_Mat3<int32_t>& transf, vtlo::Fixed_String& text, bool& ok,
                                  vtlo::Fixed_String* lattice_symbol, std::optional<float> tol) {
    transf = vtlo::Col_Mat3<int32_t>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    ok = true;
    const float tol2f = twofold.tolerance;
    // The initialisers follow the member order of Conv. An angular tolerance of 3 degrees gives
    // eps = cos 87 = 0.052, so a cosine below eps in magnitude means within 3 degrees of
    // perpendicular.
    Conv cv{twofold, transf, text, lattice_symbol, tol2f, Legacy_Cosd_Sp(90.0f - tol2f), tol.value_or(0.2f)};
    const int n = twofold.naxes;
    // An empty message keeps the text already there. The lambda returns nothing, which is what
    // permits "return fail(...)" in this void function.
    auto fail = [&](std::string_view t) {
        if (!t.empty()) text = t;
        ok = false;
    };
    auto near = [&](float angle, float want) { return std::abs(angle - want) < tol2f; };

    if (n == 9) {
        // The cubic axes are the perpendicular triple of equal lengths. Angles alone are not
        // enough: for an edge of 4 the directions (0, 0, 1), (1, 1, 0), (1, -1, 0) are
        // perpendicular too, but their lengths 4, 5.66 and 5.66 fail the length test.
        int fi = 0, fj = 0, fk = 0;
        for (int i = 1; i <= 7 && !fi; ++i)
            for (int j = i + 1; j <= 8 && !fi; ++j)
                for (int k = j + 1; k <= 9 && !fi; ++k) {
                    const float li = twofold.length[Conv::Idx(i)], lj = twofold.length[Conv::Idx(j)],
                                lk = twofold.length[Conv::Idx(k)];
                    if (near(cv.Angle(i, j), 90) && near(cv.Angle(i, k), 90) && near(cv.Angle(j, k), 90) &&
                        std::abs(li - lj) < cv.tolc && std::abs(li - lk) < cv.tolc && std::abs(lj - lk) < cv.tolc) {
                        fi = i;
                        fj = j;
                        fk = k;
                    }
                }
        if (!fi) return fail("Pseudo-cubic but tolerance too small ... ");
        cv.Take_Axes(fi, fj, fk);
        // In units of the input cell the volume is 1 for primitive, 2 for body-centred and 4 for
        // face-centred axes when the input cell is primitive.
        const int32_t d = cv.Handed();
        if (d == 0) return fail("Pseudo-cubic but tolerance too small ... ");
        if (d == 1) cv.Say("Cubic, Primitive cell", "cP");
        else if (d == 2) cv.Centred_Name("Cubic", 'c');
        else cv.Say("Cubic, F-centred cell", "cF");
    } else if (n == 7) {
        // Takes as a and b the first pair at 120 degrees with equal lengths. The six axes in the
        // basal plane form two sets, and the length test stops a pair from mixing them when their
        // lengths differ.
        int fi = 0, fj = 0;
        for (int i = 1; i <= 6 && !fi; ++i)
            for (int j = i + 1; j <= 7 && !fi; ++j)
                if (near(cv.Angle(i, j), 120) &&
                    std::abs(twofold.length[Conv::Idx(i)] - twofold.length[Conv::Idx(j)]) < cv.tolc) {
                    fi = i;
                    fj = j;
                }
        if (!fi) return fail("");
        int fk = 0;
        // The c axis is the one perpendicular to both chosen axes; a and b cannot match
        // themselves, as their angle to themselves is 0.
        for (int k = 1; k <= 7 && !fk; ++k)
            if (near(cv.Angle(k, fi), 90) && near(cv.Angle(k, fj), 90)) fk = k;
        if (!fk) return fail("The c-axis of a hexagonal cell was not found!");
        cv.Take_Axes(fi, fj, fk);
        const int32_t d = cv.Handed();
        if (d == 1) cv.Say("Hexagonal, Primitive cell", "hP");
        else if (d >= 2) cv.Say("Hexagonal, centred cell? possible mistake", "hX");
    } else if (n == 5) {
        // The four axes in the basal plane meet in pairs at 45 or 135 degrees and get flagged,
        // which leaves c as the unflagged one whatever its length.
        std::array<bool, 5> flagged{};
        int ia = 0, ib = 0;
        bool first = true;
        for (int i = 1; i <= 4; ++i)
            for (int j = i + 1; j <= 5; ++j) {
                const float g = cv.Angle(i, j);
                if (!(near(g, 45) || near(g, 135))) continue;
                flagged[Conv::Idx(i)] = flagged[Conv::Idx(j)] = true;
                // The shorter axis of each pair is a basis vector and the longer a diagonal. Let
                // axes 1 and 2 have length 4 and the diagonals 3 and 4 length 5.66. Pairs 1-3,
                // 1-4, 2-3, 2-4 then yield 1, 1, 2, 2: the first sets ia = 1, and the later ones
                // leave ib = 2.
                const int s = twofold.length[Conv::Idx(i)] <= twofold.length[Conv::Idx(j)] ? i : j;
                if (first) ia = s;
                else ib = s;
                first = false;
            }
        int ic = 0;
        for (int i = 1; i <= 5 && !ic; ++i)
            if (!flagged[Conv::Idx(i)]) ic = i;
        if (!ia || !ib) return fail("Basis vectors a-b not found!");
        // Every axis in a 45 or 135 degree pair leaves no c axis.
        if (!ic) return fail("Error in tetragonal cell");
        cv.Take_Axes(ia, ib, ic);
        const int32_t d = cv.Handed();
        if (d == 1) cv.Say("Tetragonal, Primitive cell", "tP");
        else if (d == 2) cv.Say("Tetragonal, I-centred cell", "tI");
        else if (d >= 3) return fail("Error in tetragonal cell");
    } else if (n == 3) {
        // Shortest axis becomes a, longest c. The numbers 1, 2, 3 add up to 6, so 6 - ia - ic is
        // the remaining one: lengths 5, 3, 8 give ia = 2, ic = 3, ib = 1.
        int ia = 1, ic = 1;
        for (int i = 2; i <= 3; ++i) {
            if (twofold.length[Conv::Idx(i)] < twofold.length[Conv::Idx(ia)]) ia = i;
            if (twofold.length[Conv::Idx(i)] > twofold.length[Conv::Idx(ic)]) ic = i;
        }
        int ib = 6 - ia - ic;
        // With strict comparisons both searches stay at axis 1 only if all three lengths are
        // equal; the subtraction would then give 4, past the last axis.
        if (ia == ic) {
            ia = 1;
            ib = 2;
            ic = 3;
        }
        cv.Take_Axes(ia, ib, ic);
        const V3 ua = Divided(cv.A, cv.La), ub = Divided(cv.B, cv.Lb), uc = Divided(cv.C, cv.Lc);
        const float cbc = Dot(ub, uc), cca = Dot(uc, ua), cab = Dot(ua, ub);
        // Three perpendicular axes mean an orthorhombic cell. Otherwise they are treated as the
        // three axes of a rhombohedral lattice, which lie in one plane.
        if (std::abs(cbc) < cv.eps && std::abs(cca) < cv.eps && std::abs(cab) < cv.eps) {
            const int32_t d = cv.Handed();
            if (d == 1) cv.Say("Orthorhombic, Primitive cell", "oP");
            else if (d == 2) cv.Centred_Name("Orthorhombic", 'o');
            else if (d >= 3) cv.Say("Orthorhombic, F-centred cell", "oF");
        } else {
            const char* trig_fail = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
            const float angs[3] = {Legacy_Acosd_Sp(cbc), Legacy_Acosd_Sp(cca), Legacy_Acosd_Sp(cab)};
            int pick = -1;
            // An angle of 120 degrees is used as it is. At 60 degrees the second axis is reversed
            // through s = -1, which makes the angle 120, so this pass comes only after the search
            // for 120 has failed.
            float s = 1.0f;
            for (int k = 0; k < 3 && pick < 0; ++k)
                if (near(angs[k], 120)) pick = k;
            if (pick < 0) {
                s = -1.0f;
                for (int k = 0; k < 3 && pick < 0; ++k)
                    if (near(angs[k], 60)) pick = k;
            }
            if (pick < 0) return fail(trig_fail);
            // The axes (by position a, b, c) that form the chosen angle.
            const int axes_of[3][2] = {{ib, ic}, {ia, ic}, {ia, ib}};
            const int x1 = axes_of[pick][0], x2 = axes_of[pick][1];
            // The same sign goes to the integer row here and to the Cartesian vector below, which
            // keeps transf and B in step.
            const auto si = static_cast<int32_t>(s);
            I3 r2 = twofold.direct[Conv::Idx(x2)];
            for (auto& e : r2) e *= si;
            cv.Set_Row(1, twofold.direct[Conv::Idx(x1)]);
            cv.Set_Row(2, r2);
            cv.A = twofold.cartesian[Conv::Idx(x1)];
            cv.B = Scaled(twofold.cartesian[Conv::Idx(x2)], s);
            cv.La = Norm(cv.A);
            cv.Lb = Norm(cv.B);
            ok = false;
            const V3 uA = Divided(cv.A, cv.La), uB = Divided(cv.B, cv.Lb);
            // No two-fold axis runs along c here, so c is searched among the lattice rows as one
            // perpendicular to both a and b. The callback stores the row itself when it accepts
            // it.
            const bool got = cv.Rows_In_Range([&](const I3& r, const V3& x) {
                const V3 ux = Divided(x, Norm(x));
                if (std::abs(Dot(ux, uA)) < cv.eps && std::abs(Dot(ux, uB)) < cv.eps) {
                    cv.Set_Row(3, r);
                    return true;
                }
                return false;
            });
            if (!got) return fail(trig_fail);
            ok = true;
            // Handed is not used because C still holds the axis from Take_Axes. Only the row is
            // turned, and C and Lc are then built anew from it.
            int32_t d = cv.Det();
            if (d < 0) {
                for (int j = 1; j <= 3; ++j) transf(3, j) = -transf(3, j);
                d = -d;
            }
            cv.C = Combine(transf(3, 1), transf(3, 2), transf(3, 3), twofold.avec, twofold.bvec, twofold.cvec);
            cv.Lc = Norm(cv.C);
            if (d == 1) cv.Say("Primitive hexagonal cell", "hP");
            else if (d == 3) {
                // In the obverse setting (2a + b + c) / 3 is a lattice point, so 3 divides the
                // sum. Rows (1, -1, 0), (0, 1, -1), (1, 1, 1) have determinant 3 and the sum (3,
                // 0, 0), which makes them obverse.
                const I3 r1 = cv.Row(1), r2b = cv.Row(2), r3 = cv.Row(3);
                const I3 sum{2 * r1[0] + r2b[0] + r3[0], 2 * r1[1] + r2b[1] + r3[1], 2 * r1[2] + r2b[2] + r3[2]};
                cv.Say(Co_Prime3(sum) ? "Rhombohedral, reverse setting cell" : "Rhombohedral, obverse setting cell",
                       "hR");
            }
        }
    } else if (n == 1) {
        // The single two-fold axis becomes b. The other two are the shortest lattice rows, of
        // different directions, that are perpendicular to it.
        cv.B = twofold.cartesian[0];
        cv.Set_Row(2, twofold.direct[0]);
        const V3 ub = Divided(cv.B, twofold.length[0]);
        struct Stored {
            I3 row;
            V3 x;
            float len;
        };
        std::vector<Stored> list;
        float shortest = 9.0e30f;
        int ia = -1;
        // Always returns false so that the whole range is visited. Rows collinear with a stored
        // one are skipped, because otherwise a and -a could be taken as a and c and the
        // determinant would be 0.
        cv.Rows_In_Range([&](const I3& r, const V3& x) {
            const float len = Norm(x);
            const V3 ux = Divided(x, len);
            if (!(std::abs(Dot(ux, ub)) < cv.eps)) return false;
            for (const Stored& s : list)
                if (Legacy_Co_Linear_I(vtlo::Vec_View<const int32_t>(r.data(), 3),
                                       vtlo::Vec_View<const int32_t>(s.row.data(), 3), 3))
                    return false;
            list.push_back({r, x, len});
            if (len < shortest) {
                shortest = len;
                // An index is kept, not a pointer, because the vector may move its elements as it
                // grows.
                ia = static_cast<int>(list.size()) - 1;
            }
            return false;
        });
        // Second shortest row: ia is passed over and the strict comparison keeps the earlier one
        // on a tie. With fewer than two stored rows ic stays -1 and the search fails.
        int ic = -1;
        for (int k = 0; k < static_cast<int>(list.size()); ++k)
            if (k != ia && (ic < 0 || list[static_cast<std::size_t>(k)].len < list[static_cast<std::size_t>(ic)].len))
                ic = k;
        if (ia < 0 || ic < 0) return fail("Error in monoclinic cell");
        cv.Set_Row(1, list[static_cast<std::size_t>(ia)].row);
        cv.A = list[static_cast<std::size_t>(ia)].x;
        cv.Set_Row(3, list[static_cast<std::size_t>(ic)].row);
        cv.C = list[static_cast<std::size_t>(ic)].x;
        cv.La = Norm(cv.A);
        cv.Lb = Norm(cv.B);
        cv.Lc = Norm(cv.C);
        // Turns b and not c, since the reverse of a two-fold axis is still that axis and the angle
        // between a and c is not affected.
        const int32_t d = cv.Handed(2);
        // Makes the angle between a and c at least 90 degrees, 80 becoming 100. Reversing c alone
        // would change the handedness, so b is reversed with it and the determinant keeps its
        // sign.
        if (Dot(Divided(cv.A, cv.La), Divided(cv.C, cv.Lc)) > 0.0f) {
            for (int r = 2; r <= 3; ++r)
                for (int j = 1; j <= 3; ++j) transf(r, j) = -transf(r, j);
            cv.B = Scaled(cv.B, -1.0f);
            cv.C = Scaled(cv.C, -1.0f);
        }
        bool det_error = false;
        if (d == 1) cv.Say("Monoclinic, primitive cell", "mP");
        else if (d == 2) {
            if (cv.Centring({2, 3, 0}, 2)) cv.Say("Monoclinic, A-centred cell", "mA");
            else if (cv.Centring({1, 2, 3}, 3)) cv.Say("Monoclinic, I-centred cell", "mI");
            else {
                if (cv.Centring({1, 2, 0}, 2)) text = "Monoclinic, C-centred cell";
                if (lattice_symbol) *lattice_symbol = "mC";
            }
        } else if (d >= 3) {
            text = "Error in monoclinic cell";
            det_error = true;
        }
        // This branch fills newcell even when the determinant is 3 or more; ok is then false and
        // the text carries the error.
        cv.Final(newcell);
        ok = !det_error;
        return;
    } else {
        char buf[16];
        // The count is right-aligned in three columns. A lattice without two-fold axes ends here
        // as well, since 0 matches no branch.
        std::snprintf(buf, sizeof buf, "%3d", n > 999 ? 999 : n);
        return fail(std::string("Wrong number of two-fold axes! ") + buf);
    }
    // Shared exit of the branches for 9, 7, 5 and 3 axes, reached only after A, B, C and their
    // lengths have been set.
    cv.Final(newcell);
    ok = true;
}

}  // namespace vtlo_legacy
