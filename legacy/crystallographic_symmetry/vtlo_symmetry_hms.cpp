// The reduced operator list of a space group read from its Hermann-Mauguin
// symbol: the reading into the direction array, the crystal system from the
// first 3, 4 or 6, and fixed generator rules per crystal family, with the
// doubling step that multiplies a list by one extra generator.
#include <cmath>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Three directions of four characters each, blank where the symbol has none. The family rules take
// their input from this array instead of from parameters, so a change to it between reading and
// rule evaluation changes the result.
Legacy_HM_Directions legacy_hm_dirs{};
vtlo::Fixed_String legacy_hm_symbol{20};
// The extra generator and, below it, its translation: set by the tetragonal, hexagonal and cubic
// rules, then applied by the doubling loop in Get_SO_from_HMS.
Legacy_Rot legacy_hm_gen_rot{};
Legacy_Tr legacy_hm_gen_tr{};
std::array<int32_t, 3> legacy_hm_mirror{};
// Origin shift of the centred orthorhombic groups. Orthorhombic zeroes one component in place, so
// each call must restore the three quarters first.
Legacy_Tr legacy_hm_shift{0.25f, 0.25f, 0.25f};
// Operator count from which the doubling loop runs in parallel. The rules here give counts of 3,
// 4, 6 or 12, so with 64 the loop stays serial.
int32_t legacy_hm_parallel_minimum = 64;

// Brings the translations back into the cell and turns the acentric flag into the centre code:
// flag 1 gives 1 (no centre), flag 0 gives 2 (centre). A null code skips the second part.
void Legacy_Reduce_Translations(int32_t n, int32_t flag, std::span<Legacy_Tr> tr, int32_t* code) {
    const int32_t m = Legacy_Clamp_Count(n, tr.size(), tr.size());
    for (int32_t k = 0; k < m; ++k) tr[static_cast<std::size_t>(k)] = Legacy_Reduce_Mod_Lattice(tr[static_cast<std::size_t>(k)]);
    if (code) *code = 2 - flag;
}

namespace {

constexpr std::string_view kLatticeLetters = "PABCFIR";
// Lattice index returned to the caller, by position in kLatticeLetters. The rules test the
// one-based position k instead, and the two differ for F (k 5, index 7), I (k 6, index 5) and R (k
// 7, index 6).
constexpr int32_t kLatticeIndex[7] = {1, 2, 3, 4, 7, 5, 6};

// Direction and position both count from 1, with no range check. Sw is the writable form.
char S(int d, int p) { return legacy_hm_dirs[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)]; }
char& Sw(int d, int p) { return legacy_hm_dirs[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)]; }

Legacy_Rot Rows(std::array<std::array<int32_t, 3>, 3> r) { return Legacy_Rot::Rows(r); }

