// A space group re-expressed in another basis and origin: the centring of
// the new cell completed, the reduced operators conjugated (rotations kept
// as reals; the change formed in double precision, then held as the record
// holds it), the inversion placed, the whole operator list rebuilt and
// checked to be a group as held, with its texts, and the setting, lattice,
// centrosymmetry and generalized Hall texts, within bounds that keep every
// text whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using Mat3 = vtlo::Col_Mat3<float>;
using Mat3d = vtlo::Col_Mat3<double>;

// The length of an operator text (symb_op).
constexpr std::size_t Operator_Text_Length = 50;

// Q (t + R o - o), reduced, in double precision.
Legacy_Tr New_Translation(const Mat3d& Q, const Legacy_Rot& R, const Legacy_Tr& t, const std::array<double, 3>& o) {
    std::array<double, 3> u{};
    for (int i = 1; i <= 3; ++i) {
        double Ro = 0.0;
        for (int j = 1; j <= 3; ++j) Ro += static_cast<double>(R(i, j)) * o[static_cast<std::size_t>(j - 1)];
        u[static_cast<std::size_t>(i - 1)] = static_cast<double>(t[static_cast<std::size_t>(i - 1)]) + Ro -
                                             o[static_cast<std::size_t>(i - 1)];
    }
    return Legacy_Translation_In_Cell(Legacy_New_Cell_Image(Q, u));
}

// Q R P in double precision, an entry within rounding of an integer taken
// as that integer (a zero left 1e-17 was written "0y" into its text).
Mat3d Conjugate(const Mat3d& Q, const Legacy_Rot& R, const Mat3d& P) {
    Mat3d r;
    for (std::size_t e = 0; e < 9; ++e) r.e[e] = static_cast<double>(R.e[e]);
    Mat3d c = Legacy_Mat3_Product(Q, Legacy_Mat3_Product(r, P));
    for (double& x : c.e)
        if (std::fabs(x - std::nearbyint(x)) < 1.0e-9) x = std::nearbyint(x);
    return c;
}

}  // namespace

