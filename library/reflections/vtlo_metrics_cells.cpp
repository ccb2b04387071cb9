// Cells from basis transformations: a transformation text or matrix, the
// primitive cell of a centring, and the integer matrix between two cells.
#include <cmath>
#include <cstdlib>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"

namespace vtlo {

using namespace metrics_detail;

void metrics_detail::Cell_From_Metric(const double (&g)[3][3], CELL_G_TYPE& newcell) {
    Vec3 len{}, ang{};
    double l[3];
    for (int i = 0; i < 3; ++i) {
        l[i] = std::sqrt(g[i][i]);
        len[i] = static_cast<float>(l[i]);
    }
    ang[0] = static_cast<float>(acosd_clamped(g[1][2] / (l[1] * l[2])));
    ang[1] = static_cast<float>(acosd_clamped(g[0][2] / (l[0] * l[2])));
    ang[2] = static_cast<float>(acosd_clamped(g[0][1] / (l[0] * l[1])));
    SET_CRYSTAL_CELL(len, ang, newcell);
}

namespace {

// G' = M GD M^T (rows) or M^T GD M (columns).
void Transformed_Metric(const Mat3& gd, const Mat3& m, bool columns, double (&g)[3][3]) {
    double mm[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) mm[i][j] = columns ? m[j][i] : m[i][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) s += mm[i][k] * double(gd[k][l]) * mm[j][l];
            g[i][j] = s;
        }
}

}  // namespace

void CELL_FROM_SETTING_STRING(const CELL_G_TYPE& cell, std::string_view setting, CELL_G_TYPE& newcell) {
    newcell = CELL_G_TYPE{};
    Mat3 m{};
    if (Step_Fails([&] { Parse_Transformation(setting, Mat_View<float>(m)); })) return;
    double g[3][3];
    Transformed_Metric(cell.GD, m, false, g);
    Cell_From_Metric(g, newcell);
}

void CELL_FROM_SETTING_MATRIX(const CELL_G_TYPE& cell, Mat3 mat, CELL_G_TYPE& newcell, std::optional<std::string_view> kind) {
    newcell = CELL_G_TYPE{};
    bool columns = false;
    if (kind && kind->size() >= 2) {
        const std::string_view k2 = kind->substr(0, 2);
        columns = k2 == "IT" || k2 == "it";
    }
    double g[3][3];
    Transformed_Metric(cell.GD, mat, columns, g);
    Cell_From_Metric(g, newcell);
}

void PRIMITIVE_CELL_BY_CENTRING(std::string_view lattice, const CELL_TYPE& cell, CELL_G_TYPE& primcell, Mat3& mat) {
    primcell = CELL_G_TYPE{};
    const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    // Columns of T are the new basis vectors.
    Mat3 t{};
    const char letter = lattice.empty() ? ' ' : Upper_Case(lattice.substr(0, 1))[0];
    switch (letter) {
        case 'A': t = {{{1, 0, 0}, {0, h, -h}, {0, h, h}}}; break;
        case 'B': t = {{{h, 0, -h}, {0, 1, 0}, {h, 0, h}}}; break;
        case 'C': t = {{{h, -h, 0}, {h, h, 0}, {0, 0, 1}}}; break;
        case 'F': t = {{{h, h, 0}, {0, h, h}, {h, 0, h}}}; break;
        case 'I': t = {{{1, 0, h}, {0, 1, h}, {0, 0, h}}}; break;
        case 'R': t = {{{t2, -t1, -t1}, {t1, t1, -t2}, {t1, t1, t1}}}; break;
        default: t = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; break;
    }
    // The metric of any record kind comes from its own lengths and angles;
    // the matrix output holds the new vectors as rows.
    mat = Transpose(t);
    double g[3][3];
    Transformed_Metric(Metric_Tensor_From_Cell(cell.cell, cell.ang), t, true, g);
    Cell_From_Metric(g, primcell);
}

Mat3 GET_TRANSF_MATRIX(const CELL_G_TYPE& cell1, const CELL_TYPE& cell2, std::optional<float> tol) {
    const float tolerance = tol ? *tol : 0.3f;
    Mat3 result{};
    Mat3I mi{};
    CELL_G_TYPE work;
    // Loop order: M(1,1) outermost, then M(2,1), M(3,1), M(1,2), ... M(3,3)
    // innermost, every element running upward from -2 to 2.
    int idx[9] = {-2, -2, -2, -2, -2, -2, -2, -2, -2};
    // The cells built on the way are a search: their own failures are not
    // reported.
    const Err_Type saved = Lib_Error;
    bool found = false;
    while (true) {
        for (int n = 0; n < 9; ++n) mi[n % 3][n / 3] = idx[n];
        if (DETERMINANT_I(Mat_View<const int32_t>(mi), 3) == 1) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) result[i][j] = static_cast<float>(mi[i][j]);
            work = CELL_G_TYPE{};
            double g[3][3];
            Transformed_Metric(cell1.GD, result, false, g);
            Cell_From_Metric(g, work);
            double diff = 0.0;
            for (int i = 0; i < 3; ++i)
                diff += std::fabs(double(work.cell[i]) - cell2.cell[i]) + std::fabs(double(work.ang[i]) - cell2.ang[i]);
            if (diff < tolerance) {
                found = true;
                break;
            }
        }
        int n = 8;
        while (n >= 0 && idx[n] == 2) idx[n--] = -2;
        if (n < 0) break;
        ++idx[n];
    }
    Lib_Error = saved;
    if (!found) Set_Error_Msg(1, "GET_TRANSF_MATRIX@METRICS: Error in Transformation Matrix between Cells!");
    return result;
}

}  // namespace vtlo
