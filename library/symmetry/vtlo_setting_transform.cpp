// Setting transformations of groups and of lists of operator symbols: every
// operator W becomes P^-1 W P for the augmented matrix P of a setting in the
// abc notation, translations brought into [0, 1). The centring translations
// of the new cell are the closure of the old ones and of the columns of
// Pr^-1 (the old lattice vectors a, b, c, ... in the new basis).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_setting_work.h"

namespace vtlo {

using namespace setting_detail;

namespace {

constexpr const char* Negative_Det = "The determinant of the transformation matrix should be positive";
constexpr const char* Transform_Prefix = "Transform_SpaceGroup@GSPACEGROUPS: ";
constexpr const char* Symbols_Prefix = "Transform_Operator_Symbols@GSPACEGROUPS: ";
constexpr const char* Letters = "xyztuvwpqr";

// The operator notation: "xyz", or the given one without trailing blanks, cut
// to 6 characters.
std::string notation_of(std::optional<std::string_view> notation) {
    if (!notation) return "xyz";
    std::string n(Trim_Right(*notation));
    if (n.size() > 6) n.resize(6);
    return n;
}

// Leading (n x n) block of a matrix.
Rational_Matrix leading_block(const Rational_Matrix& m, int n) {
    Rational_Matrix b(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) b(i, j) = m(i, j);
    return b;
}

// The rotation block of op equals s times the identity.
bool rotation_is(const SYMM_OPER_TYPE& op, int64_t s) {
    return setting_detail::rotation_is(op.mat, op.mat.rows() - 1, s);
}

// (P^-1 W) P with the translation brought into [0, 1).
Rational_Matrix conjugate(const Rational_Matrix& pinv, const Rational_Matrix& w, const Rational_Matrix& p) {
    Rational_Matrix r = Rational_MatMul(Rational_MatMul(pinv, w), p);
    Reduce_Translation_Column(r);
    return r;
}

// "prefix" + each coordinate followed by one blank + "]", blank-padded to
// width (never cut).
std::string coordinate_text(const char* prefix, const std::vector<RATIONAL>& c, std::size_t width) {
    return Padded_Text(prefix + coordinate_texts(c) + "]", width);
}

}  // namespace

// Lattice letter of a set of centring translations where it names one: none
// P; one the A, B, C or I vector; two the R pair; three containing A, B and C
// F; four or more X. Empty when the set names no letter.
std::string Lattice_Letter_Of_Centrings(int32_t n, Mat_View<const RATIONAL> tr) {
    const RATIONAL h{1, 2}, z{0, 1}, t1{1, 3}, t2{2, 3};
    const std::vector<RATIONAL> A{z, h, h}, B{h, z, h}, C{h, h, z}, I{h, h, h}, R1{t2, t1, t1}, R2{t1, t2, t2};
    auto column = [&](int j) {
        std::vector<RATIONAL> v(3);
        for (int i = 1; i <= 3; ++i) v[static_cast<std::size_t>(i - 1)] = tr(i, j);
        return v;
    };
    auto eq = [](const std::vector<RATIONAL>& a, const std::vector<RATIONAL>& b) {
        return Rational_Equal_Vector(Vec_View<const RATIONAL>(a.data(), 3), Vec_View<const RATIONAL>(b.data(), 3));
    };
    if (n <= 0) return "P";
    if (tr.rows() < 3 || tr.cols() < n) return "";
    if (n == 1) {
        const auto v = column(1);
        if (eq(v, C)) return "C";
        if (eq(v, B)) return "B";
        if (eq(v, A)) return "A";
        if (eq(v, I)) return "I";
        return "";
    }
    if (n == 2) {
        const auto u = column(1), v = column(2);
        if ((eq(u, R1) && eq(v, R2)) || (eq(u, R2) && eq(v, R1))) return "R";
        return "";
    }
    if (n == 3) {
        bool a = false, b = false, c = false;
        for (int j = 1; j <= 3; ++j) {
            const auto v = column(j);
            a = a || eq(v, A);
            b = b || eq(v, B);
            c = c || eq(v, C);
        }
        return a && b && c ? "F" : "";
    }
    return "X";
}

void Transform_SpaceGroup(std::string_view trn_symb, SPG_TYPE& grp, std::optional<std::string_view> notation) {
    const int d = grp.d;
    if (d < 2 || d > 11) {
        Clear_Error();
        Set_Error_Msg(1, std::string(Transform_Prefix) + "the group has no operators of a known dimension");
        return;
    }
    const int n = d - 1;

    // 1-2. The matrix and its determinant.
    Rational_Matrix p(d, d);
    Get_Mat_From_Symb(trn_symb, p);
    if (Lib_Error.ierr != 0) return;
    const Rational_Matrix pr = leading_block(p, n);
    const RATIONAL det = Rational_Determinant(pr);
    if (Rational_Less_Int(det, 0)) {
        Set_Error_Msg(1, Negative_Det);
        return;
    }

    // Every operator must be there: the representatives of the new group are
    // chosen among all of them.
    const int32_t factor = grp.centred == 1 ? 1 : 2;
    if (grp.numops < 1 || grp.numops * factor > grp.multip || grp.multip > static_cast<int32_t>(grp.op.size()) ||
        grp.num_lat < 0 || (grp.num_lat > 0 && (grp.lat_tr.rows() != n || grp.lat_tr.cols() < grp.num_lat))) {
        Set_Error_Msg(1, std::string(Transform_Prefix) + "the group record is not complete");
        return;
    }
    for (int32_t k = 0; k < grp.multip; ++k)
        if (grp.op[static_cast<std::size_t>(k)].mat.rows() != d || grp.op[static_cast<std::size_t>(k)].mat.cols() != d) {
            Set_Error_Msg(1, std::string(Transform_Prefix) + "the group record is not complete");
            return;
        }

    // 4-6. Inverses and the notation.
    const Rational_Matrix pinv = Rational_Inverse_Matrix(p);
    if (Lib_Error.ierr != 0) return;
    const Rational_Matrix prinv = Rational_Inverse_Matrix(pr);
    if (Lib_Error.ierr != 0) return;
    const std::string code = notation_of(notation);
    Rational_Clear_Overflow();

    // 7. Candidate centring vectors: the old centrings and the old basis
    // vectors in the new basis, modulo 1, null and repeated ones skipped.
    std::vector<std::vector<RATIONAL>> cand;
    auto consider = [&](std::vector<RATIONAL> v) {
        bool null = true;
        for (RATIONAL& x : v) {
            x = Rational_Mod_One(x);
            if (x.numerator != 0) null = false;
        }
        if (null) return;
        for (const auto& c : cand)
            if (Rational_Equal_Vector(Vec_View<const RATIONAL>(c.data(), n), Vec_View<const RATIONAL>(v.data(), n)))
                return;
        cand.push_back(std::move(v));
    };
    for (int i = 1; i <= grp.num_lat; ++i) {
        std::vector<RATIONAL> t(static_cast<std::size_t>(n));
        for (int k = 1; k <= n; ++k) t[static_cast<std::size_t>(k - 1)] = grp.lat_tr(k, i);
        consider(Rational_MatVec(prinv, Vec_View<const RATIONAL>(t.data(), n)));
    }
    for (int k = 1; k <= n; ++k) {
        std::vector<RATIONAL> v(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = prinv(i, k);
        consider(std::move(v));
    }

    // 8. Their closure under addition.
    int32_t nlat = 0;
    Rational_Matrix tnew;
    if (!cand.empty()) {
        std::vector<std::string> gens;
        for (const auto& v : cand) {
            std::string g;
            for (int j = 1; j <= n; ++j) {
                g += Letters[j - 1];
                g += "+" + std::string(Trim_Right(Rational_String(v[static_cast<std::size_t>(j - 1)]))) + ",";
            }
            gens.push_back(g + "1");
        }
        SPG_TYPE scratch;
        Set_Group_From_Generators(gens, scratch);
        if (Lib_Error.ierr != 0) {
            const std::string why = Lib_Error.msg;
            Clear_Error();
            Set_Error_Msg(1, std::string(Transform_Prefix) + "the centring translations do not close: " + why);
            return;
        }
        nlat = scratch.num_lat;
        if (nlat > 0) tnew = scratch.lat_tr;
    }

    // 9-12. The new operators: the representatives transformed, then their
    // copies by each new centring translation; a grey group gets the products
    // of all of them with time reversal last. The representatives are the
    // transformed operators, in their order, that are not a copy of an
    // earlier one by a new centring translation: for a group in the usual
    // order (reduced set, its products with the centre, centring copies) these
    // are its first numops x (1 or 2) operators; a group in another order
    // (type-4 groups of the generator builders list their anti-translated
    // operators last) keeps every operator too. For a grey group the
    // operators without time reversal are the candidates.
    const bool grey = grp.mag_type == 2;
    std::vector<SYMM_OPER_TYPE> reps;
    std::vector<std::string> rep_symbols;
    std::set<std::string> seen;
    for (int32_t k = 1; k <= grp.multip; ++k) {
        const SYMM_OPER_TYPE& w = grp.op[static_cast<std::size_t>(k - 1)];
        if (grey && w.time_inv != 1) continue;
        SYMM_OPER_TYPE o;
        o.mat = conjugate(pinv, w.mat, p);
        o.time_inv = w.time_inv;
        o.dt = w.dt;
        std::string symb = Get_Symb_From_Mat(o.mat, code, o.time_inv);
        if (seen.count(symb) != 0) continue;
        seen.insert(symb);
        for (int32_t j = 1; j <= nlat; ++j) {
            SYMM_OPER_TYPE c = o;
            for (int i = 1; i <= n; ++i) c.mat(i, d) = Rational_Mod_One(Rational_Add(c.mat(i, d), tnew(i, j)));
            seen.insert(Get_Symb_From_Mat(c.mat, code, c.time_inv));
        }
        reps.push_back(std::move(o));
        rep_symbols.push_back(std::move(symb));
    }
    const int32_t r = static_cast<int32_t>(reps.size());
    const int32_t base = r * (nlat + 1);
    const int32_t m = grey ? 2 * base : base;
    std::vector<SYMM_OPER_TYPE> ops(static_cast<std::size_t>(m));
    std::vector<std::string> symbols(static_cast<std::size_t>(m));
    std::vector<std::string> generators;
    for (int32_t k = 1; k <= r; ++k) {
        ops[static_cast<std::size_t>(k - 1)] = std::move(reps[static_cast<std::size_t>(k - 1)]);
        symbols[static_cast<std::size_t>(k - 1)] = std::move(rep_symbols[static_cast<std::size_t>(k - 1)]);
        if (k >= 2 && k <= grp.numops) generators.push_back(symbols[static_cast<std::size_t>(k - 1)]);
    }
    if (grp.centred != 1 && grp.numops < r) generators.push_back(symbols[static_cast<std::size_t>(grp.numops)]);
    for (int32_t j = 1; j <= nlat; ++j) {
        for (int32_t k = 1; k <= r; ++k) {
            SYMM_OPER_TYPE o = ops[static_cast<std::size_t>(k - 1)];
            for (int i = 1; i <= n; ++i) o.mat(i, d) = Rational_Mod_One(Rational_Add(o.mat(i, d), tnew(i, j)));
            const std::size_t at = static_cast<std::size_t>(j * r + k - 1);
            symbols[at] = Get_Symb_From_Mat(o.mat, code, o.time_inv);
            if (k == 1) generators.push_back(symbols[at]);
            ops[at] = std::move(o);
        }
    }
    if (grey) {
        for (int32_t k = 0; k < base; ++k) {
            SYMM_OPER_TYPE o = ops[static_cast<std::size_t>(k)];
            o.time_inv = -o.time_inv;
            symbols[static_cast<std::size_t>(base + k)] = Get_Symb_From_Mat(o.mat, code, o.time_inv);
            ops[static_cast<std::size_t>(base + k)] = std::move(o);
        }
    }
    if (Rational_Clear_Overflow()) {
        Clear_Error();
        Set_Error_Msg(1, std::string(Transform_Prefix) + "an exact product left the 64-bit range");
        return;
    }

    // 13-14. Install.
    Allocate_Operators(d, m, grp);
    grp.op = std::move(ops);
    grp.symb_op = std::move(symbols);
    grp.setting = std::string(Trim_Right(trn_symb));
    grp.mat2std = Get_Symb_From_Mat(pinv, "abc");
    grp.num_lat = nlat;
    grp.num_alat = grp.num_alat * (nlat + 1);
    grp.centred = 1;

    // 15. Centre of symmetry.
    for (int32_t k = 1; k <= m; ++k) {
        const SYMM_OPER_TYPE& o = grp.op[static_cast<std::size_t>(k - 1)];
        if (o.time_inv != 1 || !rotation_is(o, -1)) continue;
        std::vector<RATIONAL> c = half_translation(o.mat, o.mat.rows() - 1);
        if (all_zero(c)) {
            grp.centred = 2;
            for (RATIONAL& x : c) x = RATIONAL{0, 1};
            grp.centre = "Centrosymmetric with centre at origin";
        } else {
            grp.centred = 0;
            grp.centre = coordinate_text("Centrosymmetric with centre at: [ ", c, 123);
        }
        grp.centre_coord = std::move(c);
        break;
    }

    // 16. Anti-centre, among the representatives.
    grp.anticentred = 1;
    for (int32_t k = 1; k <= r; ++k) {
        const SYMM_OPER_TYPE& o = grp.op[static_cast<std::size_t>(k - 1)];
        if (o.time_inv != -1 || !rotation_is(o, -1)) continue;
        std::vector<RATIONAL> c = half_translation(o.mat, o.mat.rows() - 1);
        if (all_zero(c)) {
            grp.anticentred = 2;
            for (RATIONAL& x : c) x = RATIONAL{0, 1};
            grp.centre = "Non-centrosymmetric, Anti-centric with -1' @ origin";
        } else {
            grp.anticentred = 0;
            grp.centre = coordinate_text("Non-centrosymmetric, Anti-centric with -1' @ : [ ", c, 99);
        }
        grp.anticentre_coord = std::move(c);
        break;
    }

    // 17. Centring translations.
    if (nlat > 0) grp.lat_tr = tnew;

    // 18. Anti-translations.
    if (grey) {
        grp.num_alat = 0;
    } else if (grp.num_alat > 0) {
        std::vector<int32_t> at;
        for (int32_t k = 1; k <= m; ++k) {
            const SYMM_OPER_TYPE& o = grp.op[static_cast<std::size_t>(k - 1)];
            if (o.time_inv == -1 && rotation_is(o, 1)) at.push_back(k);
        }
        grp.num_alat = static_cast<int32_t>(at.size());
        grp.alat_tr = Rational_Matrix(n, grp.num_alat);
        for (int32_t j = 1; j <= grp.num_alat; ++j)
            for (int i = 1; i <= n; ++i) grp.alat_tr(i, j) = grp.op[static_cast<std::size_t>(at[static_cast<std::size_t>(j - 1)] - 1)].mat(i, d);
    }

    // 19. Generators.
    if (generators.empty()) {
        grp.generators_list = " ";
    } else {
        std::string g;
        for (std::size_t i = 0; i < generators.size(); ++i) {
            if (i > 0) g += ";";
            g += Trim_Right(generators[i]);
        }
        grp.generators_list = g;
    }

    // The lattice letter of a three-dimensional group follows its new cell.
    if (d == 4) {
        const std::string letter = Lattice_Letter_Of_Centrings(grp.num_lat, grp.lat_tr);
        if (!letter.empty()) grp.spg_lat = letter;
    }
}

void Transform_Operator_Symbols(std::string_view trn_symb, int32_t n, std::span<std::string> symbols,
                                std::optional<std::string_view> notation) {
    Clear_Error();
    if (n <= 0) return;
    if (static_cast<std::size_t>(n) > symbols.size()) {
        Set_Error_Msg(1, std::string(Symbols_Prefix) + "more symbols asked for than the list holds");
        return;
    }
    const int32_t d = Get_Dimension_From_Symb(symbols[0]);
    for (int32_t i = 1; i < n; ++i)
        if (Get_Dimension_From_Symb(symbols[static_cast<std::size_t>(i)]) != d) {
            Set_Error_Msg(1, std::string(Symbols_Prefix) + "the symbol " +
                                 std::string(Trim_Right(symbols[static_cast<std::size_t>(i)])) +
                                 " has another dimension than " + std::string(Trim_Right(symbols[0])));
            return;
        }
    if (d < 2 || d > 11) {
        Set_Error_Msg(1, std::string(Symbols_Prefix) + "no operator dimension in the symbol " +
                             std::string(Trim_Right(symbols[0])));
        return;
    }
    Rational_Matrix p(d, d);
    Get_Mat_From_Symb(trn_symb, p);
    if (Lib_Error.ierr != 0) return;
    if (Rational_Less_Int(Rational_Determinant(leading_block(p, d - 1)), 0)) {
        Set_Error_Msg(1, Negative_Det);
        return;
    }
    const Rational_Matrix pinv = Rational_Inverse_Matrix(p);
    if (Lib_Error.ierr != 0) return;
    const std::string code = notation_of(notation);

    Err_Type first;
    bool refused = false;
    for (int32_t i = 0; i < n; ++i) {
        std::string& s = symbols[static_cast<std::size_t>(i)];
        const SYMM_OPER_TYPE op = Get_Op_From_Symb(s);
        if (Lib_Error.ierr != 0 || op.mat.rows() != d) {
            if (!refused) {
                first = Lib_Error;
                if (first.ierr == 0) {
                    first.ierr = 1;
                    first.msg =
                        std::string(Symbols_Prefix) + "the symbol " + std::string(Trim_Right(s)) + " does not read";
                }
            }
            refused = true;
            Clear_Error();
            continue;
        }
        const Rational_Matrix w = conjugate(pinv, op.mat, p);
        s = Get_Symb_From_Mat(w, code, op.time_inv);
    }
    if (refused) Lib_Error = first;
}

}  // namespace vtlo
