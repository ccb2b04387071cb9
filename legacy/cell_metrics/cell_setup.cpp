// The cell record's error state, the five Cartesian frames, the set-up and
// the volume s.u.
#include <cmath>
#include <limits>
#include <string>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Turns six cell parameters into a complete record: volumes, reciprocal parameters,
// orthogonalising matrices, metric tensors and the Busing-Levy matrix. Legacy_Set_Crystal_Cell
// drives the work in a fixed order, because each stage reads what the one before stored, and it
// checks the numbers between stages. Failures are reported through the shared Cell_Error and its
// message, which the set-up clears on entry and callers read afterwards. After a failure the
// record may be only partly renewed.
bool Cell_Error = false;
vtlo::Fixed_String Cell_Error_Message(Legacy_Message_Len);

void Legacy_Init_Err_Cell() {
    Cell_Error = false;
    Cell_Error_Message.Clear();
}

namespace cell_detail {

// A later call replaces the earlier message, while the flag stays up until Legacy_Init_Err_Cell is
// called.
void Set_Cell_Error(std::string_view text) {
    Cell_Error = true;
    Cell_Error_Message = text;
}

// Leading blanks and case are ignored and two characters are read: " bc" gives BC, "a" gives AC,
// and "XY" gives CA with invalid set. A missing or blank code gives CA without complaint.
Frame_Code Settle_Frame_Code(std::optional<std::string_view> code) {
    Frame_Code out;
    out.code = "CA";
    if (!code) return out;
    const std::string_view t = vtlo::Trim_Left(*code);
    std::string two = Legacy_Upper_Case(t.substr(0, std::min<std::size_t>(2, t.size())));
    // Padding makes two[1] readable for an empty or one-letter code, and a blank there marks the
    // short form.
    two.resize(2, ' ');
    if (two[1] != ' ') {
        if (two == "CA" || two == "AC" || two == "BC" || two == "BA" || two == "CB")
            out.code = two;
        else
            out.invalid = true;
        return out;
    }
    if (two[0] == 'A') out.code = "AC";
    else if (two[0] == 'B') out.code = "BC";
    return out;
}

// Right angles give 1, three angles of 60 degrees give 0.5, and three of 120 give 0, a flat cell.
// A value of zero or less therefore means the angles enclose no volume.
float Volume_Radicand(float ca, float cb, float cg) {
    return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
}

// Adds the squared relative contributions of lengths and angles as independent errors, then scales
// the root by vol. With a = 10 and an s.u. of 0.01 on a alone, the ratio is 0.001 and a volume of
// 1000 gets an s.u. of 1.
float Volume_Su(const Legacy_Cell_Vec3& cell, const Legacy_Cell_Vec3& ang, const Legacy_Cell_Vec3& scell,
                const Legacy_Cell_Vec3& sang, float vol) {
    const float sl = std::abs(scell[0]) + std::abs(scell[1]) + std::abs(scell[2]);
    const float sa = std::abs(sang[0]) + std::abs(sang[1]) + std::abs(sang[2]);
    if (sl < 1.0e-5f && sa < 1.0e-5f) return 0.0f;
    // NaN marks an s.u. that cannot be formed; the set-up's last finiteness test turns it into a
    // cell error.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (cell[0] == 0.0f || cell[1] == 0.0f || cell[2] == 0.0f) return nan;
    float q = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float r = scell[i] / cell[i];
        q += r * r;
    }
    if (sa > 1.0e-5f) {
        const float ca = Legacy_Cosd_Sp(ang[0]), cb = Legacy_Cosd_Sp(ang[1]), cg = Legacy_Cosd_Sp(ang[2]);
        const float sna = Legacy_Sind_Sp(ang[0]), snb = Legacy_Sind_Sp(ang[1]), sng = Legacy_Sind_Sp(ang[2]);
        const float d = Volume_Radicand(ca, cb, cg);
        // Written as a negation so that a NaN radicand is caught as well.
        if (!(d > 0.0f)) return nan;
        // dV/dangle relative to V is sin * (cos - cos cos) / D; its square
        // divides by D twice, formed in double.
        const double d2 = static_cast<double>(d) * static_cast<double>(d);
        // Angle s.u. are given in degrees, but the derivative holds for radians.
        auto term = [&](float su) {
            const double r = static_cast<double>(su) * Legacy_To_Rad;
            return static_cast<float>(r * r / d2);
        };
        // These factors vanish when all angles are 90 degrees, so angle s.u. then add nothing to
        // the volume's s.u. to first order.
        const float fa = ca - cb * cg, fb = cb - ca * cg, fg = cg - ca * cb;
        q = q + term(sang[0]) * sna * sna * fa * fa + term(sang[1]) * snb * snb * fb * fb +
            term(sang[2]) * sng * sng * fg * fg;
    }
    return vol * std::sqrt(q);
}

}  // namespace cell_detail

