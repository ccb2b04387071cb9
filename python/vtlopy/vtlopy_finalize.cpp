// The end of an embedded interpreter. Only programs that start Python
// themselves link this; an extension module never does.
#include "python/vtlopy/vtlopy_mod.h"

namespace vtlo {

void vtlopy_finalize() {
    vtlopy_reset_cache();
    Py_Finalize();
}

}  // namespace vtlo
