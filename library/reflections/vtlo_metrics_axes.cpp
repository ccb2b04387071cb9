// Two-fold axes of a lattice and the conventional cell they define.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

using namespace metrics_detail;

namespace {

using D3 = std::array<double, 3>;

// The records hold floats; the geometry here runs in double and goes back through To_F only for
// storing.
D3 To_D(const Vec3& v) { return {v[0], v[1], v[2]}; }
Vec3 To_F(const D3& v) { return {float(v[0]), float(v[1]), float(v[2])}; }
double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const D3& a) { return std::sqrt(Dot(a, a)); }
D3 Cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
D3 Scaled(const D3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// Angle in degrees between two unit vectors.
double Angle(const D3& u, const D3& v) { return acosd_clamped(Dot(u, v)); }

// bound is the largest common divisor tried: 2 is enough for indices within -2..2, and 3 for
// indices within -3..3.
bool Coprime(const Vec3I& v, int32_t bound) { return Co_Prime(Vec_View<const int32_t>(v), bound); }

}  // namespace

// Pairs every lattice row uvw with reciprocal vectors hkl and keeps the row as a two-fold axis
// when both point nearly the same way and their index product is 1 or 2. The cell needs its
// Cr_Orth_cel and a nonzero vol. Sorting by length makes GET_CONVENTIONAL_CELL try shorter axes
// first in its hexagonal and cubic cases.
TWOFOLD_SET_TYPE FIND_TWOFOLD_AXES(const CELL_G_TYPE& cell, float tol) {
    TWOFOLD_SET_TYPE r;
    D3 abc[3];
    // Cell vector j is column j of the matrix, hence the swapped indices.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) abc[j][i] = cell.Cr_Orth_cel[i][j];
    r.basis_a = To_F(abc[0]);
    r.basis_b = To_F(abc[1]);
    r.basis_c = To_F(abc[2]);
    const double vol = cell.vol;
    // Reciprocal vectors without a factor 2 pi, so that the scalar product of a row and a
    // reciprocal vector is exactly uh + vk + wl.
    const D3 rec[3] = {Scaled(Cross(abc[1], abc[2]), 1.0 / vol), Scaled(Cross(abc[2], abc[0]), 1.0 / vol),
                       Scaled(Cross(abc[0], abc[1]), 1.0 / vol)};
    const Vec3I probe = {17, 41, 71};
    int n = 0;
    // A direction and its opposite are the same axis, so u need not go below 0; opposites with u =
    // 0 are caught by the listed test. Every loop also tests n, because the arrays hold
    // Max_Twofold_Axes entries and the search must stop when they are full.
    for (int u = 2; u >= 0 && n < Max_Twofold_Axes; --u)
        for (int v = 2; v >= -2 && n < Max_Twofold_Axes; --v)
            for (int w = 2; w >= -2 && n < Max_Twofold_Axes; --w) {
                const Vec3I uvw = {u, v, w};
                if (!Coprime(uvw, 2)) continue;
                D3 t{};
                for (int i = 0; i < 3; ++i) t[i] = u * abc[0][i] + v * abc[1][i] + w * abc[2][i];
                for (int h = 2; h >= 0 && n < Max_Twofold_Axes; --h)
                    for (int k = 2; k >= -2 && n < Max_Twofold_Axes; --k)
                        for (int l = 2; l >= -2 && n < Max_Twofold_Axes; --l) {
                            const Vec3I hkl = {h, k, l};
                            if (!Coprime(hkl, 2)) continue;
                            // Absolute value, because hkl may point against uvw and still describe
                            // the same axis.
                            const int prod = std::abs(u * h + v * k + w * l);
                            if (prod != 1 && prod != 2) continue;
                            D3 hc{};
                            for (int i = 0; i < 3; ++i) hc[i] = h * rec[0][i] + k * rec[1][i] + l * rec[2][i];
                            // tan(angle) = |t x hc| / |t . hc|, and prod is that scalar product.
                            // When the row is exactly normal to the plane, the cross product is
                            // null and the obliquity is 0.
                            const double obl = std::atan(Norm(Cross(t, hc)) / prod) * To_Deg;
                            // The negated form also drops a NaN obliquity.
                            if (!(obl <= tol)) continue;
                            bool listed = false;
                            // Zero means that the two rows are parallel. With indices within -2..2
                            // the cross product of two different directions is never perpendicular
                            // to the probe, so no distinct axis is lost. Once a row is stored,
                            // this test also skips its remaining hkl, so the first one within tol
                            // is kept.
                            for (int m = 0; m < n && !listed; ++m)
                                listed = Triple_Product_I(Vec_View<const int32_t>(probe), Vec_View<const int32_t>(uvw),
                                                          Vec_View<const int32_t>(r.axis_uvw[m])) == 0;
                            if (listed) continue;
                            r.axis_cart[n] = To_F(t);
                            r.axis_uvw[n] = uvw;
                            r.axis_hkl[n] = hkl;
                            r.index_product[n] = prod;
                            r.obliquity[n] = static_cast<float>(obl);
                            r.axis_len[n] = static_cast<float>(Norm(t));
                            ++n;
                        }
            }
    // Ordered by length; axes of equal length keep the order in which the
    // search met them.
    if (n > 0) {
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int m = 0; m < n; ++m) order[m] = m;
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return r.axis_len[x] < r.axis_len[y]; });
        // The reordering reads from a copy, since writing in place would overwrite entries still
        // to be moved.
        const TWOFOLD_SET_TYPE s = r;
        for (int m = 0; m < n; ++m) {
            const int o = order[m];
            r.axis_cart[m] = s.axis_cart[o];
            r.axis_uvw[m] = s.axis_uvw[o];
            r.axis_hkl[m] = s.axis_hkl[o];
            r.index_product[m] = s.index_product[o];
            r.obliquity[m] = s.obliquity[o];
            r.axis_len[m] = s.axis_len[o];
        }
    }
    r.n_axes = n;
    r.ang_tol = tol;
    return r;
}

