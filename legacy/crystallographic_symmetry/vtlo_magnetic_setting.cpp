// A magnetic space group described in another setting: the operators
// conjugated by the change of basis and origin (in double precision, then
// held as the record holds them), the centring of the new cell completed,
// operators closed modulo it and the result checked to be a group as held,
// moment parts, anti-translations, centrosymmetry, operator texts and the
// transformation texts, within bounds that keep every text whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using Mat3 = vtlo::Col_Mat3<float>;

constexpr int32_t max_vectors = Legacy_Max_Centring - 1;  // besides the null translation
constexpr std::string_view multiplicity_message = " => Error! The total multiplicity has not been recovered";
constexpr std::string_view non_integral_message =
    " => Wrong setting! The rotations of the group are not integral in the new setting";

// The refusals of a setting name it last, so that the 150 characters of
// the message cut the setting, not the reason.
std::string Basis_Message(std::string_view setting) {
    return " => Wrong setting! A new basis vector is no lattice translation of the group: " +
           std::string(vtlo::Trim_Both(setting));
}

std::string Cell_Message(double points, std::string_view setting) {
    const std::string bound = std::to_string(Legacy_Max_Centring);
    const std::string why =
        std::isfinite(points) && points < 1.0e9
            ? std::to_string(static_cast<int64_t>(std::llround(points))) + " lattice points, more than the " + bound
            : "more lattice points than the " + bound;
    return " => Wrong setting! The new cell holds " + why + " a cell can hold: " + std::string(vtlo::Trim_Both(setting));
}

std::string Origin_Message(std::string_view setting) {
    return " => Wrong setting! An origin component beyond 256, whose fraction single precision cannot hold: " +
           std::string(vtlo::Trim_Both(setting));
}

std::string Coefficient_Message(std::string_view setting) {
    return " => Wrong setting! A coefficient of 16777216 or more in size, which single precision cannot hold: " +
           std::string(vtlo::Trim_Both(setting));
}

std::string Inverse_Message(std::string_view setting) {
    return " => Wrong setting! A coefficient of the inverse setting of 1000 or more in size, which its text cannot "
           "write: " +
           std::string(vtlo::Trim_Both(setting));
}

std::string Rotation_Message(std::string_view setting) {
    return " => Wrong setting! A new rotation has an entry of 10 or more in size, whose operator text cannot be read "
           "back: " +
           std::string(vtlo::Trim_Both(setting));
}

std::string Closure_Message(std::string_view why, std::string_view setting) {
    return " => Wrong setting! The new setting holds no group (" + std::string(why) + "): " +
           std::string(vtlo::Trim_Both(setting));
}

// The bound on the entries of the new rotations: the operator texts are read
// back with single-digit coefficients (Legacy_Read_Xsym refuses "12x"), and
// products of operators whose rotations have such entries keep translations
// held to the 1e-6 of single precision (less than 3e-5 off) within the
// setting changes' 0.0002. (Entries of 100 and more wrote asterisks, and
// beyond 2^24 single precision held no rotation.)
constexpr double Rotation_Bound = 10.0;
// The bound on the coefficients of the inverse setting: its text writes
// integers below 1000 in size (beyond, asterisks).
constexpr double Inverse_Bound = 1000.0;
// The length of the record's operator texts (symop_symbol, msymop_symbol).
constexpr std::size_t Operator_Text_Length = 40;

