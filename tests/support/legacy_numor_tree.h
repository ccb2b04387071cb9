// The numor-tree fixture (numor_tree_fixture.h) over the older generation:
// its instrument module pointed at the tree with the default unpack command,
// its error state cleared before and after each test.
#pragma once

#include <optional>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/numor_tree_fixture.h"

namespace test_support {

struct Legacy_Numor_Library {
    static void Point(const std::string& root, const std::string& tmp) {
        vtlo_legacy::Legacy_Set_OXN_Directory(root);
        vtlo_legacy::Temp_Directory = tmp;
        vtlo_legacy::Temp_Dir_Exists = true;
        vtlo_legacy::Legacy_Set_Uncompress_Command("");
        vtlo_legacy::Legacy_Set_Cycle_Clock_Year(2024);
        vtlo_legacy::Legacy_Init_Err_Instrm_Data();
    }
    static void Reset() {
        vtlo_legacy::Legacy_Set_Cycle_Clock_Year(std::nullopt);
        vtlo_legacy::Legacy_Init_Err_Instrm_Data();
    }
};

using Numor_Tree_Test = Numor_Tree_Fixture<Legacy_Numor_Library>;

}  // namespace test_support