Legacy_Rot Mul(const Legacy_Rot& a, const Legacy_Rot& b) {
    Legacy_Rot c{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            int32_t s = 0;
            for (int k = 1; k <= 3; ++k) s += a(i, k) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

// g h: rotation G H, translation G t_h + t_g in single precision.
void Product(const Legacy_Rot& ga, const Legacy_Tr& ta, const Legacy_Rot& gb, const Legacy_Tr& tb, Legacy_Rot& r,
             Legacy_Tr& t) {
    // The sum goes to a local and r and t are written last, so the outputs may be the same objects
    // as the inputs.
    Legacy_Tr out{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += static_cast<float>(ga(i, k)) * tb[static_cast<std::size_t>(k - 1)];
        out[static_cast<std::size_t>(i - 1)] = s + ta[static_cast<std::size_t>(i - 1)];
    }
    r = Mul(ga, gb);
    t = out;
}

// For a diagonal matrix this is the determinant: +1 for a twofold axis, -1 for a mirror.
// Orthorhombic, the one user, builds only diagonal matrices.
float Diag_Product(const Legacy_Rot& r) { return static_cast<float>(r(1, 1) * r(2, 2) * r(3, 3)); }


// One-based access to the caller's operator arrays, which it does not own. The indices are
// unchecked; the rules rely on the test for 24 entries made before a Work is built.
struct Work {
    std::span<Legacy_Rot> rot;
    std::span<Legacy_Tr> tr;
    Legacy_Rot& R(int k) { return rot[static_cast<std::size_t>(k - 1)]; }
    float& T(int k, int i) { return tr[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(i - 1)]; }
};

// Fills operator 2 only, since operator 1 is already the identity. For a symbol such as 2/m the
// axis is stored and the mirror follows from the centre, which is carried by the acentric flag.
void Monoclinic(Work& w, int32_t& n) {
    n = 2;
    int u = 0;
    for (int d = 1; d <= 3; ++d)
        if (S(d, 1) != '1') u = d;
    Legacy_Rot r{};
    if (u == 0) {
        // No direction other than 1: the second operator is the identity.
        r(1, 1) = r(2, 2) = r(3, 3) = 1;
    } else if (S(u, 1) == '2') {
        // Twofold axis along u: the other two coordinates change sign.
        r(1, 1) = r(2, 2) = r(3, 3) = -1;
        r(u, u) = 1;
    } else {
        r(1, 1) = r(2, 2) = r(3, 3) = 1;
        r(u, u) = -1;
    }
    w.R(2) = r;
    for (int d = 1; d <= 3; ++d) {
        if (S(d, 1) == '2' && S(d, 2) == '1') w.T(2, d) = 0.5f;
        // The scan covers all four positions because a glide letter may follow a screw axis and a
        // slash. With 21/C in direction 2 the screw gives y 1/2 and the C gives z 1/2, so the
        // operator is -x, y+1/2, -z+1/2.
        for (int p = 1; p <= 4; ++p) {
            const char c = S(d, p);
            if (c == 'A') w.T(2, 1) = 0.5f;
            else if (c == 'B') w.T(2, 2) = 0.5f;
            else if (c == 'C') w.T(2, 3) = 0.5f;
            else if (c == 'N')
                for (int i = 1; i <= 3; ++i)
                    if (i != d) w.T(2, i) = 0.5f;
        }
    }
}

// Operator d+1 belongs to direction d. Letters first give raw translations; the later steps add
// the parts the symbol leaves implicit, so that the product of two operators is the third.
void Orthorhombic(Work& w, int32_t& n, int32_t& acentric, int k) {
    n = 4;
    int s0 = 1;
    // Three planes and no axis imply a centre. With s0 = -1 each plane is replaced by its product
    // with the inversion, a twofold axis, so a centric group lists axes only.
    if (S(1, 1) != '2' && S(2, 1) != '2' && S(3, 1) != '2') {
        acentric = 0;
        s0 = -1;
    }
    for (int d = 1; d <= 3; ++d) {
        const int sigma = S(d, 1) == '2' ? -1 : 1;
        Legacy_Rot r{};
        for (int i = 1; i <= 3; ++i) r(i, i) = s0 * sigma;
        r(d, d) = -r(d, d);
        w.R(d + 1) = r;
    }
    for (int d = 1; d <= 3; ++d)
        if (S(d, 1) == '2' && S(d, 2) == '1') w.T(d + 1, d) = 0.5f;
    bool dglide = false;
    for (int d = 1; d <= 3; ++d)
        for (int p = 1; p <= 4; ++p) {
            const char c = S(d, p);
            const int o = d + 1;
            if (c == 'A') w.T(o, 1) = 0.5f;
            else if (c == 'B') w.T(o, 2) = 0.5f;
            else if (c == 'C') w.T(o, 3) = 0.5f;
            else if (c == 'N') {
                for (int i = 1; i <= 3; ++i)
                    if (i != d) w.T(o, i) = 0.5f;
            } else if (c == 'D') {
                dglide = true;
                // Without a centre a d plane takes a quarter along all three axes; with one, the
                // component along its own axis stays zero.
                for (int i = 1; i <= 3; ++i)
                    if (acentric == 1 || i != d) w.T(o, i) = 0.25f;
            }
        }
    // The quarters already complete a d-glide group, and the closing rules below work in halves
    // only.
    if (dglide) return;
    if (acentric == 1) {
        if (Diag_Product(w.R(2)) > 0 && Diag_Product(w.R(3)) > 0 && Diag_Product(w.R(4)) > 0) {
            // Half the number of screw axes in a 222 group: 0 needs nothing more, 0.5, 1 and 1.5
            // stand for one, two and three screws. The added halves make the axes miss each other
            // as the group requires.
            const float s = w.T(2, 1) + w.T(3, 2) + w.T(4, 3);
            if (std::fabs(s) < 0.0002f) return;
            for (int q = 1; q <= 3; ++q) {
                const float tau = w.T(q + 1, q);
                if (s <= 0.5f) {
                    if (std::fabs(tau) >= 0.0002f) {
                        // One screw: in 2 2 21 only T(4,3) is 1/2, so q = 3 sets T(3,3), giving
                        // -x, y, -z+1/2 for operator 3.
                        if (q == 1) w.T(4, 1) = 0.5f;
                        else if (q == 2) w.T(2, 2) = 0.5f;
                        else w.T(3, 3) = 0.5f;
                    }
                } else if (s <= 1.0f) {
                    if (std::fabs(tau) < 1e-6f) {
                        // Two screws: the direction without one picks the entries. For 21 21 2
                        // that is q = 3, and operators 2 and 3 both end with (1/2, 1/2, 0).
                        if (q == 1) w.T(3, 3) = w.T(4, 2) = 0.5f;
                        else if (q == 2) w.T(4, 1) = w.T(2, 3) = 0.5f;
                        else w.T(2, 2) = w.T(3, 1) = 0.5f;
                    }
                } else {
                    w.T(2, 2) = w.T(3, 3) = w.T(4, 1) = 0.5f;
                }
            }
        } else {
            // Two planes and one axis: r ends as the operator number of the axis.
            int r = 0;
            for (int o = 2; o <= 4; ++o)
                if (Diag_Product(w.R(o)) > 0) r = o;
            const bool mn = (S(1, 1) == 'M' && S(2, 1) == 'N') || (S(2, 1) == 'M' && S(3, 1) == 'N') ||
                            (S(3, 1) == 'M' && S(1, 1) == 'N');
            for (int c = 1; c <= 3; ++c) {
                // The halves in each column must add up to a whole number for the three operators
                // to close. A column that does not is repaired below.
                const float sc = w.T(2, c) + w.T(3, c) + w.T(4, c);
                if (std::fabs(sc) < 0.0002f || std::fabs(sc - 1.0f) < 0.0002f) continue;
                if (mn) {
                    // With M followed cyclically by N the half goes to one operator, so the mirror
                    // stays at the origin. In M N 21 column 1 sums to 1/2 and operator 4 becomes
                    // -x+1/2, -y, z+1/2.
                    w.T(c == 1 ? 4 : c == 2 ? 2 : 3, c) = 0.5f;
                } else {
                    // Otherwise both planes take the half and the axis is left alone. In C A 21
                    // column 1 sums to 1/2, so operators 2 and 3 both get x 1/2.
                    for (int o = 2; o <= 4; ++o)
                        if (o != r) w.T(o, c) = 0.5f;
                }
            }
        }
        return;
    }
    auto near1 = [](float& v) {
        if (std::fabs(v - 1.0f) < 0.0002f) v = 0.0f;
    };
    // In a centric group the component along an axis is the sum of the other two operators'
    // components there. These three sums read only off-axis entries, so their order does not
    // matter. N M A gives (1/2,1/2,1/2), (0,1/2,0) and (1/2,0,1/2).
    w.T(2, 1) = w.T(3, 1) + w.T(4, 1);
    near1(w.T(2, 1));
    w.T(3, 2) = w.T(2, 2) + w.T(4, 2);
    near1(w.T(3, 2));
    w.T(4, 3) = w.T(2, 3) + w.T(3, 3);
    near1(w.T(4, 3));
    // P and F need no origin shift.
    if (k == 1 || k == 5) return;
    int m = 0;
    for (int d = 1; d <= 3; ++d) {
        for (int p = 1; p <= 4; ++p)
            if (S(d, p) == 'M') legacy_hm_mirror[static_cast<std::size_t>(d - 1)] = 1;
        m += legacy_hm_mirror[static_cast<std::size_t>(d - 1)];
    }
    Legacy_Tr v{};
    if (k == 6) {
        if (m != 2) return;
        v = {0.25f, 0.25f, 0.25f};
    } else if (k >= 2 && k <= 4) {
        // The centring axis: 1 for A, 2 for B, 3 for C. The shift applies only when there are one
        // or two mirrors and none is normal to this axis, and it has no component along it.
        const int a = k - 1;
        if (m == 0 || m == 3 || legacy_hm_mirror[static_cast<std::size_t>(a - 1)] == 1) return;
        legacy_hm_shift[static_cast<std::size_t>(a - 1)] = 0.0f;
        v = legacy_hm_shift;
    } else {
        return;  // R: no centring axis, no shift
    }
    for (int o = 2; o <= 4; ++o)
        for (int i = 1; i <= 3; ++i) {
            float rv = 0.0f;
            for (int j = 1; j <= 3; ++j) rv += static_cast<float>(w.R(o)(i, j)) * v[static_cast<std::size_t>(j - 1)];
            // Moving the origin by v changes a translation to t + v - R v. For an axis along x
            // with v = (1/4,1/4,0) this adds 1/2 to y and nothing to x.
            float t = w.T(o, i) + v[static_cast<std::size_t>(i - 1)] - rv;
            if (t > 1.0f) t -= 1.0f;
            if (t < 0.0f) t += 1.0f;
            w.T(o, i) = t;
        }
}

// Tetragonal rules; true when the doubling follows with count c.
bool Tetragonal(Work& w, int32_t& n, int32_t acentric, int k, int wc, int& c) {
    n = wc == 3 ? 8 : 4;
    Legacy_Rot r4 = Rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    if (S(1, 1) == '-')
        for (int32_t& e : r4.e) e = -e;
    w.R(2) = r4;
    const bool lat_i = k == 6;
    if (S(1, 1) != '-') {
        // Height of the screw, a quarter per unit of the subscript. An inversion axis has none and
        // skips this whole block.
        if (S(1, 2) == '1') w.T(2, 3) = 0.25f;
        else if (S(1, 2) == '2') w.T(2, 3) = 0.5f;
        else if (S(1, 2) == '3') w.T(2, 3) = 0.75f;
        if (S(1, 3) == 'N' || (S(1, 4) == 'N' && wc == 3)) w.T(2, 1) = 0.5f;
        if ((S(1, 4) == 'N' && wc == 1) || (S(1, 2) == '1' && acentric == 1 && lat_i)) w.T(2, 2) = 0.5f;
        if (S(1, 2) == '1' && acentric == 0 && lat_i) {
            if (wc == 1) {
                w.T(2, 1) = 0.75f;
                w.T(2, 2) = 0.25f;
            } else {
                w.T(2, 1) = 0.25f;
                w.T(2, 2) = 0.75f;
            }
        } else if (S(2, 2) == '1' || (S(1, 4) != 'N' && S(2, 1) == 'N' && S(3, 1) == 'M')) {
            w.T(2, 1) = w.T(2, 2) = 0.5f;
        }
    }
    // Operator 3 is the square and operator 4 the cube, so operator 3 must come first.
    // Translations may pass 1 here (43 gives 3/4, 3/2, 9/4); the final reduction brings them back.
    Product(w.R(2), w.tr[1], w.R(2), w.tr[1], w.R(3), w.tr[2]);
    Product(w.R(2), w.tr[1], w.R(3), w.tr[2], w.R(4), w.tr[3]);
    if (wc == 1) return false;
    c = 4;
    // Translation of the plane normal to a, from the letter in direction 2. An x part of 1/2 puts
    // that plane at x = 1/4.
    auto from_s21 = [&](Legacy_Tr& t) {
        if (S(2, 1) == 'C') t = {0.0f, 0.0f, 0.5f};
        else if (S(2, 1) == 'N') t = {0.5f, 0.5f, 0.5f};
        else if (S(2, 1) == 'B') t = {0.5f, 0.5f, 0.0f};
        else t = {0.0f, 0.0f, 0.0f};
    };
    Legacy_Rot& g = legacy_hm_gen_rot;
    Legacy_Tr& t = legacy_hm_gen_tr;
    if (acentric == 0) {
        g = Rows({{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        from_s21(t);
        // An n plane normal to c moves the generator by half a cell along x. This may make x equal
        // 1, which the final reduction removes.
        if (S(1, 3) == 'N' || S(1, 4) == 'N') t[0] += 0.5f;
    } else if (S(2, 1) == '2' && S(3, 1) != '2') {
        g = Rows({{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
        if (S(3, 1) == 'C') t[2] = 0.5f;
        else if (S(3, 1) == 'D') {
            t[2] = 0.25f;
            t[1] = 0.5f;
        }
        if (S(2, 2) == '1') t[0] = t[1] = 0.5f;
    } else if (S(2, 1) == '2' && S(3, 1) == '2') {
        // Twofold axis along the diagonal, y, x, -z. Its height is one minus that of the screw: 41
        // 2 2 gives 3/4 and 43 2 2 gives 1/4, while 41 21 2 keeps zero.
        g = Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}});
        if (S(2, 2) == ' ' && !lat_i && S(1, 2) != ' ') {
            if (S(1, 2) == '1') t[2] = 0.75f;
            else if (S(1, 2) == '2') t[2] = 0.5f;
            else if (S(1, 2) == '3') t[2] = 0.25f;
        }
    } else {
        g = Rows({{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        from_s21(t);
    }
    return true;
}

// Covers trigonal and hexagonal symbols. q is the number of operators from the first direction
// alone; a -6 axis is built as a threefold axis and a plane normal to c.
bool Hexagonal(Work& w, int32_t& n, int32_t& acentric, int wc, int& c) {
    const char c1 = S(1, 1), c2 = S(1, 2);
    int q = 0;
    bool three = true;
    if (c1 == '3') q = 3;
    else if (c1 == '-' && c2 == '3') {
        q = 3;
        acentric = 0;
    } else if (c1 == '6') {
        q = 6;
        three = false;
    } else {
        q = 6;
    }
    if (three) {
        w.R(2) = Rows({{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}});
        if (c2 == '1') w.T(2, 3) = 1.0f / 3.0f;
        else if (c2 == '2') w.T(2, 3) = 2.0f / 3.0f;
        w.R(3) = Rows({{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
        float t3 = 2.0f * w.T(2, 3);
        // Twice the screw height, back in the cell: 32 gives 4/3, so operator 3 gets 1/3.
        if (t3 >= 1.0f) t3 -= 1.0f;
        w.T(3, 3) = t3;
        if (c2 == '6')
            for (int k = 1; k <= 3; ++k) {
                Legacy_Rot r = w.R(k);
                // Operators 4 to 6 of -6 are operators 1 to 3 with z reversed. Those three have +1
                // there, so setting the entry is enough.
                r(3, 3) = -1;
                w.R(k + 3) = r;
                w.tr[static_cast<std::size_t>(k + 2)] = {0.0f, 0.0f, 0.0f};
            }
    } else {
        w.R(2) = Rows({{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
        static const float kSix[5] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
        if (c2 >= '1' && c2 <= '5') w.T(2, 3) = kSix[c2 - '1'];
        for (int k = 3; k <= 6; ++k) {
            // Each operator is the sixfold one times its predecessor, so k must run upwards. A
            // step adds less than 1 to z, and one subtraction is enough.
            Product(w.R(2), w.tr[1], w.R(k - 1), w.tr[static_cast<std::size_t>(k - 2)], w.R(k),
                    w.tr[static_cast<std::size_t>(k - 1)]);
            if (w.T(k, 3) > 1.0f) w.T(k, 3) -= 1.0f;
        }
    }
    if (wc == 1) {
        n = q;
        return false;
    }
    n = 2 * q;
    c = q;
    // Puts the plane of -6 at z = 1/4 when a c glide is present. For 3 and -3 these entries are
    // overwritten by the doubling, whose results also go to 4 to 6.
    if (three && (S(2, 1) == 'C' || S(3, 1) == 'C'))
        for (int k = 4; k <= 6; ++k) w.T(k, 3) = 0.5f;
    Legacy_Rot& g = legacy_hm_gen_rot;
    Legacy_Tr& t = legacy_hm_gen_tr;
    if (S(2, 1) == '1') {
        if (S(3, 1) == '2') {
            g = Rows({{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}});
            // The height of the axis follows the screw: 31 1 2 gives 2/3, 32 1 2 gives 4/3 and so
            // 1/3.
            float z = 2.0f * w.T(2, 3);
            if (z > 1.0f) z -= 1.0f;
            t[2] = z;
        } else {
            g = Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}});
            if (S(3, 1) == 'C') t[2] = 0.5f;
        }
    } else if (S(2, 1) == '2') {
        g = Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}});
        t[2] = 2.0f * w.T(2, 3);
        // With 31 or 32 the axis of direction 2 passes through the origin; the sixfold screws keep
        // twice their height, so 61 2 2 gives 1/3.
        if (c1 == '3' && (c2 == '1' || c2 == '2')) t[2] = 0.0f;
    } else {
        g = Rows({{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}});
        if (S(2, 1) == 'C') t[2] = 0.5f;
    }
    return true;
}

// Builds the three twofold axes, extends them to 12 operators with the threefold axis along the
// cell diagonal, and leaves a generator for 13 to 24 when a third direction is present.
bool Cubic(Work& w, int32_t& n, int32_t& acentric, int k, int wc, int& c) {
    n = wc == 3 ? 24 : 12;
    if (S(1, 1) != '2' && S(1, 1) != '4' && S(1, 1) != '-') acentric = 0;
    w.R(2) = Rows({{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
    w.R(3) = Rows({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}});
    w.R(4) = Rows({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
    if (S(1, 1) == 'N' || S(1, 1) == 'D') {
        const float u = S(1, 1) == 'N' ? 0.5f : 0.25f;
        for (int a = 1; a <= 3; ++a)
            for (int i = 1; i <= 3; ++i)
                if (i != a) w.T(a + 1, i) = u;
    }
    // These symbols place the axes as in 21 21 21, with halves that keep them from meeting. In an
    // F lattice they are not added.
    if ((S(1, 1) == 'A' || S(3, 1) == 'D' || S(1, 2) == '1' || S(1, 2) == '3') && k != 5) {
        w.T(2, 1) = w.T(2, 2) = 0.5f;
        w.T(3, 2) = w.T(3, 3) = 0.5f;
        w.T(4, 1) = w.T(4, 3) = 0.5f;
    }
    // Rows and translation are permuted together, which multiplies by the threefold axis: x, y, z
    // becomes y, z, x in 5 to 8 and z, x, y in 9 to 12. The translations of 1 to 4 must be final
    // before this.
    for (int q = 1; q <= 4; ++q) {
        const Legacy_Rot& r = w.R(q);
        const Legacy_Tr t = w.tr[static_cast<std::size_t>(q - 1)];
        Legacy_Rot p1{}, p2{};
        for (int j = 1; j <= 3; ++j) {
            p1(1, j) = r(2, j);
            p1(2, j) = r(3, j);
            p1(3, j) = r(1, j);
            p2(1, j) = r(3, j);
            p2(2, j) = r(1, j);
            p2(3, j) = r(2, j);
        }
        w.R(4 + q) = p1;
        w.tr[static_cast<std::size_t>(3 + q)] = {t[1], t[2], t[0]};
        w.R(8 + q) = p2;
        w.tr[static_cast<std::size_t>(7 + q)] = {t[2], t[0], t[1]};
    }
    if (wc != 3) return false;
    c = 12;
    Legacy_Rot& g = legacy_hm_gen_rot;
    Legacy_Tr& t = legacy_hm_gen_tr;
    if (S(3, 1) == '2') g = Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}});
    else g = Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}});
    if (S(3, 1) == 'C') t[2] = 0.5f;
    if (S(3, 1) == 'N' || S(1, 2) == '2') t = {0.5f, 0.5f, 0.5f};
    if (S(3, 1) == 'D' || S(1, 2) == '1' || S(1, 2) == '3') t = {0.25f, 0.25f, 0.25f};
    if (S(1, 2) == '1' && k == 1) t[0] = 0.75f;
    if (S(1, 2) == '1' && k == 6) t[1] = t[2] = 0.75f;
    if (S(1, 2) == '3' && k == 1) t[1] = t[2] = 0.75f;
    return true;
}

// Operators 1 to n of the cell a, b, c taken to the cell a' = a - b,
// b' = a + b, c: W' = P^-1 W P and t' = P^-1 t with P = (1 1 0 / -1 1 0 /
// 0 0 1), exact in integers for the tetragonal rotations.
void To_Doubled_Base(Work& w, int32_t n) {
    const Legacy_Rot p = Rows({{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}});
    const Legacy_Rot q = Rows({{{1, -1, 0}, {1, 1, 0}, {0, 0, 2}}});  // 2 P^-1
    for (int k = 1; k <= n; ++k) {
        Legacy_Rot m = Mul(q, Mul(w.R(k), p));
        // The matrix q carries a factor 2 to stay in integers, removed here. The axis x, -y, -z
        // becomes y, x, -z in the new cell.
        for (int32_t& e : m.e) e /= 2;
        w.R(k) = m;
        // Both old components are needed for both new ones, so they are copied before either is
        // written.
        const float t1 = w.T(k, 1), t2 = w.T(k, 2);
        w.T(k, 1) = 0.5f * (t1 - t2);
        w.T(k, 2) = 0.5f * (t1 + t2);
    }
}

}  // namespace

// Fills n operators without the centre and the lattice translations, which centro and lat_index
// report. Failure is reported through the shared symmetry error; on the early returns system,
// centro and bravais keep the caller's values. Calls must not overlap, as the working state is
// shared by the namespace.
void Get_SO_from_HMS(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n, std::span<Legacy_Rot> rot,
                     std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais, std::string_view symbol) {
    legacy_hm_mirror = {0, 0, 0};
    legacy_hm_shift = {0.25f, 0.25f, 0.25f};
    legacy_hm_symbol = vtlo::Trim_Left(symbol);
    Legacy_Upper_Case_In_Place(legacy_hm_symbol);
    n = 1;
    int32_t acentric = 1;
    int wc = -1;
    lat_index = 0;
    legacy_hm_gen_tr = {0.0f, 0.0f, 0.0f};
    legacy_hm_gen_rot = Legacy_Rot{};
    for (auto& d : legacy_hm_dirs) d = {' ', ' ', ' ', ' '};
    Legacy_Clear_Symmetry_Error();
    // 24 is the largest reduced list, that of a cubic group with three directions.
    if (rot.size() < 24 || tr.size() < 24) {
        Legacy_Set_Symmetry_Error(" Get_SO_from_HMS: the operator arrays hold fewer than 24 operators");
        return;
    }
    for (std::size_t k = 0; k < 24; ++k) {
        rot[k] = Legacy_Rot{};
        tr[k] = {0.0f, 0.0f, 0.0f};
    }
    rot[0](1, 1) = rot[0](2, 2) = rot[0](3, 3) = 1;
    const std::string_view text = legacy_hm_symbol.Trimmed();
    auto wrong = [&]() {
        Legacy_Set_Symmetry_Error(std::string(" Wrong space-group symbol: ") + std::string(symbol));
    };
    if (text.empty()) {
        wrong();
        return;
    }
    int k = 1;
    bool after_blank = false;
    int pos = 0;
    for (char c : text) {
        if (c == ' ') {
            after_blank = true;
            pos = 0;
            continue;
        }
        // wc is -1 until the lattice letter is read, 0 just after it, then the number of the
        // current direction.
        if (wc == -1) {
            const std::size_t f = kLatticeLetters.find(c);
            if (f == std::string_view::npos) {
                wrong();
                return;
            }
            k = static_cast<int>(f) + 1;
            lat_index = kLatticeIndex[f];
            wc = 0;
            // Characters right after the letter start the first direction ("P21/c").
            after_blank = true;
            pos = 0;
            continue;
        }
        if (after_blank) {
            wc = std::min(wc + 1, 3);
            after_blank = false;
        }
        // Characters past the fourth overwrite position 4, and words past the third overwrite
        // direction 3, so the array bounds hold for long input.
        pos = std::min(pos + 1, 4);
        Sw(wc, pos) = c;
        if (c == '/') acentric = 0;
    }
    int family = 0;
    char letter = ' ';
    // Position is the outer loop, so 43 and 63 are found by their first digit before the 3 is
    // seen. A 3 in direction 2 is tested first, which makes 4 3 2 cubic and not tetragonal.
    for (int p = 1; p <= 4 && family == 0; ++p) {
        if (S(2, p) == '3') {
            system = 7, letter = 'c', family = 6;
        } else if (S(1, p) == '3') {
            system = 5, letter = 'h', family = 5;
        } else if (S(1, p) == '6') {
            system = 6, letter = 'h', family = 5;
        } else if (S(1, p) == '4') {
            system = 4, letter = 't', family = 4;
        }
    }
    if (family == 0) {
        if (wc <= 1) {
            if (S(1, 1) == '1' || S(1, 1) == '-') {
                system = 1, letter = 'a', family = 1;
            } else {
                system = 2, letter = 'm', family = 2;
                // A short symbol such as P 21/C is taken with b as the unique axis: the word moves
                // to direction 2 and the others become 1. The copy must precede the clearing.
                for (int p = 1; p <= 4; ++p) Sw(2, p) = S(1, p);
                Sw(1, 2) = Sw(1, 3) = Sw(1, 4) = ' ';
                Sw(1, 1) = Sw(3, 1) = '1';
            }
        } else if (S(1, 1) == '1' || S(2, 1) == '1') {
            system = 2, letter = 'm', family = 2;
        } else {
            system = 3, letter = 'o', family = 3;
        }
    }
    bravais = std::string{letter, system == 6 ? 'P' : kLatticeLetters[static_cast<std::size_t>(k - 1)]};
    Legacy_Clear_Symmetry_Error();
    // The check sees the directions before any rewriting for the rules, and a failure returns
    // before the lattice is set or a rule runs.
    Legacy_Check_HM_Syntax(legacy_hm_dirs);
    if (legacy_symm_error) return;
    Legacy_Set_Lattice(std::string_view(&kLatticeLetters[static_cast<std::size_t>(k - 1)], 1));
    // The rules of the axial families read the plane letter of a secondary
    // direction from its first position: a full word such as "2/b" or "21/m"
    // is read as its plane letter, as the short symbol writes it.
    if (family == 4 || family == 5)
        for (int d = 2; d <= 3; ++d)
            for (int p = 1; p <= 3; ++p)
                if (S(d, p) == '/') {
                    // Keeps what follows the slash, padded with blanks: 2/B becomes B, 21/M
                    // becomes M.
                    std::array<char, 4> word{' ', ' ', ' ', ' '};
                    for (int q = p + 1, o = 0; q <= 4; ++q, ++o) word[static_cast<std::size_t>(o)] = S(d, q);
                    legacy_hm_dirs[static_cast<std::size_t>(d - 1)] = word;
                    break;
                }
    Work w{rot, tr};
    int c = 0;
    bool doubling = false;
    bool base_cell = false;
    switch (family) {
        case 1:
            if (S(1, 1) == '-') acentric = 0;
            break;
        case 2:
            Monoclinic(w, n);
            break;
        case 3:
            Orthorhombic(w, n, acentric, k);
            break;
        case 4:
            if (k == 4 || k == 5) {
                // A C or F cell of twice the base: its symbol is the P or I
                // symbol of the cell a = (a' + b')/2, b = (b' - a')/2 with the
                // second and third directions exchanged (C 4 2 21 is
                // P 4 21 2, F -4 d 2 is I -4 2 d) and the plane normal to c
                // named in the base cell: a glide a' or b' of C is the n of
                // P and its n a mirror, the d of F is the a of I; a d glide
                // (a' - b')/4 of C normal to [110] is the b of P normal to
                // [100] (C -4 2 d is C -4 2 b, P -4 b 2). The rules read that
                // symbol; the direction array is left as read.
                const Legacy_HM_Directions read = legacy_hm_dirs;
                std::swap(legacy_hm_dirs[1], legacy_hm_dirs[2]);
                for (int p = 2; p <= 4; ++p) {
                    char& l = Sw(1, p);
                    // The else chain matters: a glide just turned into N must not go on to become
                    // M.
                    if (k == 4 && (l == 'A' || l == 'B')) l = 'N';
                    else if (k == 4 && l == 'N') l = 'M';
                    else if (k == 5 && l == 'D') l = 'A';
                }
                for (int d = 2; d <= 3 && k == 4; ++d)
                    for (int p = 1; p <= 4; ++p)
                        if (S(d, p) == 'D') Sw(d, p) = 'B';
                doubling = Tetragonal(w, n, acentric, k == 4 ? 1 : 6, wc, c);
                legacy_hm_dirs = read;
                base_cell = true;
            } else {
                doubling = Tetragonal(w, n, acentric, k, wc, c);
            }
            break;
        case 5:
            doubling = Hexagonal(w, n, acentric, wc, c);
            break;
        default:
            doubling = Cubic(w, n, acentric, k, wc, c);
            break;
    }
    if (doubling) {
        const Legacy_Rot g = legacy_hm_gen_rot;
        const Legacy_Tr gt = legacy_hm_gen_tr;
#pragma omp parallel for schedule(static) if (c >= legacy_hm_parallel_minimum)
        // Operator i times the generator goes to c + i. Reads stay in 1 to c and writes above it,
        // so the iterations are independent.
        for (int i = 1; i <= c; ++i)
            Product(g, gt, rot[static_cast<std::size_t>(i - 1)], tr[static_cast<std::size_t>(i - 1)],
                    rot[static_cast<std::size_t>(c + i - 1)], tr[static_cast<std::size_t>(c + i - 1)]);
    }
    // Must follow the doubling, so that the new operators are converted too, and precede the
    // reduction, because the half differences of translations can be negative.
    if (base_cell) To_Doubled_Base(w, n);
    Legacy_Reduce_Translations(n, acentric, tr, &centro);
}

}  // namespace vtlo_legacy
