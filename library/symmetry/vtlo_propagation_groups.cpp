// The group of a propagation vector: little group, star and coset
// decomposition, and the little group as a space group.
#include <algorithm>
#include <cstdint>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_propagation_vectors.h"
#include "symmetry/vtlo_propagation_work.h"

namespace vtlo {

namespace kvec_work {

// Row vector times matrix: component j sums k(m) R(m,j) over the rows m, so the index order must
// not be swapped. For -y,x,z, with rows (0,-1,0), (1,0,0), (0,0,1), k = (0.25,0,0) becomes
// (0,-0.25,0). The translation plays no part, and a matrix smaller than 3 x 3 yields the zero
// vector.
std::array<float, 3> Times_Rotation(const std::array<float, 3>& k, const SYMM_OPER_TYPE& op) {
    std::array<float, 3> h{};
    if (op.mat.rows() < 3 || op.mat.cols() < 3) return h;
    for (int j = 1; j <= 3; ++j) {
        float s = 0.0f;
        for (int m = 1; m <= 3; ++m) s += k[static_cast<std::size_t>(m - 1)] * Rational_Real(op.mat(m, j));
        h[static_cast<std::size_t>(j - 1)] = s;
    }
    return h;
}

// The doubling is done in 64 bits and the result clamped, so a large numops cannot overflow and a
// negative one counts as 0. Any centred value other than 1 doubles the count.
int32_t Examined_Operators(const SPG_TYPE& g) {
    const int64_t n = g.centred == 1 ? int64_t{g.numops} : 2 * int64_t{g.numops};
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, 1000000));
}

// Both bounds matter: multip and the length of symb_op are separate values. A number outside
// either, such as the 0 of an unused op_num entry, gives an empty text.
std::string Operator_Symbol(const SPG_TYPE& g, int32_t p) {
    if (p < 1 || p > g.multip || static_cast<std::size_t>(p) > g.symb_op.size()) return "";
    return std::string(Trim_Right(g.symb_op[static_cast<std::size_t>(p - 1)]));
}

}  // namespace kvec_work

using kvec_work::Examined_Operators;
using kvec_work::Times_Rotation;

namespace {

using K3 = std::array<float, 3>;

// Only the rotation part is compared, so an inversion whose centre lies off the origin also
// passes. Fractions are reduced first, so -2/2 counts as -1.
bool is_minus_identity(const SYMM_OPER_TYPE& op) {
    if (op.mat.rows() < 3 || op.mat.cols() < 3) return false;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!Rational_Equal_Int(Rational_Simplify(op.mat(i, j)), i == j ? -1 : 0)) return false;
    return true;
}

// numops, n <= 48 operators, each with a 3 x 3 rotation part; else the
// refusal in Lib_Error.
bool usable(const SPG_TYPE& g, int32_t n) {
    // This test comes before the completeness test, so an oversized group gets its own message
    // even if its operator list is also short. The limit of 48 is what keeps the arms, the rows of
    // arm_ops and row_count within their arrays.
    if (g.numops >= 1 && n > 48) {
        Set_Error_Msg(1, "Build_Group_K: the group has more than 48 operators to examine");
        return false;
    }
    bool ok = g.numops >= 1 && n >= 1 && g.op.size() >= static_cast<std::size_t>(n);
    for (int32_t i = 0; ok && i < n; ++i) {
        const Rational_Matrix& m = g.op[static_cast<std::size_t>(i)].mat;
        ok = m.rows() >= 3 && m.cols() >= 3;
    }
    if (!ok) Set_Error_Msg(1, "Build_Group_K: the group record is not complete");
    return ok;
}

}  // namespace

