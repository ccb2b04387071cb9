// The library's group setting for a decoded generator line: symbols,
// numbers and generator texts through Set_SpaceGroup, groups of the magnetic
// and superspace databases through Set_SpaceGroup_DBase.
#include "foundation/vtlo_globals.h"
#include "programs/ombrix/ombrix_group.h"

namespace vtlo {

void Ombrix_Set_Group(const OMBRIX_GROUP_CALL& call, std::unique_ptr<SPG_TYPE>& spg) {
    if (call.dbase) {
        std::optional<std::string_view> setting;
        if (call.setting) setting = std::string_view(*call.setting);
        Set_SpaceGroup_DBase(call.text, call.mode, spg, std::nullopt, setting);
    } else {
        Set_SpaceGroup(call.text, spg);
    }
}

}  // namespace vtlo
