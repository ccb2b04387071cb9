// Drives the older cell-metrics module for the Python tests. Each line of
// standard input is one command; its output ends with a line "end".
//
//   cell a b c al be ga [code|-] [sa sb sc sal sbe sga]   the set-up record
//   conv NAME a b c al be ga x1..x6    b_betas betas_b u_betas betas_u b_u u_b
//   ueq a b c al be ga u1..u6
//   rot x y z angle [a b c al be ga]   the rotation, with a cell when given
//   deriv a b c al be ga [code|-]      the derivative array and error state
//   zone limit u v w a b c al be ga [direct]
//   list a b c al be ga [code|-] [unit-file]   the listing (to a unit: file)
//   writebin file a b c al be ga [code|-]      (appends one record)
//   readbin file N                     N reads into one record (set up as
//                                      cubic 1 A, aux 1..6 and svol 7 first)
//
// Reals are printed with 9 significant digits, matrices row by row.
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}
void Put_Mat(const char* key, const Legacy_Cell_Mat3& m) {
    float r[9];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = m(i, j);
    Put(key, r, 9);
}
void Put_Error() { std::printf("err %d %s|\n", Cell_Error ? 1 : 0, std::string(Cell_Error_Message.Trimmed()).c_str()); }

void Put_Record(const LEGACY_CELL_TYPE& c) {
    Put("cell", c.cell.data(), 3);
    Put("ang", c.ang.data(), 3);
    std::printf("aux");
    for (int32_t x : c.aux) std::printf(" %d", x);
    std::printf("\n");
    Put("scell", c.scell.data(), 3);
    Put("sang", c.sang.data(), 3);
    Put("rcell", c.rcell.data(), 3);
    Put("rang", c.rang.data(), 3);
    Put_Mat("GD", c.GD);
    Put_Mat("GR", c.GR);
    Put_Mat("Cr_Orth_cel", c.Cr_Orth_cel);
    Put_Mat("Orth_Cr_cel", c.Orth_Cr_cel);
    Put_Mat("BL_M", c.BL_M);
    Put_Mat("BL_Minv", c.BL_Minv);
    Put("vol", &c.vol, 1);
    Put("svol", &c.svol, 1);
    Put("rvol", &c.rvol, 1);
    std::printf("CarType %s|\n", c.CarType.Str().c_str());
    Put_Error();
}

std::optional<std::string_view> Code(const std::string& s) {
    if (s.empty() || s == "-") return std::nullopt;
    if (s == "_") return std::string_view(" ");
    return std::string_view(s);
}

bool Read_Cell(std::istream& in, Legacy_Cell_Vec3& c, Legacy_Cell_Vec3& a) {
    return static_cast<bool>(in >> c[0] >> c[1] >> c[2] >> a[0] >> a[1] >> a[2]);
}

// Reads a float that may be written nan/inf.
template <std::size_t N>
bool Read_Floats(std::istream& in, std::array<float, N>& v) {
    for (auto& x : v) {
        std::string w;
        if (!(in >> w)) return false;
        x = std::stof(w);
    }
    return true;
}

