// The library's group setting for a decoded generator line.
//
// Database groups go to Set_SpaceGroup_DBase. Interim form until the
// library's Set_SpaceGroup is available: generator lists (and the group
// number 1) are built with Set_Group_From_Gen_String and identified; other
// texts are refused.
#include "ombrix_group.h"
#include "vtlo_globals.h"

namespace vtlo {

void Ombrix_Set_Group(const OMBRIX_GROUP_CALL& call, std::unique_ptr<SPG_TYPE>& spg) {
    spg.reset();
    Clear_Error();
    if (call.dbase) {
        std::optional<std::string_view> setting;
        if (call.setting) setting = std::string_view(*call.setting);
        Set_SpaceGroup_DBase(call.text, call.mode, spg, std::nullopt, setting);
        return;
    }
    std::string text = call.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) {
        Set_Error_Msg(1,
                      "Set_SpaceGroup@GSPACEGROUPS: Argument not valid to set Space Group!: len_trim(Str) <= 0 .and. "
                      "n_gen <= 0");
        return;
    }
    if (text == "1") text = "x,y,z";
    auto g = std::make_unique<SPG_TYPE>();
    Set_Group_From_Gen_String(text, *g);
    if (Lib_Error.ierr != 0) return;
    if (g->d == 4) Identify_Group(*g);
    if (Lib_Error.ierr != 0) return;
    if (g->spg_symb.empty() && text == "x,y,z") g->spg_symb = "P 1";
    spg = std::move(g);
}

}  // namespace vtlo
