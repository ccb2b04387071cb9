// Operator inversion and the change of a group's operators between the
// tabulated setting (IT) and the ML, KO, BC and ZA conventions.
#include <cmath>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// From x' = R x + t follows x = R^-1 x' - R^-1 t, which gives the two results. The translation is
// not reduced: -x,-y,z+1/2 gives (0,0,-1/2). tr_inv is cleared before tr is read, so the two must
// not be the same object. A singular matrix leaves both results zero and sets the error.
void Legacy_Invert_Operator(const Legacy_Rot& rot, const Legacy_Tr& tr, Legacy_Rot& rot_inv, Legacy_Tr& tr_inv) {
    Legacy_Clear_Symmetry_Error();
    vtlo::Col_Mat3<float> a{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = static_cast<float>(rot(i, j));
    rot_inv = Legacy_Rot{};
    tr_inv = {0.0f, 0.0f, 0.0f};
    vtlo::Col_Mat3<float> inv{};
    int32_t ifail = 0;
    Legacy_Invert_3x3(a.view(), inv.view(), ifail);
    if (ifail != 0) {
        Legacy_Set_Symmetry_Error("Inversion Matrix Failed");
        return;
    }
    // Rounding is harmless when the determinant is 1 or -1, because the inverse is then integral.
    // The translation below uses the unrounded inverse.
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) rot_inv(i, j) = Legacy_Nint(inv(i, j));
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s += inv(i, j) * tr[static_cast<std::size_t>(j - 1)];
        tr_inv[static_cast<std::size_t>(i - 1)] = -s;
    }
}

namespace {

// Affine maps in double precision, [row][column] 0-based; translations as
// fractions of the cell edges.
using Aug = std::array<std::array<double, 4>, 4>;

// An operator with its translation rounded to 24ths and reduced into [0, 1).
Aug Augmented(const Legacy_Rot& r, const Legacy_Tr& t) {
    Aug m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = r(i + 1, j + 1);
        // The C++ remainder keeps the sign of its left side, hence the second addition of 24. For
        // t = -9/4 the count is -54, plus 48 is -6, the remainder stays -6, and adding 24 gives
        // 18, that is 3/4.
        m[i][3] = static_cast<double>(((Legacy_Nint(24.0f * t[static_cast<std::size_t>(i)]) + 48) % 24 + 24) % 24) / 24.0;
    }
    // The last row 0 0 0 1 lets a plain 4x4 product carry the translations along.
    m[3][3] = 1.0;
    return m;
}

// The product applies b first and a second.
Aug Mul(const Aug& a, const Aug& b) {
    Aug c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// The exact inverse of an affine map whose rotation is invertible.
Aug Inverse(const Aug& a) {
    vtlo::Col_Mat3<double> m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i + 1, j + 1) = a[i][j];
    const auto inv = Legacy_Matinv3_D(m.view());
    Aug b{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) b[i][j] = inv(i + 1, j + 1);
        double s = 0.0;
        for (int j = 0; j < 3; ++j) s += inv(i + 1, j + 1) * a[j][3];
        b[i][3] = -s;
    }
    b[3][3] = 1.0;
    return b;
}

// Returns 0 for IT as well as for an unknown code, because IT is the reference setting and has no
// map of its own. Callers have to test for IT by name.
int Code_Index(const std::string& c) {
    if (c == "ML") return 1;
    if (c == "KO") return 2;
    if (c == "BC") return 3;
    if (c == "ZA") return 4;
    return 0;
}

// Brings a code to two upper-case characters: "ml" becomes "ML", a single character is padded with
// a blank, and longer text is cut. A blank code therefore always compares equal to two blanks.
std::string Upper2(std::string_view s) {
    std::string u(s.substr(0, std::min<std::size_t>(s.size(), 2)));
    u.resize(2, ' ');
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

}  // namespace