void Build_Group_K(const K3& k, const SPG_TYPE& spg, GROUP_K_TYPE& gk, std::optional<bool> extension) {
    // The group is copied before the record is reset: it may be the record's
    // own parent.
    SPG_TYPE parent = spg;
    // The reset comes before the checks, so a refused group leaves an empty record rather than the
    // previous result.
    gk = GROUP_K_TYPE{};
    const int32_t n = Examined_Operators(parent);
    if (!usable(parent, n)) return;
    gk.parent = std::move(parent);
    const SPG_TYPE& g = gk.parent;
    auto equiv = [&g](const K3& a, const K3& b) { return Is_Kvec_Equiv_Pair_In_Group(a, b, g); };
    auto op = [&g](int32_t i) -> const SYMM_OPER_TYPE& { return g.op[static_cast<std::size_t>(i - 1)]; };
    auto arm_op = [&gk](int32_t row, int32_t arm) -> int32_t& {
        return gk.arm_ops[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(arm - 1)];
    };
    // Last used row of each arm. It starts at 1 because row 1 belongs to the coset representative,
    // so the first operator to join an arm goes to row 2. Arm 1 is counted by n_little instead.
    std::array<int32_t, 48> row_count;
    row_count.fill(1);

    const K3 minus_k{-k[0], -k[1], -k[2]};
    gk.arms[0] = k;
    gk.k_equiv_neg = true;
    gk.extended = false;
    // op_num is filled from both ends: G_k grows upward from position 1, the representatives
    // downward from position 192. Each later operator adds to at most one of the two, so n_little
    // + n_arms is at most 49 and they cannot meet.
    gk.op_num[0] = 1;
    gk.op_num[191] = 1;
    gk.n_arms = 1;
    gk.n_little = 1;

    if (g.centred == 1) {
        bool sent_to_minus = false;
        for (int32_t i = 2; i <= g.numops; ++i)
            if (equiv(Times_Rotation(k, op(i)), minus_k)) sent_to_minus = true;
        if (!equiv(minus_k, k)) gk.k_equiv_neg = false;
        // k equivalent to -k puts -k in the star as arm 1.
        gk.neg_k_in_star = gk.k_equiv_neg || sent_to_minus;
    } else {
        // A centre of symmetry sends k to -k, so the star contains -k without a search. The
        // inversion is looked up only to decide whether that image is equivalent to k itself.
        gk.neg_k_in_star = true;
        int32_t inversion = 0;
        for (int32_t i = 2; i <= n && inversion == 0; ++i)
            if (is_minus_identity(op(i))) inversion = i;
        const K3 image = inversion ? Times_Rotation(k, op(inversion)) : minus_k;
        if (!equiv(image, k)) gk.k_equiv_neg = false;
    }

    // Each operator keeps k, joins a known arm or opens a new one. Take a P lattice with operators
    // 1 and -1: k = (0.5,0,0) goes to (-0.5,0,0), an integral difference, so operator 2 enters G_k
    // and n_little is 2. For k = (0.25,0,0) the difference is -0.5, so operator 2 opens arm 2 and
    // is stored at position 191.
    for (int32_t i = 2; i <= n; ++i) {
        const K3 h = Times_Rotation(k, op(i));
        if (equiv(h, k)) {
            ++gk.n_little;
            gk.op_num[static_cast<std::size_t>(gk.n_little - 1)] = i;
            arm_op(gk.n_little, 1) = i;
            continue;
        }
        bool joined = false;
        for (int32_t j = 1; j <= gk.n_arms && !joined; ++j) {
            if (!equiv(h, gk.arms[static_cast<std::size_t>(j - 1)])) continue;
            int32_t& row = row_count[static_cast<std::size_t>(j - 1)];
            ++row;
            arm_op(row, j) = i;
            joined = true;
        }
        if (joined) continue;
        ++gk.n_arms;
        gk.arms[static_cast<std::size_t>(gk.n_arms - 1)] = h;
        gk.op_num[static_cast<std::size_t>(192 - gk.n_arms)] = i;
        arm_op(1, gk.n_arms) = i;
    }

    if (extension.has_value() && !gk.k_equiv_neg && gk.neg_k_in_star) {
        gk.extended = true;
        // Arm 1 can be skipped because k is not equivalent to -k here. The whole arm is copied,
        // its representative in row 1 included, while n_little keeps counting G_k alone. With k =
        // (0.25,0,0) in the example above, op_num begins 1, 2 and n_little stays 1.
        for (int32_t j = 2; j <= gk.n_arms; ++j) {
            if (!equiv(gk.arms[static_cast<std::size_t>(j - 1)], minus_k)) continue;
            int32_t pos = gk.n_little;
            // At most n - n_little operators lead to another arm, so the
            // copies stay below the coset representatives.
            for (int32_t r = 1; r <= 48 && arm_op(r, j) != 0 && pos < 192 - gk.n_arms; ++r)
                gk.op_num[static_cast<std::size_t>(pos++)] = arm_op(r, j);
            break;
        }
    }

    // The images are stored as computed, not brought back to k by a lattice vector, so they may
    // differ from k by whole numbers.
    gk.k_images[0] = k;
    for (int32_t r = 2; r <= 48 && arm_op(r, 1) != 0; ++r)
        gk.k_images[static_cast<std::size_t>(r - 1)] = Times_Rotation(k, op(arm_op(r, 1)));
}

