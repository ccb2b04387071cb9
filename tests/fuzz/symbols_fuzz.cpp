// Operator, setting and space-group texts: the operator-symbol reader in
// every dimension, inverse settings, generator lists, the symbol tables, the
// Hall-symbol reader and Set_SpaceGroup (with a setting after "::" too).
// A text that names a group by a number does so only as a whole integer (a
// sign and digits, blanks and tabs around them, a closing "/"): a number
// followed by more ("2,junk_", "14 P21/c") names none, in the table service
// and on the symbol path of Set_SpaceGroup.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"
#include "symmetry/vtlo_spg_tables.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

namespace {

// Whether the text, after its blanks and tabs, begins as a number does: a
// digit, or a sign and a digit. No symbol of any notation begins so.
bool Begins_As_Number(std::string_view text) {
    const std::size_t k = text.find_first_not_of(" \t");
    if (k == std::string_view::npos) return false;
    std::size_t d = k;
    if (text[d] == '+' || text[d] == '-') ++d;
    return d < text.size() && text[d] >= '0' && text[d] <= '9';
}

// Whether Set_SpaceGroup reads the text as a symbol (not as generators).
bool Symbol_Path(std::string_view text) {
    const std::size_t a = text.find_first_not_of(" \t");
    const std::size_t b = text.find_last_not_of(" \t");
    if (a == std::string_view::npos) return false;
    const std::string_view t = text.substr(a, b - a + 1);
    auto has = [&](std::string_view w) { return t.find(w) != std::string_view::npos; };
    const bool gen_text = has(";") && t.rfind(';') >= 4;
    return !(gen_text || has(")") || has(",1") || has(",+1") || has(",-1") || has("UNI"));
}

// A group named through a leading number is named by the whole text.
void Check_Number_Read_Whole(std::string_view text, int32_t num) {
    if (num == 0 || !Begins_As_Number(text)) return;
    int32_t whole = 0;
    if (!Read_Whole_Integer(text, whole) || whole != num) std::abort();
}

}  // namespace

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
    int32_t num = 0;
    Get_Spg_Symbols(text, &hm, &hall, &num);
    Check_Number_Read_Whole(text, num);
    std::vector<std::string> hall_gen;
    int32_t nhall = 0;
    Get_Generators_from_Hall(text, hall_gen, nhall);
    Get_Generators_from_Hall(text, hall_gen, nhall, true);
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(text, g);
    if (Lib_Error.ierr == 0 && g && Symbol_Path(text) && Begins_As_Number(text)) {
        int32_t whole = 0;
        if (!Read_Whole_Integer(text, whole) || (g->numspg != 0 && g->numspg != whole)) std::abort();
    }
    if (ngen > 0) Set_SpaceGroup("", g, ngen, gen);
    Set_SpaceGroup_From_Line(text, g);
    Rational_Clear_Overflow();
    return 0;
}
