// The older change of a space group to a non-conventional setting on
// arbitrary settings: byte 0 gives the group's number (1 to 230, taken
// modulo 230) and byte 1 whether the matrix is read by columns ("IT"); the
// rest is a setting text ("a-b,a+b,2c;1/16,0,1/8"), read by the setting
// reader as a job file's transformation is. A change reported as a success
// holds as many operators as its lattice count times its reduced operators
// (and the inversion), every translation in [0, 1), and texts of at most 50
// characters, without "*", each of an integral rotation read back by the
// operator reader as its operator; a refusal leaves the record at its
// initial values and names the setting whole (no "*"). A setting the
// reader accepts, written whole, reads back as the same numbers.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/fuzz/legacy_setting_read_back.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup(std::to_string(data[0] % 230 + 1), spg);
    if (legacy_symm_error) return 0;
    const std::string_view setting = vtlo_fuzz::As_Text(data + 2, size - 2);
    float m[3][3] = {};
    float o[3] = {};
    Legacy_Read_Setting(setting, m, o);
    if (Legacy_Text_Error) return 0;
    vtlo_fuzz::Legacy_Setting_Reads_Back(m, o);
    vtlo::Col_Mat3<float> mat;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mat(i, j) = m[i - 1][j - 1];
    if (!vtlo_fuzz::All_Finite(mat.e) || !vtlo_fuzz::All_Finite(o)) return 0;
    NS_SPACE_GROUP_TYPE out;
    if (data[1] & 1) Setting_Change_NonConv(mat, {o[0], o[1], o[2]}, spg, out, "IT");
    else Setting_Change_NonConv(mat, {o[0], o[1], o[2]}, spg, out);
    if (legacy_symm_error) {
        if (out.multip != 0 || out.symop.Allocated() || out.symb_op.Allocated() || out.num_lat != 1) __builtin_trap();
        // a refusal names the setting whole: no field of asterisks
        if (legacy_symm_error_mess.View().find('*') != std::string_view::npos) __builtin_trap();
        return 0;
    }
    const int32_t w = out.centred == 1 ? 1 : 2;
    if (out.multip != out.num_lat * out.numops * w || out.symop.Size() != out.multip ||
        out.symb_op.Size() != out.multip)
        __builtin_trap();
    for (int32_t k = 1; k <= out.multip; ++k) {
        const NS_SYM_OPER_TYPE& op = out.symop(k);
        for (float t : op.tr)
            if (!(t >= 0.0f && t < 1.0f)) __builtin_trap();
        const std::string text(out.symb_op(k).Trimmed());
        if (text.empty() || text.size() > 50 || text.find('*') != std::string::npos) __builtin_trap();
        bool integral = true;
        for (float x : op.rot.e) integral = integral && x == std::nearbyint(x);
        if (!integral) continue;
        Legacy_Rot r{};
        Legacy_Tr t{};
        Legacy_Read_Xsym(text, 1, r, &t, false);
        if (legacy_symm_error) __builtin_trap();
        for (std::size_t e = 0; e < 9; ++e)
            if (static_cast<float>(r.e[e]) != op.rot.e[e]) __builtin_trap();
        for (std::size_t i = 0; i < 3; ++i)
            if (!(std::fabs(t[i] - op.tr[i]) < 2.0e-4f)) __builtin_trap();
    }
    return 0;
}