int Run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return 0;
    Legacy_Cell_Vec3 c{}, a{};
    if (cmd == "cell") {
        if (!Read_Floats(in, c) || !Read_Floats(in, a)) return 2;
        std::string code;
        in >> code;
        Legacy_Cell_Vec3 sc{}, sa{};
        LEGACY_CELL_TYPE rec;
        rec.aux = {1, 2, 3, 4, 5, 6};
        if (Read_Floats(in, sc) && Read_Floats(in, sa))
            Legacy_Set_Crystal_Cell(c, a, rec, Code(code), sc, sa);
        else
            Legacy_Set_Crystal_Cell(c, a, rec, Code(code));
        Put_Record(rec);
    } else if (cmd == "conv") {
        std::string name;
        Legacy_Aniso6 x{};
        if (!(in >> name) || !Read_Cell(in, c, a) || !Read_Floats(in, x)) return 2;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell(c, a, rec);
        Legacy_Aniso6 r{};
        if (name == "b_betas") r = Legacy_Convert_B_Betas(x, rec);
        else if (name == "betas_b") r = Legacy_Convert_Betas_B(x, rec);
        else if (name == "u_betas") r = Legacy_Convert_U_Betas(x, rec);
        else if (name == "betas_u") r = Legacy_Convert_Betas_U(x, rec);
        else if (name == "b_u") r = Legacy_Convert_B_U(x);
        else if (name == "u_b") r = Legacy_Convert_U_B(x);
        else return 2;
        Put("v", r.data(), 6);
    } else if (cmd == "ueq") {
        Legacy_Aniso6 u{};
        if (!Read_Cell(in, c, a) || !Read_Floats(in, u)) return 2;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell(c, a, rec);
        const float v = Legacy_U_Equiv(rec, u);
        Put("ueq", &v, 1);
    } else if (cmd == "rot") {
        Legacy_Cell_Vec3 axis{};
        float angle = 0;
        if (!Read_Floats(in, axis) || !(in >> angle)) return 2;
        Legacy_Cell_Mat3 m;
        if (Read_Cell(in, c, a)) {
            LEGACY_CELL_TYPE rec;
            Legacy_Set_Crystal_Cell(c, a, rec);
            m = Legacy_Rot_Matrix_Axis(axis, angle, rec);
        } else {
            m = Legacy_Rot_Matrix_Axis(axis, angle);
        }
        Put_Mat("R", m);
    } else if (cmd == "deriv") {
        if (!Read_Cell(in, c, a)) return 2;
        std::string code;
        in >> code;
        LEGACY_CELL_TYPE rec;
        rec.cell = c;
        rec.ang = a;
        Legacy_Init_Err_Cell();
        Legacy_Orth_Derivs d;
        Get_Deriv_Orth_Cell(rec, d, Code(code));
        for (int p = 0; p < 6; ++p) Put_Mat("D", d[static_cast<std::size_t>(p)]);
        Put_Error();
    } else if (cmd == "zone") {
        float limit = 0;
        std::array<int32_t, 3> uvw{};
        if (!(in >> limit >> uvw[0] >> uvw[1] >> uvw[2]) || !Read_Cell(in, c, a)) return 2;
        std::string mode;
        in >> mode;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell(c, a, rec);
        LEGACY_ZONE_BASIS_TYPE z;
        bool ok = false;
        Legacy_Get_Basis_From_UVW(limit, uvw, rec, z, ok,
                                  mode == "direct" ? std::optional<std::string_view>("d") : std::nullopt);
        std::printf("zone %d %d %d %d %d %d %d %d %d %d %d\n", ok ? 1 : 0, z.layer, z.uvw[0], z.uvw[1], z.uvw[2],
                    z.vec1[0], z.vec1[1], z.vec1[2], z.vec2[0], z.vec2[1], z.vec2[2]);
    } else if (cmd == "list") {
        if (!Read_Cell(in, c, a)) return 2;
        std::string code, file;
        in >> code >> file;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell(c, a, rec, Code(code));
        std::fflush(stdout);
        if (file.empty()) {
            Legacy_Write_Crystal_Cell(rec);
        } else {
            int32_t unit = -1;
            if (!vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, unit).ok()) return 3;
            Legacy_Write_Crystal_Cell(rec, unit);
            vtlo::Close_Unit(unit);
        }
        vtlo::Flush_Unit(vtlo::Unit_Stdout);
    } else if (cmd == "writebin") {
        std::string file, code;
        if (!(in >> file) || !Read_Cell(in, c, a)) return 2;
        in >> code;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell(c, a, rec, Code(code));
        int32_t unit = -1;
        if (!vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Append, unit, vtlo::Unit_Form::Unformatted).ok()) return 3;
        Legacy_Write_Bin_Crystal_Cell(rec, unit);
        vtlo::Close_Unit(unit);
        Put_Error();
    } else if (cmd == "readbin") {
        std::string file;
        int n = 1;
        if (!(in >> file >> n)) return 2;
        LEGACY_CELL_TYPE rec;
        Legacy_Set_Crystal_Cell({1, 1, 1}, {90, 90, 90}, rec);
        rec.aux = {1, 2, 3, 4, 5, 6};
        rec.svol = 7;
        int32_t unit = -1;
        if (!vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok()) return 3;
        for (int k = 0; k < n; ++k) {
            bool ok = false;
            Legacy_Read_Bin_Crystal_Cell(rec, unit, ok);
            std::printf("ok %d\n", ok ? 1 : 0);
            Put_Record(rec);
        }
        vtlo::Close_Unit(unit);
    } else {
        return 2;
    }
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (const int rc = Run(line); rc != 0) {
            std::fprintf(stderr, "bad command: %s\n", line.c_str());
            return rc;
        }
    }
    return 0;
}