bool Is_Kvec_Image_In_Gk(const K3& k1, const K3& k2, const GROUP_K_TYPE& gk, std::optional<bool> minus) {
    if (gk.n_little <= 0) return false;
    const SPG_TYPE& g = gk.parent;
    const bool with_minus = minus.value_or(false) && g.centred != 2 && gk.k_equiv_neg;
    const int32_t last = std::min<int32_t>(gk.n_little, 192);
    for (int32_t i = 1; i <= last; ++i) {
        const int32_t p = gk.op_num[static_cast<std::size_t>(i - 1)];
        if (p < 1 || static_cast<std::size_t>(p) > g.op.size()) continue;
        const K3 h = Times_Rotation(k1, g.op[static_cast<std::size_t>(p - 1)]);
        // Plain equality, not equivalence. With the identity alone, k1 = (0.5,0,0) does not match
        // k2 = (-0.5,0,0), although they differ by a lattice vector in P; the minus option makes
        // it match.
        if (EQUAL_VECTOR_R(Vec_View<const float>(k2), Vec_View<const float>(h))) return true;
        const K3 mh{-h[0], -h[1], -h[2]};
        if (with_minus && EQUAL_VECTOR_R(Vec_View<const float>(k2), Vec_View<const float>(mh))) return true;
    }
    return false;
}

std::vector<std::string> Little_Group_Generators(const GROUP_K_TYPE& gk, std::optional<bool> extension) {
    std::vector<std::string> gen;
    const SPG_TYPE& g = gk.parent;
    if (gk.n_little < 1 || gk.n_little > 48) return gen;
    // Here an empty list means that no reduction is needed, so a caller must make this test itself
    // before building a group from the list.
    if (gk.n_little == Examined_Operators(g)) return gen;
    auto add = [&](int32_t p) { gen.push_back(kvec_work::Operator_Symbol(g, p)); };
    for (int32_t i = 2; i <= gk.n_little; ++i) add(gk.op_num[static_cast<std::size_t>(i - 1)]);
    // These positions hold operators only if the record was built with the extension; otherwise
    // they are 0 and nothing is added. They end at 96 at most, below the lowest representative
    // position, 145.
    if (extension.has_value() && !gk.k_equiv_neg)
        for (int32_t i = gk.n_little + 1; i <= 2 * gk.n_little; ++i)
            if (const int32_t p = gk.op_num[static_cast<std::size_t>(i - 1)]; p != 0) add(p);

    // The examined operators leave out the lattice translations, so the centring has to be added
    // or the result would be primitive. For F two vectors suffice: their sum (1,1/2,1/2) is the
    // third, (0,1/2,1/2), up to a whole cell.
    if (Kvec_Letter_Names_Lattice(g)) {
        switch (g.spg_lat[0]) {
            case 'A': gen.push_back("x,y+1/2,z+1/2"); break;
            case 'B': gen.push_back("x+1/2,y,z+1/2"); break;
            case 'C': gen.push_back("x+1/2,y+1/2,z"); break;
            case 'F':
                gen.push_back("x+1/2,y+1/2,z");
                gen.push_back("x+1/2,y,z+1/2");
                break;
            case 'I': gen.push_back("x+1/2,y+1/2,z+1/2"); break;
            case 'R': gen.push_back("x+2/3,y+1/3,z+1/3"); break;
            default: break;
        }
    } else if (g.lat_tr.rows() >= 3) {
        const int32_t nlat = std::min<int32_t>(g.num_lat, g.lat_tr.cols());
        for (int32_t j = 1; j <= nlat; ++j) {
            // Each translation becomes the fourth column of an identity matrix, that is, a pure
            // shift written as a symbol.
            Rational_Matrix w = Rational_Matrix::identity(4);
            for (int i = 1; i <= 3; ++i) w(i, 4) = g.lat_tr(i, j);
            gen.push_back(Get_Symb_From_Mat(w));
        }
    }
    if (gen.empty()) {
        const std::string id = kvec_work::Operator_Symbol(g, 1);
        gen.push_back(id.empty() ? std::string("x,y,z") : id);
    }
    return gen;
}

void Little_Group_SpaceGroup(const GROUP_K_TYPE& gk, std::unique_ptr<SPG_TYPE>& spg, std::optional<bool> extension) {
    spg.reset();
    if (gk.n_little < 1 || gk.n_little > 48) {
        Set_Error_Msg(1, "Little_Group_SpaceGroup: the propagation-vector group is not set up");
        return;
    }
    // Tested before the generators are asked for, since their list is empty in this case. It holds
    // for G(k,-k) too: if every operator keeps k, the star has one arm and there is nothing to
    // append.
    if (gk.n_little == Examined_Operators(gk.parent)) {
        spg = std::make_unique<SPG_TYPE>(gk.parent);
        return;
    }
    const std::vector<std::string> gen = Little_Group_Generators(gk, extension);
    Set_SpaceGroup(" ", spg, static_cast<int32_t>(gen.size()), std::span<const std::string>(gen));
}

}  // namespace vtlo