using namespace cell_detail;

namespace {

// The columns of m are a, b and c in Cartesian components. Every branch lays one axis along a
// Cartesian axis and a second in a coordinate plane, and places the third with the cosine of a
// reciprocal angle. The sines used as divisors must not be zero, which excludes angles of 0 and
// 180.
void Orthog_Matrix(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, Legacy_Cell_Mat3& m,
                   const std::string& code) {
    const float a = cellv[0], b = cellv[1], c = cellv[2];
    const float ca = Legacy_Cosd_Sp(angl[0]), cb = Legacy_Cosd_Sp(angl[1]), cg = Legacy_Cosd_Sp(angl[2]);
    const float sa = Legacy_Sind_Sp(angl[0]), sb = Legacy_Sind_Sp(angl[1]), sg = Legacy_Sind_Sp(angl[2]);
    // A nearly flat cell may round cos^2 of a reciprocal angle past 1.
    auto sine_of = [](float cosine) { return std::sqrt(std::max(0.0f, 1.0f - cosine * cosine)); };
    // The branches write only the elements that can differ from zero and rely on the rest being
    // cleared here.
    m = Legacy_Cell_Mat3{};
    if (code == "AC") {
        const float cas = (cb * cg - ca) / (sb * sg), sas = sine_of(cas);
        m(1, 1) = a;
        m(1, 2) = b * cg;
        m(2, 2) = b * sg;
        m(1, 3) = c * cb;
        m(2, 3) = -c * sb * cas;
        m(3, 3) = c * sb * sas;
    } else if (code == "BC") {
        const float cbs = (ca * cg - cb) / (sa * sg), sbs = sine_of(cbs);
        m(1, 1) = a * sg;
        m(2, 1) = a * cg;
        m(2, 2) = b;
        m(1, 3) = -c * sa * cbs;
        m(2, 3) = c * ca;
        m(3, 3) = c * sa * sbs;
    } else if (code == "BA") {
        const float cbs = (ca * cg - cb) / (sa * sg), sbs = sine_of(cbs);
        m(1, 1) = a * sg * sbs;
        m(2, 1) = a * cg;
        m(3, 1) = -a * sg * cbs;
        m(2, 2) = b;
        m(2, 3) = c * ca;
        m(3, 3) = c * sa;
    } else if (code == "CB") {
        const float cgs = (ca * cb - cg) / (sa * sb), sgs = sine_of(cgs);
        m(1, 1) = a * sb;
        m(3, 1) = a * cb;
        m(1, 2) = -b * sa * cgs;
        m(2, 2) = b * sa * sgs;
        m(3, 2) = b * ca;
        m(3, 3) = c;
    } else {  // "CA"
        // For angles 90, 90, 120, cgs = 0.5 and sgs = 0.866, so a becomes (0.866 a, -0.5 a, 0) and
        // b lies along y, which keeps 120 degrees between them.
        const float cgs = (ca * cb - cg) / (sa * sb), sgs = sine_of(cgs);
        m(1, 1) = a * sb * sgs;
        m(2, 1) = -a * sb * cgs;
        m(3, 1) = a * cb;
        m(2, 2) = b * sa;
        m(3, 2) = b * ca;
        m(3, 3) = c;
    }
}

bool Finite(float x) { return std::isfinite(x); }
bool Finite(const Legacy_Cell_Vec3& v) { return Finite(v[0]) && Finite(v[1]) && Finite(v[2]); }
bool Finite(const Legacy_Cell_Mat3& m) {
    for (float x : m.e)
        if (!Finite(x)) return false;
    return true;
}

Legacy_Cell_Mat3 Transpose(const Legacy_Cell_Mat3& m) {
    Legacy_Cell_Mat3 t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
    return t;
}

constexpr std::string_view Bad_Cell = " Bad cell parameters ";

}  // namespace

