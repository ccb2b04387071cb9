// The numor-tree fixture (numor_tree_fixture.h) over the current library.
#pragma once

#include <optional>
#include <string>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/numor_tree_fixture.h"

namespace test_support {

struct Current_Numor_Library {
    static void Point(const std::string& root, const std::string& tmp) {
        vtlo::Set_OXN_Directory(root);
        vtlo::Temp_Directory = tmp;
        vtlo::Temp_Directory_Set = true;
        vtlo::Set_Uncompress_Command("");
        vtlo::Set_Cycle_Clock_Year(2024);
    }
    static void Reset() { vtlo::Set_Cycle_Clock_Year(std::nullopt); }
};

using Numor_Tree_Test = Numor_Tree_Fixture<Current_Numor_Library>;

}  // namespace test_support
