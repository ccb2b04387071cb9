// Matching of a group against the magnetic space groups of the database.
#include "vtlo_globals.h"
#include "vtlo_gspacegroups.h"

namespace vtlo {

void Match_Shubnikov_Group(SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<const RATIONAL> m) {
    (void)p;
    (void)m;
    if (g.d != 4) {
        Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: Group dimension different from 4.");
        return;
    }
}

}  // namespace vtlo
