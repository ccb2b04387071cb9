// The numor-tree fixture (numor_tree_fixture.h) over the current library.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/numor_tree_fixture.h"

namespace test_support {

// Adapts the library's free functions to the static interface that the fixture template calls.
// Point changes process-wide settings in namespace vtlo, so it has to run before Locate or
// Find_First, which forward their arguments unchanged and report through the caller's path, found
// and numor.
struct Current_Numor_Library {
    static void Point(const std::string& root, const std::string& tmp) {
        vtlo::Set_OXN_Directory(root);
        vtlo::Temp_Directory = tmp;
        vtlo::Temp_Directory_Set = true;
        vtlo::Set_Uncompress_Command("");
        vtlo::Set_Cycle_Clock_Year(2024);
    }
    // Undoes only the fixed year. The directories and the unpack command stay as Point set them
    // until the next Point replaces them.
    static void Reset() { vtlo::Set_Cycle_Clock_Year(std::nullopt); }
    static void Locate(int32_t numor, std::string_view instrument, std::string& path, std::optional<int32_t> year,
                       std::optional<int32_t> cycle, std::string* found) {
        vtlo::Get_Numor_Path(numor, instrument, path, year, cycle, found);
    }
    static bool Find_First(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                           std::string& path, std::optional<int32_t> year, std::optional<int32_t> cycle,
                           std::string* found, int32_t* numor) {
        return vtlo::Find_First_Numor(intervals, instrument, path, year, cycle, found, numor);
    }
};

using Numor_Tree_Test = Numor_Tree_Fixture<Current_Numor_Library>;

}  // namespace test_support
