// The Ombrix user reflection list: read_user_hkl on an arbitrary "user.hkl".
#include <string>

#include "foundation/vtlo_globals.h"
#include "programs/ombrix/ombrix_markers.h"
#include "tests/fuzz/ombrix_util.h"

using namespace vtlo;

// Stores the input in a fresh folder, clears both error states and reads it into a list that is
// dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    // Must come before the write, because the relative name user.hkl resolves in the folder
    // entered here.
    vtlo_fuzz::In_Fresh_Dir in;
    vtlo_fuzz::Write_File("user.hkl", vtlo_fuzz::As_Text(data, size));
    Clear_Error();
    Ombrix_Program_Error.clear();
    OMBRIX_REFLIST list;
    read_user_hkl("s1.nxs", list);
    return 0;
}
