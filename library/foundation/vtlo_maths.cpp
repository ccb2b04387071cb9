// VTLO_MATHS: the library's numerical routines (contract in vtlo_maths.h).
#include "foundation/vtlo_maths.h"

namespace vtlo {

float Lib_Epsilon = 1.0E-5f;

float Get_Epsilon() { return Lib_Epsilon; }
void Set_Epsilon() { Lib_Epsilon = 1.0E-5f; }
void Set_Epsilon(float eps) { Lib_Epsilon = eps; }

}  // namespace vtlo