namespace {

const char* const Prefix = "GET_CONVENTIONAL_CELL@METRICS: ";

// Working state of GET_CONVENTIONAL_CELL. Row r of trans, vec[r] and len[r] describe the same new
// vector and must be kept in step: determinant and centring are read from trans, the final cell
// from vec and len. trans and text are references, so changes reach the caller at once, even when
// a failure follows.
struct Conv_Work {
    const TWOFOLD_SET_TYPE& axes;
    Mat3I& trans;
    std::string& text;
    D3 vec[3];      // new a, b, c (Cartesian)
    double len[3];  // their lengths

    D3 Cart(int k) const { return To_D(axes.axis_cart[k]); }
    D3 Unit(int k) const { return Scaled(Cart(k), 1.0 / axes.axis_len[k]); }
    // Integer components on the original cell vectors, turned into a Cartesian vector through the
    // basis kept in axes.
    D3 Lattice(const Vec3I& ijk) const {
        D3 v{};
        for (int i = 0; i < 3; ++i)
            v[i] = ijk[0] * double(axes.basis_a[i]) + ijk[1] * double(axes.basis_b[i]) + ijk[2] * double(axes.basis_c[i]);
        return v;
    }
    // Row r (0-based) of trans, its vector and its length from axis k.
    void Take_Axis(int r, int k, int sign = 1) {
        for (int i = 0; i < 3; ++i) trans[r][i] = sign * axes.axis_uvw[k][i];
        vec[r] = Scaled(Cart(k), sign);
        len[r] = axes.axis_len[k];
    }
    // The size is the volume of the new cell in units of the original one, which for a primitive
    // original is the number of lattice points it holds; a negative sign means a left-handed set.
    int32_t Det() const { return DETERMINANT_I(Mat_View<const int32_t>(trans), 3); }
    // with_vector is false where vec[r] is going to be recomputed from trans afterwards.
    void Negate_Row(int r, bool with_vector = true) {
        for (int32_t& x : trans[r]) x = -x;
        if (with_vector) vec[r] = Scaled(vec[r], -1.0);
    }
    // The sum of rows with the given weights is divisible by 2 or 3.
    bool Divisible(int w1, int w2, int w3) const {
        Vec3I s{};
        // With rows (1,1,0) and (-1,1,0), weights 1, 1, 0 give (0,2,0). Half of that is a lattice
        // vector, so the ab face is centred.
        for (int i = 0; i < 3; ++i) s[i] = w1 * trans[0][i] + w2 * trans[1][i] + w3 * trans[2][i];
        return !Coprime(s, 3);
    }
    // Tests A, I, C, B (as many as given, in this order of the list).
    bool Centring(const char* system, const char* tests) {
        // The first letter that fits gives the text, so the order of tests matters. Without a fit
        // text is left as it was.
        for (const char* t = tests; *t; ++t) {
            bool hit = false;
            switch (*t) {
                case 'A': hit = Divisible(0, 1, 1); break;
                case 'B': hit = Divisible(1, 0, 1); break;
                case 'C': hit = Divisible(1, 1, 0); break;
                case 'I': hit = Divisible(1, 1, 1); break;
            }
            if (hit) {
                text = std::string(system) + ", " + *t + "-centred cell";
                return true;
            }
        }
        return false;
    }
    // text receives the bare message, and the error record the same message with the prefix.
    void Fail(const std::string& t) {
        text = t;
        Set_Error_Flag(1, Prefix + t);
    }
};

}  // namespace

