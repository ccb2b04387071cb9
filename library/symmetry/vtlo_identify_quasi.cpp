// Quasi-standard basis (M',0): basis vectors along the symmetry axes of the
// Laue class, in the primitive basis of the group.
#include "vtlo_globals.h"
#include "vtlo_gspacegroups.h"

namespace vtlo {

void Get_Mp_Matrix(const SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<RATIONAL> mp) {
    (void)g;
    (void)p;
    Set_Right_Handed_Basis(mp);
}

}  // namespace vtlo
