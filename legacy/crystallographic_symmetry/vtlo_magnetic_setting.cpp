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

// The length of the record's operator texts (symop_symbol, msymop_symbol).
constexpr std::size_t Operator_Text_Length = 40;

Mat3 Transposed(const Mat3& m) {
    Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

int32_t Nint(float x) { return std::fabs(x) < 2.0e9f ? static_cast<int32_t>(std::round(x)) : 0; }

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
        // A setting the reader refuses (a number not read whole, a
        // coefficient single precision cannot hold) ends the call with its
        // message.
        Legacy_Set_Symmetry_Error(Legacy_Text_Error_Message.View());
        return;
    }
    // The checks and refusals both setting changes make: the change formed
    // in double precision, its bounds, its origin, its basis and its cell.
    const int32_t nlat_in = g.lattice_trans.Allocated() ? std::min(g.num_lattice, g.lattice_trans.Cols()) : 1;
    std::vector<Legacy_Tr> centrings;
    for (int32_t c = 2; c <= nlat_in; ++c)
        centrings.push_back(Legacy_Tr{g.lattice_trans(1, c), g.lattice_trans(2, c), g.lattice_trans(3, c)});
    Legacy_Setting_Rules rules;
    rules.inverse = inverse && *inverse;
    rules.positive_only = true;
    rules.inverse_origin = true;
    rules.negative_message = " => The transformation matrix should have a positive determinant!";
    rules.singular_message = " => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!";
    const Legacy_Setting_Change change = Legacy_Check_Setting_Change(Transposed(M), o, centrings, nlat_in, setting, rules);
    if (!change.refusal.empty()) {
        Legacy_Set_Symmetry_Error(change.refusal);
        return;
    }
    const Legacy_Setting_Matrices& exact = change.exact;
    const float det = static_cast<float>(exact.det);
    const Mat3 Q = Legacy_Mat3_Single(exact.Q);
    const Mat3 Minv = Transposed(Q);
    const double points = change.points;
    // The inverse setting: the old basis in the new one and the old origin
    // in new coordinates.
    std::string inverse_setting;
    {
        vtlo::Fixed_String vec(40);
        Legacy_Signed_Fraction_String(change.inverse_origin, vec);
        std::string origin_text(vec.Trimmed());
        if (origin_text.size() >= 2) origin_text = origin_text.substr(1, origin_text.size() - 2);
        vtlo::Fixed_String matrix_text(80);
        Legacy_Get_Symb_From_Mat(Minv, matrix_text, Axis_Letters{'a', 'b', 'c'});
        inverse_setting = std::string(matrix_text.Trimmed()) + ";" + origin_text;
    }
    // A coefficient that the inverse setting's text cannot write ("***a").
    if (inverse_setting.find('*') != std::string::npos) {
        Legacy_Set_Symmetry_Error(Legacy_Inverse_Refusal(setting));
        return;
    }
    // The change applied, in double precision: P and Q (exchanged for the
    // inverse) and the origin, that of the inverse setting for the inverse,
    // moved into the cell. Rotations, translations and lattice points are
    // formed from them in double precision and only then held in single:
    // the images of large coefficients (719.5555 times 44 of
    // -5a+b,-50a+b,-32380a+c) lost their fractions in single precision,
    // lattice points fell together and operators did not close.
    const Mat3d& Pd = change.P;
    const Mat3d& Qd = change.Q;
    const std::array<double, 3>& od = change.origin;
    // The image Q v of a translation, held in [0, 1) as the lattice points
    // and translations are.
    auto image = [&](const std::array<double, 3>& v) { return Legacy_New_Cell_Image(Qd, v); };
    // The rotations in the new setting, Q R P (integral where the change
    // keeps the lattice), each of the input operators: an entry of 10 or
    // more in size is refused (Legacy_Rotation_Bound) before the cell is
    // searched.
    const int32_t n_in = std::min({g.multiplicity, g.sym_op.Size(), g.msym_op.Size()});
    std::vector<Mat3> new_rot(static_cast<std::size_t>(std::max(n_in, 0)));
    {
        const double tol = static_cast<double>(Legacy_Get_Tolerance());
        for (int32_t k = 2; k <= n_in; ++k) {
            Mat3d R;
            for (std::size_t e = 0; e < 9; ++e) R.e[e] = static_cast<double>(g.sym_op(k).rot.e[e]);
            const Mat3d r = Legacy_Mat3_Product(Qd, Legacy_Mat3_Product(R, Pd));
            if (!Legacy_Rotation_Held(r)) {
                Legacy_Set_Symmetry_Error(Legacy_Rotation_Refusal(setting));
                return;
            }
            bool whole = true;
            for (double x : r.e) whole = whole && std::fabs(x - std::nearbyint(x)) <= tol;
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

    // Centring candidates of the new cell, searched as both setting changes
    // search them.
    Legacy_New_Cell cell = Legacy_New_Cell_Vectors(Qd, centrings, static_cast<double>(D));
    vtlo::Col_Matrix<float>& list = cell.list;
    int32_t& count = cell.count;
    auto column = [&](int32_t c) { return cell.Column(c); };
    if (cell.overflow) {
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
            Legacy_Set_Symmetry_Error(Legacy_Closure_Refusal(why, setting));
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