// The number of two-fold axes selects the lattice type. Each case picks three vectors, makes them
// right-handed and names the centring from the determinant; a break leads to the common end that
// builds the cell, a return leaves it as the unit cube.
void GET_CONVENTIONAL_CELL(const TWOFOLD_SET_TYPE& axes, CELL_G_TYPE& conv_cell, Mat3I& trans, std::string& text,
                           std::optional<float> len_tol) {
    trans = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    conv_cell = CELL_G_TYPE{};
    SET_CRYSTAL_CELL({1, 1, 1}, {90, 90, 90}, conv_cell);
    text.clear();
    const double tol = axes.ang_tol;
    // The sine of the tolerance: for 3 degrees s = 0.0523, so two unit vectors count as
    // perpendicular when their angle lies between 87 and 93 degrees.
    const double s = std::cos((90.0 - tol) * To_Rad);
    const double ltol = len_tol ? *len_tol : 0.2f;
    Conv_Work w{axes, trans, text, {}, {}};
    auto perp = [&](const D3& u, const D3& v) { return std::fabs(Dot(u, v)) < s; };

    switch (axes.n_axes) {
        case 1: {  // monoclinic: the axis is b
            w.Take_Axis(1, 0);
            const D3 uhat = w.Unit(0);
            struct Candidate {
                Vec3I ijk;
                D3 v;
                double m;
            };
            std::vector<Candidate> list;
            double amin = 9.0e30;
            int first = -1;
            for (int i = -3; i <= 3; ++i)
                for (int j = -3; j <= 3; ++j)
                    for (int k = 0; k <= 3; ++k) {
                        const Vec3I ijk = {i, j, k};
                        if (!Coprime(ijk, 3)) continue;
                        const D3 v = w.Lattice(ijk);
                        const double m = Norm(v);
                        // Only rows perpendicular to the two-fold axis can serve as a or c.
                        if (!(std::fabs(Dot(uhat, v) / m) < s)) continue;
                        bool seen = false;
                        // A vector and its opposite both occur when k = 0, such as (-1,0,0) and
                        // (1,0,0). Without this test they could be taken as a and c and span no
                        // cell.
                        for (const auto& c : list)
                            if (Co_Linear_I(Vec_View<const int32_t>(ijk), Vec_View<const int32_t>(c.ijk), 3)) {
                                seen = true;
                                break;
                            }
                        if (seen) continue;
                        list.push_back({ijk, v, m});
                        if (m < amin) {
                            amin = m;
                            first = static_cast<int>(list.size()) - 1;
                        }
                    }
            // Found in a second pass, because the shortest vector is known only when the list is
            // complete. The two shortest become a and c.
            int second = -1;
            double cmin = 9.0e30;
            for (int e = 0; e < static_cast<int>(list.size()); ++e)
                if (e != first && list[e].m < cmin) {
                    cmin = list[e].m;
                    second = e;
                }
            if (first < 0 || second < 0) {
                text = "Error in monoclinic cell";
                Set_Error_Msg(1, "GET_CONVENTIONAL_CELL@METRICS: Error for monoclinic cell!");
                return;
            }
            trans[0] = list[first].ijk;
            w.vec[0] = list[first].v;
            trans[2] = list[second].ijk;
            w.vec[2] = list[second].v;
            for (int r = 0; r < 3; ++r) w.len[r] = Norm(w.vec[r]);
            int32_t d = w.Det();
            // Reversing b restores a right-handed set without touching the angle between a and c.
            if (d < 0) {
                w.Negate_Row(1);
                d = -d;
            }
            // Reversing c turns a beta of 80 into 100 degrees. b is reversed along with it,
            // because two reversals leave the sign of the determinant unchanged.
            if (Dot(w.vec[0], w.vec[2]) > 0.0) {  // beta below 90
                w.Negate_Row(1);
                w.Negate_Row(2);
            }
            if (d == 1) {
                text = "Monoclinic, primitive cell";
            } else if (d == 2) {
                w.Centring("Monoclinic", "AIC");
            } else if (d >= 3) {
                text = "Error in monoclinic cell";
                Set_Error_Msg(1, "GET_CONVENTIONAL_CELL@METRICS: Error for monoclinic cell!");
                return;
            }
            break;
        }
        case 3: {  // orthorhombic or trigonal
            const auto& l = axes.axis_len;
            int is = 0, il = 0;
            for (int k = 1; k < 3; ++k) {
                if (l[k] < l[is]) is = k;
                if (l[k] > l[il]) il = k;
            }
            int im;
            // is and il coincide only when all three lengths are equal; the given order is then
            // used. Otherwise the indices add up to 3, so is = 2 and il = 0 leave im = 1.
            if (is == il) {
                is = 0; im = 1; il = 2;
            } else {
                im = 3 - is - il;
            }
            w.Take_Axis(0, is);
            w.Take_Axis(1, im);
            w.Take_Axis(2, il);
            const D3 ua = w.Unit(is), ub = w.Unit(im), uc = w.Unit(il);
            // Three mutually perpendicular axes are orthorhombic; any other arrangement goes on to
            // the trigonal test.
            if (perp(ua, ub) && perp(ub, uc) && perp(uc, ua)) {
                int32_t d = w.Det();
                if (d < 0) {
                    w.Negate_Row(2);
                    d = -d;
                }
                // An F-centred cell holds four lattice points, so it arrives at the last branch
                // with d = 4.
                if (d == 1)
                    text = "Orthorhombic, Primitive cell";
                else if (d == 2)
                    w.Centring("Orthorhombic", "AICB");
                else if (d >= 3)
                    text = "Orthorhombic, F-centred cell";
                break;
            }
            const char* const trig_fail = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
            // angs[k] is the angle between the two axes other than the one in row k.
            const double angs[3] = {Angle(ub, uc), Angle(uc, ua), Angle(ua, ub)};
            int found = -1, sigma = 1;
            for (int k = 0; k < 3 && found < 0; ++k)
                if (std::fabs(angs[k] - 120.0) < tol) found = k;
            // Axes carry no preferred sign, so a pair at 60 degrees serves as well: sigma = -1
            // reverses the second vector and brings the angle to 120.
            if (found < 0) {
                sigma = -1;
                for (int k = 0; k < 3 && found < 0; ++k)
                    if (std::fabs(angs[k] - 60.0) < tol) found = k;
            }
            if (found < 0) {
                w.Fail(trig_fail);
                return;
            }
            // new a, new b (times sigma), provisional third row
            const int pick[3][3] = {{im, il, is}, {is, il, im}, {is, im, il}};
            // With found = 1 the angle was between is and il, so these become a and b, and im
            // fills the third row until the search below replaces it.
            const int na = pick[found][0], nb = pick[found][1], nc = pick[found][2];
            w.Take_Axis(0, na);
            w.Take_Axis(1, nb, sigma);
            w.Take_Axis(2, nc);
            for (int r = 0; r < 2; ++r) w.len[r] = Norm(w.vec[r]);
            const D3 una = Scaled(w.vec[0], 1.0 / w.len[0]), unb = Scaled(w.vec[1], 1.0 / w.len[1]);
            bool got = false;
            // The three axes of a trigonal lattice lie in one plane, so c must be searched among
            // the lattice vectors. The first one perpendicular to both a and b ends all the loops.
            for (int i = -3; i <= 3 && !got; ++i)
                for (int j = -3; j <= 3 && !got; ++j)
                    for (int k = 0; k <= 3 && !got; ++k) {
                        const Vec3I ijk = {i, j, k};
                        if (!Coprime(ijk, 3)) continue;
                        const D3 v = w.Lattice(ijk);
                        const D3 uv = Scaled(v, 1.0 / Norm(v));
                        if (perp(uv, una) && perp(uv, unb)) {
                            trans[2] = ijk;
                            got = true;
                        }
                    }
            if (!got) {
                w.Fail(trig_fail);
                return;
            }
            int32_t d = w.Det();
            if (d < 0) {
                // Only the integer row is reversed, since vec[2] is computed from it just below.
                w.Negate_Row(2, false);
                d = -d;
            }
            w.vec[2] = w.Lattice(trans[2]);
            w.len[2] = Norm(w.vec[2]);
            // A rhombohedral lattice has three points in its hexagonal cell. The obverse setting
            // has one at 2/3, 1/3, 1/3, so 2a + b + c is then divisible by 3.
            if (d == 1)
                text = "Primitive hexagonal cell";
            else if (d == 3)
                text = w.Divisible(2, 1, 1) ? "Rhombohedral, obverse setting cell" : "Rhombohedral, reverse setting cell";
            break;
        }
        case 5: {  // tetragonal
            // Four of the five axes lie in the plane normal to c, 45 degrees apart, and get
            // tagged; the one left untagged is c.
            bool tag[5] = {};
            int pa = -1, pb = -1;
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 5; ++j) {
                    const double a = Angle(w.Unit(i), w.Unit(j));
                    if (std::fabs(a - 45.0) < tol || std::fabs(a - 135.0) < tol) {
                        tag[i] = tag[j] = true;
                        // The shorter axis of each pair is a candidate for a or b, and pb is
                        // overwritten until the last pair. With a and b at 0 and 1, c at 2 and the
                        // diagonals at 3 and 4, the pairs (0,3), (0,4), (1,3), (1,4) give 0, 0, 1,
                        // 1, so pa = 0 and pb = 1.
                        const int k = axes.axis_len[i] <= axes.axis_len[j] ? i : j;
                        if (pa < 0)
                            pa = k;
                        else
                            pb = k;
                    }
                }
            int c = -1;
            for (int k = 0; k < 5 && c < 0; ++k)
                if (!tag[k]) c = k;
            if (pa < 0 || pb < 0) {
                w.Fail("Basis vectors a-b not found!");
                return;
            }
            if (c < 0) {  // every axis at 45 degrees to another: no c
                w.Fail("Error in tetragonal cell");
                return;
            }
            w.Take_Axis(0, pa);
            w.Take_Axis(1, pb);
            w.Take_Axis(2, c);
            int32_t d = w.Det();
            if (d < 0) {
                w.Negate_Row(2);
                d = -d;
            }
            if (d == 1) {
                text = "Tetragonal, Primitive cell";
            } else if (d == 2) {
                text = "Tetragonal, I-centred cell";
            } else if (d >= 3) {
                w.Fail("Error in tetragonal cell");
                return;
            }
            break;
        }
        case 7: {  // hexagonal
            int ia = -1, ib = -1;
            // Three equal axes whose lines are 60 degrees apart have at least one pair at 120
            // whatever their signs, so no vector has to be reversed here as in the trigonal case.
            for (int i = 0; i < 6 && ia < 0; ++i)
                for (int j = i + 1; j < 7 && ia < 0; ++j)
                    if (std::fabs(Angle(w.Unit(i), w.Unit(j)) - 120.0) < tol &&
                        std::fabs(double(axes.axis_len[i]) - axes.axis_len[j]) < ltol) {
                        ia = i;
                        ib = j;
                    }
            if (ia < 0) {
                Set_Error_Flag(1, "GET_CONVENTIONAL_CELL@METRICS: Error in Hexagonal n-2fold axes=7");
                return;
            }
            int ic = -1;
            // An axis in the basal plane can be perpendicular to a or to b but not to both, so
            // only c passes.
            for (int k = 0; k < 7 && ic < 0; ++k)
                if (std::fabs(Angle(w.Unit(ia), w.Unit(k)) - 90.0) < tol &&
                    std::fabs(Angle(w.Unit(ib), w.Unit(k)) - 90.0) < tol)
                    ic = k;
            if (ic < 0) {
                w.Fail("The c-axis of a hexagonal cell was not found!");
                return;
            }
            w.Take_Axis(0, ia);
            w.Take_Axis(1, ib);
            w.Take_Axis(2, ic);
            int32_t d = w.Det();
            if (d < 0) {
                w.Negate_Row(2);
                d = -d;
            }
            if (d == 1)
                text = "Hexagonal, Primitive cell";
            else if (d >= 2)
                text = "Hexagonal, centred cell? possible mistake";
            break;
        }
        case 9: {  // cubic
            // the text ends in "... ", held without its trailing blank
            const char* const cubic_fail = "Pseudo-cubic but tolerance too small ...";
            int t3[3] = {-1, -1, -1};
            auto right = [&](int i, int j) { return std::fabs(Angle(w.Unit(i), w.Unit(j)) - 90.0) < tol; };
            auto same = [&](int i, int j) { return std::fabs(double(axes.axis_len[i]) - axes.axis_len[j]) < ltol; };
            // Two face diagonals of a cube can be perpendicular, but the only axis normal to both
            // is an edge, which has another length. The length test thus keeps the triple to the
            // three edges.
            for (int i = 0; i < 7 && t3[0] < 0; ++i)
                for (int j = i + 1; j < 8 && t3[0] < 0; ++j)
                    for (int k = j + 1; k < 9 && t3[0] < 0; ++k)
                        if (right(i, j) && right(i, k) && right(j, k) && same(i, j) && same(i, k) && same(j, k)) {
                            t3[0] = i; t3[1] = j; t3[2] = k;
                        }
            if (t3[0] < 0) {
                w.Fail(cubic_fail);
                return;
            }
            for (int r = 0; r < 3; ++r) w.Take_Axis(r, t3[r]);
            int32_t d = w.Det();
            if (d < 0) {
                w.Negate_Row(2);
                d = -d;
            }
            // Must come before the naming, whose last branch would otherwise take a null
            // determinant for an F-centred cell.
            if (d == 0) {
                w.Fail(cubic_fail);
                return;
            }
            if (d == 1)
                text = "Cubic, Primitive cell";
            else if (d == 2)
                w.Centring("Cubic", "AICB");
            else
                text = "Cubic, F-centred cell";
            break;
        }
        default:
            // Reached for every count other than 1, 3, 5, 7 and 9, including an empty set of axes.
            w.Fail("Wrong number of two-fold axes! " + Fmt_I(axes.n_axes, 3));
            return;
    }

    // The cell from the three lengths and the angles between the vectors.
    D3 u[3];
    for (int r = 0; r < 3; ++r) u[r] = Scaled(w.vec[r], 1.0 / w.len[r]);
    const Vec3 lengths = {float(w.len[0]), float(w.len[1]), float(w.len[2])};
    // alpha lies between b and c, beta between c and a, gamma between a and b. They come from the
    // vectors after all reversals, so the angles agree with the signs in trans.
    const Vec3 angles = {float(Angle(u[1], u[2])), float(Angle(u[2], u[0])), float(Angle(u[0], u[1]))};
    // Replaces the unit cube set at the start. The default frame and zero uncertainties apply, and
    // a refusal is reported by that routine itself.
    SET_CRYSTAL_CELL(lengths, angles, conv_cell);
}

}  // namespace vtlo
