// Prints cell records and the results of the cell operations for the
// Python comparisons with gemmi, cctbx and spglib.
//   metrics_tool cell a b c alpha beta gamma [frame]
//   metrics_tool su a b c alpha beta gamma sa sb sc salpha sbeta sgamma
//   metrics_tool axes a b c alpha beta gamma tol
//   metrics_tool conv a b c alpha beta gamma tol
//   metrics_tool cart code h k l a b c alpha beta gamma
// Each output line is a field name followed by its values (matrices row by
// row); the last line is the error code and message of the call.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_metrics.h"

using namespace vtlo;

namespace {

void Put(const char* name, const float* v, int n) {
    std::printf("%s", name);
    for (int i = 0; i < n; ++i) std::printf(" %.9g", double(v[i]));
    std::printf("\n");
}
void Put(const char* name, const Vec3& v) { Put(name, v.data(), 3); }
void Put(const char* name, const Mat3& m) {
    float f[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f[3 * i + j] = m[i][j];
    Put(name, f, 9);
}
void Put_Error() { std::printf("ierr %d %s\n", Lib_Error.ierr, Lib_Error.msg.c_str()); }

bool Read_Cell(char** argv, Vec3& cell, Vec3& ang) {
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        const float x = std::strtof(argv[i], &end);
        if (end == argv[i] || *end) return false;
        (i < 3 ? cell[i] : ang[i - 3]) = x;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string cmd = argv[1];
    Vec3 cell{}, ang{};
    Clear_Error();
    if (cmd == "cell" && argc >= 8) {
        if (!Read_Cell(argv + 2, cell, ang)) return 2;
        CELL_G_TYPE g;
        if (argc >= 9)
            SET_CRYSTAL_CELL(cell, ang, g, std::string_view(argv[8]));
        else
            SET_CRYSTAL_CELL(cell, ang, g);
        std::printf("CarType %s\n", g.CarType.c_str());
        Put("cell", g.cell);
        Put("ang", g.ang);
        Put("vol", &g.vol, 1);
        Put("rcell", g.rcell);
        Put("rang", g.rang);
        Put("rvol", &g.rvol, 1);
        Put("GD", g.GD);
        Put("GR", g.GR);
        Put("Cr_Orth_cel", g.Cr_Orth_cel);
        Put("Orth_Cr_cel", g.Orth_Cr_cel);
        Put("BL_M", g.BL_M);
        Put("BL_Minv", g.BL_Minv);
    } else if (cmd == "su" && argc >= 14) {
        Vec3 sl{}, sa{};
        if (!Read_Cell(argv + 2, cell, ang) || !Read_Cell(argv + 8, sl, sa)) return 2;
        CELL_G_TYPE g;
        SET_CRYSTAL_CELL(cell, ang, g, std::nullopt, sl, sa);
        Put("vol", &g.vol, 1);
        Put("svol", &g.svol, 1);
    } else if ((cmd == "axes" || cmd == "conv") && argc >= 9) {
        if (!Read_Cell(argv + 2, cell, ang)) return 2;
        CELL_G_TYPE g;
        SET_CRYSTAL_CELL(cell, ang, g);
        const TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(g, std::strtof(argv[8], nullptr));
        std::printf("n_axes %d\n", t.n_axes);
        if (cmd == "conv") {
            CELL_G_TYPE conv;
            Mat3I trans;
            std::string text;
            GET_CONVENTIONAL_CELL(t, conv, trans, text);
            std::printf("text %s\n", text.c_str());
            std::printf("det %d\n", DETERMINANT_I(Mat_View<const int32_t>(trans), 3));
            Put("vol", &conv.vol, 1);
            Put("cell", conv.cell);
            Put("ang", conv.ang);
        }
    } else if (cmd == "cart" && argc >= 12) {
        Vec3 h{};
        for (int i = 0; i < 3; ++i) h[i] = std::strtof(argv[3 + i], nullptr);
        if (!Read_Cell(argv + 6, cell, ang)) return 2;
        CELL_G_TYPE g;
        SET_CRYSTAL_CELL(cell, ang, g);
        Put("vec", Cartesian_Vector(argv[2], h, g));
    } else {
        return 2;
    }
    Put_Error();
    return 0;
}