void Setting_Change_NonConv(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, const SPACE_GROUP_TYPE& spg,
                            NS_SPACE_GROUP_TYPE& new_spg, std::optional<std::string_view> mat_kind) {
    Legacy_Reset_NS_SpaceGroup(new_spg);
    Legacy_Clear_Symmetry_Error();
    const int32_t centric_extra = spg.centred != 1 ? 1 : 0;
    if (spg.numops < 1 || spg.symop.Size() < spg.numops + centric_extra) {
        Legacy_Set_Symmetry_Error(" The space group is not set");
        return;
    }

    vtlo::Fixed_String setting(180);
    Legacy_Setting_String(mat, origin, setting, mat_kind);
    const std::string packed(Legacy_Pack_String(spg.spg_symb.Trimmed()));
    const std::string packed_symbol(vtlo::Trim_Right(packed));

    bool columns = false;
    if (mat_kind) {
        const std::string_view k = mat_kind->substr(0, 2);
        columns = k == "it" || k == "IT";
    }
    Mat3 P;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) P(i, j) = columns ? mat(i, j) : mat(j, i);

    Mat3 identity;
    identity(1, 1) = identity(2, 2) = identity(3, 3) = 1.0f;
    const bool is_identity = Legacy_Equal_Matrix_R(P, identity, 3);

    // The checks and refusals both setting changes make: the change formed
    // in double precision, its bounds, its origin, its basis and its cell.
    // A refusal names the setting as read, whole (the record's setting text
    // writes integers of three digits: "b'=****a+b" for -4333a+b).
    vtlo::Col_Mat3<float> rows;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) rows(i, j) = P(j, i);
    const std::string named = Legacy_Setting_Text(rows, origin);
    const int32_t nlat_in = spg.lat_tr.Allocated() ? std::min(spg.num_lat, spg.lat_tr.Cols()) : 1;
    std::vector<Legacy_Tr> centrings;
    for (int32_t c = 2; c <= nlat_in; ++c) centrings.push_back(Legacy_Tr{spg.lat_tr(1, c), spg.lat_tr(2, c), spg.lat_tr(3, c)});
    Legacy_Setting_Rules rules;
    rules.singular_message = "Inversion Matrix Failed on: Setting_Change_NonConv";
    const Legacy_Setting_Change change = Legacy_Check_Setting_Change(P, origin, centrings, nlat_in, named, rules);
    if (!change.refusal.empty()) {
        Legacy_Set_Symmetry_Error(change.refusal);
        return;
    }
    // The record's setting text with its determinant (F6.2).
    {
        const std::size_t last = setting.Trimmed_Length();
        const std::string det_label = " det:";
        for (std::size_t k = 0; k < det_label.size(); ++k)
            if (last + 1 + k <= setting.Length()) setting(last + 1 + k) = det_label[k];
        const std::string d = vtlo::Fmt("(f6.2)", static_cast<float>(change.exact.det));
        const std::size_t at = setting.Trimmed_Length() + 2;
        for (std::size_t k = 0; k < d.size(); ++k)
            if (at + k <= setting.Length()) setting(at + k) = d[k];
    }
    const Mat3d& Pd = change.P;
    const Mat3d& Qd = change.Q;
    // The origin moved into the cell as this change holds it, in single
    // precision.
    const Legacy_Tr o_cell = Legacy_Origin_In_Cell(origin);
    const std::array<double, 3> o{o_cell[0], o_cell[1], o_cell[2]};
    const double points = change.points;
    constexpr std::string_view too_many = " Too many centring vectors in Setting_Change_NonConv";
    // The new rotations, Q R P of the reduced operators and of the
    // inversion: an entry of 10 or more in size is refused, as its text
    // ("10x", "****x") does not read back.
    const int32_t n_in = spg.numops + (spg.centred != 1 ? 1 : 0);
    std::vector<Mat3d> new_rot(static_cast<std::size_t>(n_in + 1));
    for (int32_t j = 1; j <= n_in; ++j) {
        new_rot[static_cast<std::size_t>(j)] = Conjugate(Qd, spg.symop(j).rot, Pd);
        if (!Legacy_Rotation_Held(new_rot[static_cast<std::size_t>(j)])) {
            Legacy_Set_Symmetry_Error(Legacy_Rotation_Refusal(named));
            return;
        }
    }

    // Centring candidates of the new cell, searched as both setting changes
    // search them.
    Legacy_New_Cell cell = Legacy_New_Cell_Vectors(Qd, centrings, std::fabs(change.exact.det));
    constexpr int32_t capacity = Legacy_Max_Centring - 1;
    vtlo::Col_Matrix<float>& list = cell.list;
    int32_t& count = cell.count;
    bool overflow = cell.overflow;
    vtlo::Fixed_String letter(1);
    if (!overflow) {
        Legacy_Complete_Centring(count, vtlo::Col_View(list.data(), 3, capacity), letter,
                                 static_cast<int32_t>(std::llround(points)) - 1);
        overflow = legacy_symm_error;
    }
    if (overflow) {
        Legacy_Reset_NS_SpaceGroup(new_spg);
        Legacy_Set_Symmetry_Error(too_many);
        return;
    }
    Legacy_Set_Lattice(letter.View(), count, vtlo::Col_View<const float>(list.data(), 3, capacity));
    new_spg.spg_lat = letter.View();
    new_spg.lattice_symbol = std::string(1, spg.lattice_symbol(1)) + letter(1);

    // The reduced set, one operator per rotation.
    std::vector<NS_SYM_OPER_TYPE> kept;
    kept.push_back(NS_SYM_OPER_TYPE{Legacy_Mat3_Real(spg.symop(1).rot), spg.symop(1).tr});
    for (int32_t j = 2; j <= spg.numops; ++j) {
        const SYM_OPER_TYPE& op = spg.symop(j);
        const Mat3 R = Legacy_Mat3_Single(new_rot[static_cast<std::size_t>(j)]);
        bool repeated = false;
        for (const NS_SYM_OPER_TYPE& k : kept) repeated = repeated || Legacy_Equal_Matrix_R(k.rot, R, 3);
        if (repeated) continue;
        kept.push_back(NS_SYM_OPER_TYPE{R, New_Translation(Qd, op.rot, op.tr, o)});
    }
    const int32_t n = static_cast<int32_t>(kept.size());

    new_spg.centred = spg.centred;
    new_spg.centre_coord = spg.centre_coord;
    if (spg.centred != 1) {
        const SYM_OPER_TYPE& inv = spg.symop(spg.numops + 1);
        const Legacy_Tr t = New_Translation(Qd, inv.rot, inv.tr, o);
        if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) > 0.0006f) {
            new_spg.centred = 0;
            new_spg.centre_coord = {t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f};
        } else {
            new_spg.centred = 2;
            new_spg.centre_coord = {0.0f, 0.0f, 0.0f};
        }
    }
    const int32_t w = new_spg.centred == 1 ? 1 : 2;
    const int32_t L = legacy_num_lat;
    new_spg.multip = L * n * w;
    new_spg.numops = n;
    new_spg.symop.Allocate(new_spg.multip);
    new_spg.symb_op.Allocate(new_spg.multip);
    for (int32_t k = 1; k <= n; ++k) new_spg.symop(k) = kept[static_cast<std::size_t>(k - 1)];
    new_spg.lat_tr.Allocate(3, L);
    for (int32_t c = 1; c <= L; ++c)
        for (int i = 1; i <= 3; ++i) new_spg.lat_tr(i, c) = legacy_lat_tr(i, c);
    new_spg.num_lat = L;

    new_spg.crystalsys = spg.crystalsys.View();
    new_spg.setting = setting.View().substr(0, 90);
    new_spg.bravais = legacy_lat_texts()(static_cast<std::size_t>(legacy_lat_index >= 1 && legacy_lat_index <= 8
                                                                     ? legacy_lat_index
                                                                     : 8))
                          .View();
    if (new_spg.centred != 0 && new_spg.centred != 2) {
        new_spg.centre = "Acentric";
    } else {
        vtlo::Fixed_String v(40);
        Legacy_Signed_Fraction_String(new_spg.centre_coord, v);
        new_spg.centre = "Centric, -1 at " + std::string(v.Trimmed());
    }
    new_spg.num_gen = spg.num_gen;
    new_spg.pg = spg.pg.View();
    new_spg.laue = spg.laue.View();
    new_spg.numspg = spg.numspg;

    int32_t next = n;
    if (new_spg.centred != 1) {
        for (int32_t k = 1; k <= n; ++k) {
            NS_SYM_OPER_TYPE op = new_spg.symop(k);
            for (float& e : op.rot.e) e = -e;
            Legacy_Tr t{};
            for (std::size_t i = 0; i < 3; ++i) t[i] = 2.0f * new_spg.centre_coord[i] - new_spg.symop(k).tr[i];
            op.tr = Legacy_Reduce_Mod_Lattice(t);
            new_spg.symop(++next) = op;
        }
    }
    for (int32_t m = 2; m <= L; ++m)
        for (int32_t k = 1; k <= n * w; ++k) {
            NS_SYM_OPER_TYPE op = new_spg.symop(k);
            Legacy_Tr t{};
            for (std::size_t i = 0; i < 3; ++i) t[i] = op.tr[i] + new_spg.lat_tr(static_cast<int32_t>(i) + 1, m);
            op.tr = Legacy_Reduce_Mod_Lattice(t);
            new_spg.symop(++next) = op;
        }

    // The result as it is held: refused, and the record left at its initial
    // values, unless it is a group modulo the new lattice of the lattice
    // points the cell holds. Each operator's kind is the integral rotation of
    // the old setting it stands for, P R' Q.
    {
        std::vector<Legacy_Tr> lattice;
        for (int32_t c = 1; c <= L; ++c) lattice.push_back(Legacy_Tr{new_spg.lat_tr(1, c), new_spg.lat_tr(2, c), new_spg.lat_tr(3, c)});
        std::map<std::array<int64_t, 9>, int32_t> kinds;
        std::vector<std::array<int64_t, 9>> old_rot(static_cast<std::size_t>(new_spg.multip));
        std::vector<Legacy_Closure_Op> held(static_cast<std::size_t>(new_spg.multip));
        for (int32_t k = 1; k <= new_spg.multip; ++k) {
            Legacy_Closure_Op& h = held[static_cast<std::size_t>(k - 1)];
            for (std::size_t e = 0; e < 9; ++e) h.rot.e[e] = static_cast<double>(new_spg.symop(k).rot.e[e]);
            h.tr = new_spg.symop(k).tr;
            const Mat3d r = Legacy_Mat3_Product(Pd, Legacy_Mat3_Product(h.rot, Qd));
            std::array<int64_t, 9>& key = old_rot[static_cast<std::size_t>(k - 1)];
            for (std::size_t e = 0; e < 9; ++e) key[e] = std::llround(r.e[e]);
            h.kind = kinds.emplace(key, static_cast<int32_t>(kinds.size())).first->second;
        }
        auto product_kind = [&](std::size_t a, std::size_t b) {
            std::array<int64_t, 9> key{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int q = 0; q < 3; ++q)
                        key[static_cast<std::size_t>(j * 3 + i)] +=
                            old_rot[a][static_cast<std::size_t>(q * 3 + i)] * old_rot[b][static_cast<std::size_t>(j * 3 + q)];
            const auto kind = kinds.find(key);
            return kind == kinds.end() ? int32_t{-1} : kind->second;
        };
        const std::string why = Legacy_Closure_Fault(held, lattice, std::llround(points), product_kind);
        if (!why.empty()) {
            Legacy_Reset_NS_SpaceGroup(new_spg);
            Legacy_Set_Symmetry_Error(Legacy_Closure_Refusal(why, named));
            return;
        }
    }
    // The operator texts, each whole in its 50 characters or the setting
    // refused (a cut one read as another operator).
    for (int32_t k = 1; k <= new_spg.multip; ++k) {
        vtlo::Fixed_String text(132);
        Legacy_Real_Op_String(new_spg.symop(k).rot, new_spg.symop(k).tr, text);
        if (!Legacy_Operator_Text_Fits(text.Trimmed(), Operator_Text_Length)) {
            const std::string message = Legacy_Operator_Text_Message(text.Trimmed(), Operator_Text_Length);
            Legacy_Reset_NS_SpaceGroup(new_spg);
            Legacy_Set_Symmetry_Error(message);
            return;
        }
        new_spg.symb_op(k) = text.Trimmed();
    }

    new_spg.hall = "From:" + std::string(spg.hall.Trimmed());
    new_spg.spg_symb = "From:" + std::string(spg.spg_symb.Trimmed());
    if (is_identity) new_spg.spg_symb = packed_symbol;
    else if (new_spg.numspg == 0) new_spg.spg_symb = "From:" + packed_symbol;

    vtlo::Fixed_String_Array gens(15, 80);
    int32_t ngen = 1;
    gens(1) = new_spg.centred == 2 ? "-" + std::string(new_spg.spg_lat.Trimmed()) : std::string(new_spg.spg_lat.Trimmed());
    if (new_spg.centred == 0) gens(static_cast<std::size_t>(++ngen)) = new_spg.symb_op(n + 1).View();
    if (n >= 1 && n <= 3) {
        // With one reduced operator, operator 2 is the inversion already
        // listed for a centre off the origin: it is not given twice.
        const bool listed = n == 1 && new_spg.centred == 0;
        if (new_spg.multip >= 2 && !listed) gens(static_cast<std::size_t>(++ngen)) = new_spg.symb_op(2).View();
    } else if (n >= 4) {
        gens(static_cast<std::size_t>(++ngen)) = new_spg.symb_op(2).View();
        gens(static_cast<std::size_t>(++ngen)) = new_spg.symb_op(3).View();
    }
    Legacy_Generalized_Hall(gens, ngen, new_spg.generalized_hall);
    // A generator text the operator reader refuses (" Fraction not read
    // whole in operator string: ", of a rotation with entries of halves)
    // refuses the setting with its message: nothing of the record is kept.
    if (legacy_symm_error) {
        const vtlo::Fixed_String message = legacy_symm_error_mess;
        Legacy_Reset_NS_SpaceGroup(new_spg);
        Legacy_Set_Symmetry_Error(message.View());
    }
}

}  // namespace vtlo_legacy