Mat3 Transposed(const Mat3& m) {
    Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

int32_t Nint(float x) { return std::fabs(x) < 2.0e9f ? static_cast<int32_t>(std::round(x)) : 0; }

float Abs_Diff_Sum(const Legacy_Tr& a, const Legacy_Tr& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// "<source> -> det: <det as F8.4>", the source cut so that both fit in 80.
std::string Transformation_Text(std::string_view source, float det) {
    std::string s(vtlo::Trim_Both(source));
    constexpr std::size_t room = 80 - 9 - 8;
    if (s.size() > room) s.resize(room);
    return s + " -> det: " + vtlo::Fmt("(f8.4)", det);
}

// Modulo 1 into [0, 1); a component that rounding left just below 1 is the
// lattice point 0, so that the images of one translation compare equal.
Legacy_Tr Reduce(const Legacy_Tr& v) { return Legacy_Lattice_Point_In_Cell(v); }

struct Work_Op {
    Mat3 rot;
    Legacy_Tr tr;
    int32_t theta;
    int32_t kind = 0;  // the index of its integral rotation and time reversal among those met
};

using Mat3d = vtlo::Col_Mat3<double>;

using Kind_Map = std::map<std::array<int32_t, 10>, int32_t>;

}  // namespace

void Setting_Change_MagGroup(std::string_view setting, const MAGNETIC_SPACE_GROUP_TYPE& group_in,
                             MAGNETIC_SPACE_GROUP_TYPE& new_group, std::optional<bool> inverse) {
    // The output is reset before the input is read: work on a copy when both
    // name one record.
    MAGNETIC_SPACE_GROUP_TYPE alias_copy;
    const MAGNETIC_SPACE_GROUP_TYPE* source = &group_in;
    if (&group_in == &new_group) {
        alias_copy = group_in;
        source = &alias_copy;
    }
    const MAGNETIC_SPACE_GROUP_TYPE& g = *source;
    Legacy_Reset_Magnetic_SpaceGroup(new_group);
    Legacy_Clear_Symmetry_Error();

    bool blank = true;
    for (char c : setting)
        if (c != ' ') blank = false;
    if (blank) {
        Legacy_Set_Symmetry_Error(" => The string containing the setting change is empty!");
        return;
    }

    Mat3 M{};
    Legacy_Tr o{};
    Legacy_Read_Setting(setting, M, o);
    if (Legacy_Text_Error) {
        // A setting the reader rejects ends the call with its message.
        Legacy_Set_Symmetry_Error(Legacy_Text_Error_Message.View());
        return;
    }
    // A coefficient single precision does not hold whole (20549737a reads
    // as 20549736a) changes the setting: refused before it is used (a cell
    // that is too large whatever the rounding of its coefficients, 1e30a,
    // for its size).
    bool unheld = false;
    for (float x : M.e) unheld = unheld || !(std::fabs(x) < 16777216.0f);
    // The determinant and the inverse in double precision, held in single
    // only once formed: in single precision a setting of determinant 1 whose
    // inverse has coefficients of 1000 or more ("a,b,-4333a+c") could come
    // out singular, of a negative determinant or of millions of lattice
    // points, refused for a reason it does not have.
    const Mat3 P = Transposed(M);
    const Legacy_Setting_Matrices exact = Legacy_Setting_Change_Matrices(P);
    if (unheld) {
        const int32_t lattice_points = g.lattice_trans.Allocated() ? std::min(g.num_lattice, g.lattice_trans.Cols()) : 1;
        const double volume = inverse && *inverse ? 1.0 / exact.det : exact.det;
        const double cell_points = std::fabs(volume) * static_cast<double>(std::max(lattice_points, 1));
        // how far the rounding of the coefficients can move the determinant
        // (its terms in size, times the 6e-8 of each of three factors)
        const auto a = [&](int i, int j) { return std::fabs(static_cast<double>(M(i, j))); };
        const double terms = a(1, 1) * (a(2, 2) * a(3, 3) + a(2, 3) * a(3, 2)) +
                             a(1, 2) * (a(2, 1) * a(3, 3) + a(2, 3) * a(3, 1)) +
                             a(1, 3) * (a(2, 1) * a(3, 2) + a(2, 2) * a(3, 1));
        const double det_low = std::fabs(exact.det) - 2.0e-7 * terms;
        const double low = inverse && *inverse ? 0.0 : det_low * static_cast<double>(std::max(lattice_points, 1));
        if (!exact.singular && !(low < static_cast<double>(Legacy_Max_Centring) + 0.5))
            Legacy_Set_Symmetry_Error(Cell_Message(cell_points, setting));
        else
            Legacy_Set_Symmetry_Error(Coefficient_Message(setting));
        return;
    }
    if (exact.det < 0.0) {
        Legacy_Set_Symmetry_Error(" => The transformation matrix should have a positive determinant!");
        return;
    }
    if (exact.singular) {
        Legacy_Set_Symmetry_Error(" => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!");
        return;
    }
    // A coefficient of the inverse setting that its text cannot write
    // ("***a"), before any bound that such an inverse would fail as well (an
    // origin of the inverse setting beyond 256).
    if (!Legacy_Coefficients_Below(exact.Q, Inverse_Bound)) {
        Legacy_Set_Symmetry_Error(Inverse_Message(setting));
        return;
    }
    const float det = static_cast<float>(exact.det);
    const Mat3 Q = Legacy_Mat3_Single(exact.Q);
    const Mat3 Minv = Transposed(Q);

    // The inverse setting: the old basis in the new one and the old origin
    // in new coordinates.
    Legacy_Tr q{};
    for (int i = 1; i <= 3; ++i) {
        double v = 0.0;
        for (int j = 1; j <= 3; ++j) v -= exact.Q(i, j) * static_cast<double>(o[static_cast<std::size_t>(j - 1)]);
        q[static_cast<std::size_t>(i - 1)] = static_cast<float>(v);
    }
    // An origin whose fraction single precision cannot hold (100000001/4
    // reads as 25000000, 1+19 as 1e19), given or in the inverse setting, is
    // refused: its operators did not close modulo the new lattice, and its
    // text read "****".
    if (!Legacy_Origin_Held(o) || !Legacy_Origin_Held(q)) {
        Legacy_Set_Symmetry_Error(Origin_Message(setting));
        return;
    }
    // The new cell holds the group's lattice only when its basis vectors (of
    // the transformation applied) are translations of that lattice; any
    // other cell ("a/2,331b,c", half the period along a) has unit
    // translations that are no symmetry, and its search of lattice points
    // took a minute before failing.
    const int32_t nlat_in = g.lattice_trans.Allocated() ? std::min(g.num_lattice, g.lattice_trans.Cols()) : 1;
    std::vector<Legacy_Tr> centrings;
    for (int32_t c = 2; c <= nlat_in; ++c)
        centrings.push_back(Legacy_Tr{g.lattice_trans(1, c), g.lattice_trans(2, c), g.lattice_trans(3, c)});
    if (!Legacy_Basis_Of_Lattice(inverse && *inverse ? Q : P, centrings)) {
        Legacy_Set_Symmetry_Error(Basis_Message(setting));
        return;
    }
    // Such a cell holds the determinant (of the transformation applied)
    // times the old cell's lattice points, each a centring vector of the new
    // cell, and the group as many times its operators: a cell of more than
    // 192 (8a,8b,8c of P 1, 4a,4b,4c of F m -3 m 1') cannot be held and is
    // refused before any is searched. Those held give at most 18432
    // operators (96 a lattice point, of a grey cubic group).
    const double det_applied = inverse && *inverse ? 1.0 / exact.det : exact.det;
    const double points = det_applied * static_cast<double>(nlat_in);
    if (!(points < static_cast<double>(Legacy_Max_Centring) + 0.5)) {
        Legacy_Set_Symmetry_Error(Cell_Message(points, setting));
        return;
    }
    std::string inverse_setting;
    {
        vtlo::Fixed_String vec(40);
        Legacy_Signed_Fraction_String(q, vec);
        std::string origin_text(vec.Trimmed());
        if (origin_text.size() >= 2) origin_text = origin_text.substr(1, origin_text.size() - 2);
        vtlo::Fixed_String matrix_text(80);
        Legacy_Get_Symb_From_Mat(Minv, matrix_text, Axis_Letters{'a', 'b', 'c'});
        inverse_setting = std::string(matrix_text.Trimmed()) + ";" + origin_text;
    }
    // A coefficient that the inverse setting's text cannot write ("***a").
    {
        const bool held = inverse_setting.find('*') == std::string::npos;
        if (!held) {
            Legacy_Set_Symmetry_Error(Inverse_Message(setting));
            return;
        }
    }
    // The change applied, in double precision: P and Q (exchanged for the
    // inverse) and the origin, that of the inverse setting for the inverse,
    // moved into the cell. Rotations, translations and lattice points are
    // formed from them in double precision and only then held in single:
    // the images of large coefficients (719.5555 times 44 of
    // -5a+b,-50a+b,-32380a+c) lost their fractions in single precision,
    // lattice points fell together and operators did not close.
    Mat3d Pd, Qd;
    std::array<double, 3> od{};
    {
        Pd = exact.P;
        Qd = exact.Q;
        for (std::size_t i = 0; i < 3; ++i) od[i] = o[i];
        if (inverse && *inverse) {
            std::array<double, 3> qd{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    qd[static_cast<std::size_t>(i - 1)] -= Qd(i, j) * od[static_cast<std::size_t>(j - 1)];
            od = qd;
            std::swap(Pd, Qd);
        }
        for (double& x : od) x -= std::floor(x);
    }
    // The image Q v of a translation, held in [0, 1) as the lattice points
    // and translations are (Reduce).
    auto image = [&](const std::array<double, 3>& v) {
        std::array<double, 3> w{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                w[static_cast<std::size_t>(i - 1)] += Qd(i, j) * v[static_cast<std::size_t>(j - 1)];
        Legacy_Tr t{};
        for (std::size_t i = 0; i < 3; ++i) t[i] = static_cast<float>(w[i] - std::floor(w[i]));
        return Reduce(t);
    };
    auto unit = [](int e) {
        std::array<double, 3> v{};
        v[static_cast<std::size_t>(e - 1)] = 1.0;
        return v;
    };
    // The rotations in the new setting, Q R P (integral where the change
    // keeps the lattice), each of the input operators: an entry of 10 or
    // more in size is refused (Rotation_Bound) before the cell is searched.
    const int32_t n_in = std::min({g.multiplicity, g.sym_op.Size(), g.msym_op.Size()});
    std::vector<Mat3> new_rot(static_cast<std::size_t>(std::max(n_in, 0)));
    {
        const double tol = static_cast<double>(Legacy_Get_Tolerance());
        for (int32_t k = 2; k <= n_in; ++k) {
            Mat3d R;
            for (std::size_t e = 0; e < 9; ++e) R.e[e] = static_cast<double>(g.sym_op(k).rot.e[e]);
            const Mat3d r = Legacy_Mat3_Product(Qd, Legacy_Mat3_Product(R, Pd));
            bool small = true, whole = true;
            for (double x : r.e) {
                small = small && std::fabs(x) < Rotation_Bound - 0.5;
                whole = whole && std::fabs(x - std::nearbyint(x)) <= tol;
            }
            if (!small) {
                Legacy_Set_Symmetry_Error(Rotation_Message(setting));
                return;
            }
            if (!whole) {
                // The new cell is no cell of the group's lattice (a doubling
                // of c in a cubic group): its operators have no integral form.
                Legacy_Set_Symmetry_Error(non_integral_message);
                return;
            }
            for (std::size_t e = 0; e < 9; ++e)
                new_rot[static_cast<std::size_t>(k - 1)].e[e] = static_cast<float>(std::nearbyint(r.e[e]));
        }
    }
    const float inv_det = det != 0.0f ? 1.0f / det : 0.0f;
    float D = det;
    if (!inverse) {
        new_group.trn_to_standard = Transformation_Text(inverse_setting, inv_det);
    } else if (!*inverse) {
        new_group.trn_to_standard = Transformation_Text(inverse_setting, inv_det);
        new_group.trn_from_standard = Transformation_Text(setting, det);
    } else {
        new_group.trn_from_standard = Transformation_Text(inverse_setting, inv_det);
        new_group.trn_to_standard = Transformation_Text(setting, det);
        D = inv_det;
    }

    // Centring candidates of the new cell.
    vtlo::Col_Matrix<float> list(3, max_vectors);
    int32_t count = 0;
    bool overflow = false;
    auto append = [&](const Legacy_Tr& w) {
        if (count >= max_vectors) {
            overflow = true;
            return;
        }
        ++count;
        for (int i = 1; i <= 3; ++i) list(i, count) = w[static_cast<std::size_t>(i - 1)];
    };
    auto column = [&](int32_t c) { return Legacy_Tr{list(1, c), list(2, c), list(3, c)}; };
    for (const Legacy_Tr& v : centrings) {
        const Legacy_Tr w = image({v[0], v[1], v[2]});
        if (w[0] + w[1] + w[2] >= 0.0002f) append(w);
    }
    Mat3 columns{};  // the images of the old unit translations
    for (int e = 1; e <= 3; ++e) {
        const Legacy_Tr w = image(unit(e));
        for (int i = 1; i <= 3; ++i) columns(i, e) = w[static_cast<std::size_t>(i - 1)];
        if (w[0] + w[1] + w[2] >= 0.0002f) append(w);
    }
    // A cell of more than 192 lattice points cannot be held: the same end
    // as a completion beyond the list.
    if (!(D <= static_cast<float>(Legacy_Max_Centring))) overflow = true;
    if (D > 1.0f && !overflow) {
        const int32_t s = Nint(D);
        const int64_t target = static_cast<int64_t>(count) + s - 1;
        // The new lattice points of the old integral translations are the
        // sums i Q e1 + j Q e2 + k Q e3 modulo 1 (the origin among them).
        // Each column repeats with its order, so the search runs over i, j
        // and k below the orders of the columns, and it ends once every
        // point of the group the columns generate is in the list, as none
        // after is new. The points come in the order the whole search of s^3
        // candidates gives them, without its time (up to 192^3 candidates of
        // up to 192 comparisons each), and without the rounding of its large
        // multiples, which could add points of no lattice (144 for the 96 of
        // a+b,-a+b,48c).
        const Legacy_Cell_Points cell = Legacy_New_Cell_Points(columns, s, Legacy_Max_Centring);
        if (cell.overflow) overflow = true;
        const int32_t ni = cell.orders[0], nj = cell.orders[1], nk = cell.orders[2];
        // the points of that group in the list (the null one aside)
        std::vector<char> listed(cell.points.size(), 0);
        std::size_t found = 1;
        auto mark = [&](const Legacy_Tr& w) {
            const int at = cell.Find(w);
            if (at > 0 && !listed[static_cast<std::size_t>(at)]) {
                listed[static_cast<std::size_t>(at)] = 1;
                ++found;
            }
        };
        for (int32_t c = 1; c <= count; ++c) mark(column(c));
        auto searching = [&] { return count < target && !overflow && found < cell.points.size(); };
        for (int32_t i = 0; i < ni && searching(); ++i)
            for (int32_t j = 0; j < nj && searching(); ++j)
                for (int32_t k = 0; k < nk && searching(); ++k) {
                    if (i == 0 && j == 0 && k == 0) continue;
                    const Legacy_Tr w =
                        image({static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)});
                    if (w[0] + w[1] + w[2] < 0.0002f) continue;
                    bool known = false;
                    for (int32_t c = 1; c <= count && !known; ++c) known = Abs_Diff_Sum(column(c), w) < 0.0002f;
                    if (!known) {
                        append(w);
                        mark(w);
                    }
                }
    }
    if (overflow) {
        Legacy_Set_Symmetry_Error(multiplicity_message);
        return;
    }

    // The lattice of the new cell.
    vtlo::Fixed_String letter(1);
    {
        vtlo::Mat_View<float> view = vtlo::Col_View(list.data(), 3, max_vectors);
        Legacy_Complete_Centring(count, view, letter, static_cast<int32_t>(std::llround(points)) - 1);
        if (legacy_symm_error) {
            Legacy_Set_Symmetry_Error(multiplicity_message);
            return;
        }
        Legacy_Set_Lattice(letter.View(), count, vtlo::Col_View<const float>(list.data(), 3, max_vectors));
    }
    new_group.lattice_type = letter.View();
    new_group.lattice_symbol = letter.View();
    new_group.num_lattice = count + 1;
    new_group.lattice_trans.Allocate(3, count + 1);
    for (int32_t c = 1; c <= count; ++c)
        for (int i = 1; i <= 3; ++i) new_group.lattice_trans(i, c + 1) = list(i, c);

    new_group.magnetic_point_group = g.magnetic_point_group.View();
    const int32_t m = Nint(std::fabs(D * static_cast<float>(g.multiplicity)));
    new_group.multiplicity = m;

    // Operators closed modulo the new lattice.
    if (m < 1) {
        Legacy_Set_Symmetry_Error(multiplicity_message);
        return;
    }
    std::vector<Work_Op> ops;
    // The retained operators by their integral rotation, time reversal and
    // the cell of a grid that their translation falls in: a candidate is
    // compared only with those of the cells its translation's tolerance box
    // meets, which hold every operator it can equal. A cell of 192 lattice
    // points holds up to 18432 operators, and the second pass meets as many
    // candidates for each lattice point.
    const float tol = Legacy_Get_Tolerance();
    Legacy_Translation_Grid cells(tol);
    Kind_Map kinds;
    auto kind_of = [&](const Work_Op& w) {
        std::array<int32_t, 10> k{};
        for (std::size_t e = 0; e < 9; ++e) k[e] = Nint(w.rot.e[e]);
        k[9] = w.theta;
        return kinds.emplace(k, static_cast<int32_t>(kinds.size())).first->second;
    };
    auto keep = [&](const Work_Op& w) {
        cells.Add(w.kind, w.tr, ops.size());
        ops.push_back(w);
    };
    bool too_many = false;
    auto retain = [&](const Work_Op& cand) {
        const bool held = cells.Any(cand.kind, cand.tr, [&](std::size_t k) {
            const Work_Op& op = ops[k];
            return Legacy_Equal_Matrix_R(op.rot, cand.rot, 3) && Legacy_Equal_Vector_R(op.tr, cand.tr, 3);
        });
        if (held) return;
        if (static_cast<int64_t>(ops.size()) >= m) {
            too_many = true;
            return;
        }
        keep(cand);
    };
    // The time reversal of an operator: the sign of its phase.
    auto theta_of = [&](int32_t k) { return g.msym_op(k).phas < 0.0f ? -1 : 1; };
    if (n_in >= 1) {
        Work_Op first{};
        for (std::size_t k = 0; k < 9; ++k) first.rot.e[k] = static_cast<float>(g.sym_op(1).rot.e[k]);
        first.tr = g.sym_op(1).tr;
        first.theta = theta_of(1);
        first.kind = kind_of(first);
        keep(first);
    }
    for (int32_t k = 2; k <= n_in && !too_many; ++k) {
        const SYM_OPER_TYPE& op = g.sym_op(k);
        Work_Op cand{};
        cand.rot = new_rot[static_cast<std::size_t>(k - 1)];
        // t - (I - R) o
        std::array<double, 3> u{};
        for (int i = 1; i <= 3; ++i) {
            double Ro = 0.0;
            for (int j = 1; j <= 3; ++j) Ro += op.rot(i, j) * od[static_cast<std::size_t>(j - 1)];
            u[static_cast<std::size_t>(i - 1)] = op.tr[static_cast<std::size_t>(i - 1)] - (od[static_cast<std::size_t>(i - 1)] - Ro);
        }
        cand.tr = image(u);
        cand.theta = theta_of(k);
        cand.kind = kind_of(cand);
        retain(cand);
    }
    // Every listed vector, not only those beyond the images of the old
    // centring: the cleaned list need not keep those first, and a candidate
    // already held is not retained twice.
    const std::size_t n_first = ops.size();
    for (int32_t c = 1; c <= count && !too_many; ++c) {
        const Legacy_Tr v = column(c);
        for (std::size_t k = 0; k < n_first && !too_many; ++k) {
            Work_Op cand = ops[k];
            Legacy_Tr t{};
            for (int i = 0; i < 3; ++i)
                t[static_cast<std::size_t>(i)] = ops[k].tr[static_cast<std::size_t>(i)] + v[static_cast<std::size_t>(i)];
            cand.tr = Reduce(t);
            retain(cand);
        }
    }
    if (too_many || static_cast<int64_t>(ops.size()) != m) {
        Legacy_Set_Symmetry_Error(multiplicity_message);
        return;
    }
    // The result as it is held: refused, and the record left fresh, unless
    // it is a group modulo the new lattice.
    {
        std::vector<Legacy_Tr> lattice{Legacy_Tr{}};
        for (int32_t c = 1; c <= count; ++c) lattice.push_back(column(c));
        std::vector<Legacy_Closure_Op> held(ops.size());
        for (std::size_t k = 0; k < ops.size(); ++k) {
            for (std::size_t e = 0; e < 9; ++e) held[k].rot.e[e] = static_cast<double>(Nint(ops[k].rot.e[e]));
            held[k].tr = ops[k].tr;
            held[k].kind = ops[k].kind;
        }
        // The kind of a product: its integral rotation and time reversal.
        auto product_kind = [&](std::size_t a, std::size_t b) {
            std::array<int32_t, 10> key{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    int64_t e = 0;
                    for (int q = 1; q <= 3; ++q)
                        e += static_cast<int64_t>(Nint(ops[a].rot(i, q))) * Nint(ops[b].rot(q, j));
                    if (std::llabs(e) >= 1000000) return int32_t{-1};
                    key[static_cast<std::size_t>((j - 1) * 3 + (i - 1))] = static_cast<int32_t>(e);
                }
            key[9] = ops[a].theta * ops[b].theta;
            const auto kind = kinds.find(key);
            return kind == kinds.end() ? int32_t{-1} : kind->second;
        };
        const std::string why = Legacy_Closure_Fault(held, lattice, std::llround(points), product_kind);
        if (!why.empty()) {
            Legacy_Reset_Magnetic_SpaceGroup(new_group);
            Legacy_Set_Symmetry_Error(Closure_Message(why, setting));
            return;
        }
    }

    // Output operators, moment parts and their texts. The texts are written
    // first: a text that its 40 characters cannot hold whole (a cut one read
    // as another operator: -2x-2y+z+4 for -2x-2y+z+4/5) refuses the setting,
    // the record left fresh.
    std::vector<SYM_OPER_TYPE> out_ops(static_cast<std::size_t>(m));
    std::vector<MSYM_OPER_TYPE> out_mops(static_cast<std::size_t>(m));
    std::vector<std::string> positions(static_cast<std::size_t>(m)), moments(static_cast<std::size_t>(m));
    for (int32_t i = 1; i <= m; ++i) {
        const Work_Op& w = ops[static_cast<std::size_t>(i - 1)];
        SYM_OPER_TYPE& so = out_ops[static_cast<std::size_t>(i - 1)];
        for (std::size_t e = 0; e < 9; ++e) so.rot.e[e] = Nint(w.rot.e[e]);
        so.tr = w.tr;
        // The moment part takes the sign of the determinant of the rotation
        // as well: of the integral Q R P, whose determinant is the input R's.
        const int32_t e = (Legacy_Triple_Product_I(so.rot) < 0 ? -1 : 1) * w.theta;
        MSYM_OPER_TYPE& mo = out_mops[static_cast<std::size_t>(i - 1)];
        for (std::size_t k = 0; k < 9; ++k) mo.rot.e[k] = e * so.rot.e[k];
        mo.phas = static_cast<float>(w.theta);
        // The position part, and the moment part in mx, my, mz or in u, v,
        // w as the group's notation says.
        vtlo::Fixed_String text(132);
        Legacy_Magnetic_Op_String(so.rot, mo.rot, so.tr, text);
        const std::string s(text.Trimmed());
        const std::size_t p = s.find(';');
        std::string position = p == std::string::npos ? std::string() : s.substr(1, p - 1);
        std::string moment = p == std::string::npos ? std::string() : s.substr(p + 1, s.size() - p - 2);
        if (g.mxmymz_notation) {
            std::string longer;
            for (char c : moment) {
                if (c == 'u') longer += "mx";
                else if (c == 'v') longer += "my";
                else if (c == 'w') longer += "mz";
                else longer += c;
            }
            moment = longer;
        }
        for (const std::string* t : {&position, &moment}) {
            if (!Legacy_Operator_Text_Fits(*t, Operator_Text_Length)) {
                Legacy_Reset_Magnetic_SpaceGroup(new_group);
                Legacy_Set_Symmetry_Error(Legacy_Operator_Text_Message(*t, Operator_Text_Length));
                return;
            }
        }
        positions[static_cast<std::size_t>(i - 1)] = std::move(position);
        moments[static_cast<std::size_t>(i - 1)] = std::move(moment);
    }
    new_group.sym_op.Allocate(m);
    new_group.msym_op.Allocate(m);
    new_group.symop_symbol.Allocate(m);
    new_group.msymop_symbol.Allocate(m);
    std::vector<Legacy_Tr> anti;
    for (int32_t i = 1; i <= m; ++i) {
        const Work_Op& w = ops[static_cast<std::size_t>(i - 1)];
        const SYM_OPER_TYPE& so = new_group.sym_op(i) = out_ops[static_cast<std::size_t>(i - 1)];
        new_group.msym_op(i) = out_mops[static_cast<std::size_t>(i - 1)];
        new_group.symop_symbol(i) = positions[static_cast<std::size_t>(i - 1)];
        new_group.msymop_symbol(i) = moments[static_cast<std::size_t>(i - 1)];
        bool identity = true;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (so.rot(r, c) != (r == c ? 1 : 0)) identity = false;
        if (identity && w.theta == -1) {
            if (static_cast<int32_t>(anti.size()) >= Legacy_Max_Centring) {
                Legacy_Reset_Magnetic_SpaceGroup(new_group);
                Legacy_Set_Symmetry_Error(multiplicity_message);
                return;
            }
            anti.push_back(w.tr);
        }
    }
    new_group.num_anti_lattice = static_cast<int32_t>(anti.size());
    new_group.anti_lattice_trans.Allocate(3, new_group.num_anti_lattice);
    for (std::size_t c = 0; c < anti.size(); ++c)
        for (int i = 1; i <= 3; ++i)
            new_group.anti_lattice_trans(i, static_cast<int32_t>(c) + 1) = anti[c][static_cast<std::size_t>(i - 1)];

    new_group.shubnikov_number = g.shubnikov_number;
    new_group.bns_number = g.bns_number.View();
    new_group.og_number = g.og_number.View();
    new_group.bns_symbol = g.bns_symbol.View();
    new_group.og_symbol = g.og_symbol.View();
    new_group.magnetic_type = g.magnetic_type;
    new_group.parent_number = g.parent_number;
    new_group.parent_symbol = g.parent_symbol.View();
    new_group.mxmymz_notation = g.mxmymz_notation;
    new_group.crystal_system = g.crystal_system.View();
    new_group.num_ops = g.num_ops;
    new_group.standard_setting = false;

    // Centrosymmetry.
    int32_t code = 1;
    int32_t remembered = 0;
    for (int32_t i = 1; i <= m; ++i) {
        const SYM_OPER_TYPE& so = new_group.sym_op(i);
        bool minus_identity = true;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (so.rot(r, c) != (r == c ? -1 : 0)) minus_identity = false;
        if (!minus_identity || new_group.msym_op(i).phas <= 0.0f) continue;
        remembered = i;
        if (std::fabs(so.tr[0]) + std::fabs(so.tr[1]) + std::fabs(so.tr[2]) < 0.001f) {
            code = 2;
            break;
        }
        code = 0;
    }
    new_group.centred = code;
    if (code == 1) {
        new_group.centre_text = "Non-Centrosymmetric";
    } else if (code == 0) {
        new_group.centre_text = "Centrosymmetric, -1 not @the origin ";
        const Legacy_Tr& t = new_group.sym_op(remembered).tr;
        new_group.centre_coord = {0.5f * t[0], 0.5f * t[1], 0.5f * t[2]};
    } else {
        new_group.centre_text = "Centrosymmetric, -1@the origin ";
    }
}

}  // namespace vtlo_legacy