// Rewrites the operators of spg in place by conjugation with the tabulated maps, going through IT
// when neither end is IT. With M the map of the source and K that of the destination, an operator
// S becomes K M^-1 S M K^-1. The operators and their texts are changed last, so a failed inversion
// returns before any of them is touched.
void Legacy_Change_Setting_Convention(std::string_view from_code, std::string_view to_code, SPACE_GROUP_TYPE& spg,
                                      vtlo::Fixed_String& trans_text, vtlo::Fixed_String& inv_text) {
    Legacy_Clear_Symmetry_Error();
    Legacy_Set_Schoenflies_Info();
    const std::string from = Upper2(from_code);
    const std::string to = Upper2(to_code);
    trans_text = "";
    inv_text = "";
    if (from == "  " || to == "  ") {
        Legacy_Set_Symmetry_Error(" Blank Option");
        return;
    }
    if (spg.numspg < 1 || spg.numspg > 230) {
        Legacy_Set_Symmetry_Error(" Space Group Not Defined...");
        return;
    }
    // The text is also written when both codes are equal, in which case the operators stay as they
    // are.
    spg.setting = "Changed from " + std::string(vtlo::Trim_Right(from)) + " to " + std::string(vtlo::Trim_Right(to));
    if (from == to && (from == "IT" || Code_Index(from) != 0)) return;

    // The four maps: W1 and W2 = W1^-1 into and out of the source, W3 and
    // W4 = W3^-1 of the destination. A transformation to a primitive cell
    // has no integral inverse, so the inverses are kept exact.
    SYM_OPER_TYPE w[4];
    for (SYM_OPER_TYPE& o : w) o.rot = Legacy_Rot::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    Aug m[4];
    // All four maps start as the identity, so those that a branch below does not set drop out of
    // the products.
    for (int k = 0; k < 4; ++k) m[k] = Augmented(w[k].rot, w[k].tr);
    const Legacy_Schoenflies_Info_Type& rec = Legacy_Schoenflies_Info(spg.numspg);
    auto read_code = [&](int code, int into) {
        const vtlo::Fixed_String* t = code == 1 ? &rec.ML : code == 2 ? &rec.KO : code == 3 ? &rec.BC : &rec.ZA;
        // Holds the text read last; from ML to KO that is the KO map.
        trans_text = t->View();
        Legacy_Read_Xsym(trans_text.View(), 1, w[into].rot, &w[into].tr);
        m[into] = Augmented(w[into].rot, w[into].tr);
    };
    // Fills both forms of the inverse: w[b] with a rounded integer rotation, for the text, and
    // m[b] with the exact one, for the transformation. The integer inversion also serves as the
    // test for a singular map.
    auto invert = [&](int a, int b) {
        Legacy_Invert_Operator(w[a].rot, w[a].tr, w[b].rot, w[b].tr);
        if (legacy_symm_error) return false;
        m[b] = Inverse(m[a]);
        return true;
    };
    const int fx = Code_Index(from), ty = Code_Index(to);
    if (from == "IT") {
        if (ty != 0) {
            read_code(ty, 0);
        } else {
            Legacy_Read_Xsym(trans_text.View(), 1, w[0].rot, &w[0].tr);
            m[0] = Augmented(w[0].rot, w[0].tr);
        }
        if (!invert(0, 1)) return;
    } else if (fx != 0 && to == "IT") {
        // The map of a source code goes into slot 1 and its inverse into slot 0, the reverse of
        // the case from IT, because here the map has to be undone.
        read_code(fx, 1);
        if (!invert(1, 0)) return;
    } else if (fx != 0 && ty != 0) {
        read_code(fx, 1);
        if (!invert(1, 0)) return;
        read_code(ty, 2);
        if (!invert(2, 3)) return;
    }
    {
        // The inverse of the destination's map, as a real text where it is
        // not integral.
        vtlo::Col_Mat3<float> r{};
        Legacy_Tr t{};
        bool integral = true;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r(i + 1, j + 1) = static_cast<float>(m[3][i][j]);
                // An entry such as 1/2 or 1/3 in the inverse makes it non-integral and selects the
                // text with real coefficients.
                integral = integral && std::fabs(m[3][i][j] - std::nearbyint(m[3][i][j])) < 1e-9;
            }
            t[static_cast<std::size_t>(i)] = static_cast<float>(m[3][i][3]);
        }
        if (integral)
            Legacy_Op_String(w[3].rot, w[3].tr, inv_text);
        else
            Legacy_Real_Op_String(r, t, inv_text);
    }

    // p takes coordinates from the source to the destination and q takes them back, so p S q acts
    // in the destination setting. The order of the factors must be kept.
    const Aug p = Mul(m[2], m[0]);
    const Aug q = Mul(m[1], m[3]);
    const int32_t n = std::min(spg.multip, spg.symop.Allocated() ? spg.symop.Size() : 0);
    for (int32_t k = 1; k <= n; ++k) {
        SYM_OPER_TYPE& op = spg.symop(k);
        const Aug z = Mul(Mul(p, Augmented(op.rot, op.tr)), q);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) op.rot(i + 1, j + 1) = static_cast<int32_t>(std::lround(z[i][j]));
            // In 24ths, reduced into [0, 1).
            const long v = std::lround(24.0 * z[i][3]);
            // A translation of -1/4 gives v = -6 and ends as 18/24. One just below 1 rounds to 24
            // and ends as 0, so 1 itself is not stored.
            op.tr[static_cast<std::size_t>(i)] = static_cast<float>(((v % 24) + 24) % 24) / 24.0f;
        }
    }
    // The texts are written again from the new operators so that both forms of the group agree.
    const int32_t texts = std::min(n, spg.symb_op.Allocated() ? spg.symb_op.Size() : 0);
    for (int32_t k = 1; k <= texts; ++k) Legacy_Op_String(spg.symop(k).rot, spg.symop(k).tr, spg.symb_op(k));
}

}  // namespace vtlo_legacy