// An invalid code raises the error but the matrix is still built, in the CA frame. Angles are used
// as given; the replacement of near-zero ones by 90 belongs to Legacy_Set_Crystal_Cell.
void Get_Cryst_Orthog_Matrix(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, Legacy_Cell_Mat3& crystort,
                             std::optional<std::string_view> CarType) {
    const Frame_Code fc = Settle_Frame_Code(CarType);
    if (fc.invalid) Set_Cell_Error("Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default");
    Orthog_Matrix(cellv, angl, crystort, fc.code);
}

void Legacy_Set_Crystal_Cell(Legacy_Cell_Vec3 cellv, Legacy_Cell_Vec3 angl, LEGACY_CELL_TYPE& celda,
                             std::optional<std::string_view> CarType, std::optional<Legacy_Cell_Vec3> scell,
                             std::optional<Legacy_Cell_Vec3> sangl) {
    Legacy_Init_Err_Cell();
    // The s.u. count only as a pair: with just one set given, both are zeroed.
    if (scell && sangl) {
        celda.scell = *scell;
        celda.sang = *sangl;
    } else {
        celda.scell = {};
        celda.sang = {};
        celda.aux = {};
    }
    celda.cell = cellv;
    // Unset angles default to a right angle, so 0, 0, 120 is stored as 90, 90, 120. A NaN fails
    // the comparison, is kept and is refused below.
    for (int i = 0; i < 3; ++i) celda.ang[i] = angl[i] < 1.0e-5f ? 90.0f : angl[i];
    const float a = celda.cell[0], b = celda.cell[1], c = celda.cell[2];
    const float ca = Legacy_Cosd_Sp(celda.ang[0]), cb = Legacy_Cosd_Sp(celda.ang[1]),
                cg = Legacy_Cosd_Sp(celda.ang[2]);
    const float sa = Legacy_Sind_Sp(celda.ang[0]), sb = Legacy_Sind_Sp(celda.ang[1]),
                sg = Legacy_Sind_Sp(celda.ang[2]);
    const float d = Volume_Radicand(ca, cb, cg);

    // Parameters that describe no cell are refused before anything is derived.
    bool good = Finite(celda.cell) && Finite(angl) && Finite(celda.scell) && Finite(celda.sang) && d > 0.0f;
    // The radicand alone would let some bad input through: 90, 90, 240 has the same cosines as 90,
    // 90, 120 and gives 0.75.
    for (int i = 0; i < 3; ++i) good = good && celda.cell[i] > 0.0f && celda.ang[i] < 180.0f;
    if (!good) {
        Set_Cell_Error(Bad_Cell);
        // The parameters and s.u. are already stored at this point, while the derived fields keep
        // their previous contents.
        return;
    }

    celda.vol = a * b * c * std::sqrt(std::abs(d));
    celda.rvol = 1.0f / celda.vol;
    // For a right-angled cell with edges of 10 this is 100 / 1000 = 0.1 for each reciprocal
    // length.
    celda.rcell = {b * c * sa / celda.vol, c * a * sb / celda.vol, a * b * sg / celda.vol};
    celda.rang = {Legacy_Acosd_Sp((cb * cg - ca) / (sb * sg)), Legacy_Acosd_Sp((cg * ca - cb) / (sg * sa)),
                  Legacy_Acosd_Sp((ca * cb - cg) / (sa * sb))};

    const Frame_Code fc = Settle_Frame_Code(CarType);
    // An invalid CarType sets the error in this call, yet the set-up goes on and finishes the
    // record in the CA frame. Cell_Error alone therefore does not tell that the matrices are
    // absent.
    Get_Cryst_Orthog_Matrix(celda.cell, celda.ang, celda.Cr_Orth_cel, CarType);
    celda.CarType = fc.code;

    int32_t ifail = 0;
    Legacy_Invert_3x3(celda.Cr_Orth_cel, celda.Orth_Cr_cel, ifail);
    // Valid-looking input can still leave the range of a float: three edges of 1e13 multiply to
    // 1e39, and the volume becomes infinite.
    if (ifail != 0 || !Finite(celda.vol) || !Finite(celda.rvol) || !Finite(celda.rcell) || !Finite(celda.rang) ||
        !Finite(celda.Cr_Orth_cel) || !Finite(celda.Orth_Cr_cel)) {
        Set_Cell_Error(Bad_Cell);
        return;
    }

    // Needs the volume just computed, and gives 0 when no s.u. were supplied.
    celda.svol = Volume_Su(celda.cell, celda.ang, celda.scell, celda.sang, celda.vol);

    Legacy_Cell_Mat3& gd = celda.GD;
    gd(1, 1) = a * a;
    gd(2, 2) = b * b;
    gd(3, 3) = c * c;
    gd(1, 2) = gd(2, 1) = a * b * cg;
    gd(1, 3) = gd(3, 1) = a * c * cb;
    gd(2, 3) = gd(3, 2) = b * c * ca;

    const float ra = celda.rcell[0], rb = celda.rcell[1], rc = celda.rcell[2];
    const float cas = Legacy_Cosd_Sp(celda.rang[0]), cbs = Legacy_Cosd_Sp(celda.rang[1]),
                cgs = Legacy_Cosd_Sp(celda.rang[2]);
    Legacy_Cell_Mat3& gr = celda.GR;
    gr(1, 1) = ra * ra;
    gr(2, 2) = rb * rb;
    gr(3, 3) = rc * rc;
    gr(1, 2) = gr(2, 1) = ra * rb * cgs;
    gr(1, 3) = gr(3, 1) = ra * rc * cbs;
    gr(2, 3) = gr(3, 2) = rb * rc * cas;

    // The rows of Orth_Cr_cel are the reciprocal axes in Cartesian components, and in the CA frame
    // x already lies along a*. Transposing is then enough and spares a second inversion.
    if (celda.CarType == "CA") {
        celda.BL_M = Transpose(celda.Orth_Cr_cel);
        celda.BL_Minv = Transpose(celda.Cr_Orth_cel);
    } else {
        const float sbs = Legacy_Sind_Sp(celda.rang[1]), sgs = Legacy_Sind_Sp(celda.rang[2]);
        // In the other frames B is built directly, with a* along x and b* in the xy plane,
        // whatever CarType says. Its columns are a*, b* and c*.
        celda.BL_M = Legacy_Cell_Mat3::Rows({{{ra, rb * cgs, rc * cbs}, {0.0f, rb * sgs, -rc * sbs * ca},
                                              {0.0f, 0.0f, 1.0f / c}}});
        Legacy_Invert_3x3(celda.BL_M, celda.BL_Minv, ifail);
        if (ifail != 0) {
            Set_Cell_Error(Bad_Cell);
            return;
        }
    }
    if (!Finite(celda.svol) || !Finite(celda.GD) || !Finite(celda.GR) || !Finite(celda.BL_M) ||
        !Finite(celda.BL_Minv))
        Set_Cell_Error(Bad_Cell);
}

// Recomputes from the stored parameters and volume without updating svol, so vol must match the
// current cell.
float Legacy_Cell_Volume_Su(const LEGACY_CELL_TYPE& celda) {
    return Volume_Su(celda.cell, celda.ang, celda.scell, celda.sang, celda.vol);
}

}  // namespace vtlo_legacy
