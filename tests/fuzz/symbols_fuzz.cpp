// Operator, setting and space-group texts: the operator-symbol reader in
// every dimension, inverse settings, generator lists, the symbol tables, the
// Hall-symbol reader and Set_SpaceGroup (with a setting after "::" too).
#include <memory>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"
#include "symmetry/vtlo_spg_tables.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size > 4096) return 0;
    const std::string text(vtlo_fuzz::As_Text(data, size));
    Rational_Clear_Overflow();
    SYMM_OPER_TYPE op = Get_Op_From_Symb(text);
    for (int d = 2; d <= 8; ++d) {
        Rational_Matrix m(d, d);
        int32_t ti = 0;
        Get_Mat_From_Symb(text, m, &ti);
    }
    (void)Inverse_Setting_Symbol(text, 4);
    int32_t dim = 0, ngen = 0;
    std::vector<std::string> gen;
    Split_Generators(text, dim, gen, ngen);
    std::string hm, hall;
    Get_Spg_Symbols(text, &hm, &hall);
    std::vector<std::string> hall_gen;
    int32_t nhall = 0;
    Get_Generators_from_Hall(text, hall_gen, nhall);
    Get_Generators_from_Hall(text, hall_gen, nhall, true);
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(text, g);
    if (ngen > 0) Set_SpaceGroup("", g, ngen, gen);
    Set_SpaceGroup_From_Line(text, g);
    Rational_Clear_Overflow();
    return 0;
}
