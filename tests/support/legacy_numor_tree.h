// The numor-tree fixture (numor_tree_fixture.h) over the older generation:
// its instrument module pointed at the tree with the default unpack command,
// its error state cleared before and after each test.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/numor_tree_fixture.h"

namespace test_support {

// Adapter of static calls handed to Numor_Tree_Fixture as its template argument, so the fixture's
// tests run against the vtlo_legacy functions. Point changes state shared by the whole process;
// Reset gives back the clock year and clears the error, while the directory, the temporary folder
// and the unpack command stay as set until the next Point. Locate and Find_First pass their
// arguments on unchanged, an absent year or cycle included.
struct Legacy_Numor_Library {
    static void Point(const std::string& root, const std::string& tmp) {
        vtlo_legacy::Legacy_Set_OXN_Directory(root);
        vtlo_legacy::Temp_Directory = tmp;
        vtlo_legacy::Temp_Dir_Exists = true;
        vtlo_legacy::Legacy_Set_Uncompress_Command("");
        // A fixed year keeps results from depending on the day the tests run.
        vtlo_legacy::Legacy_Set_Cycle_Clock_Year(2024);
        // Comes last, so an error raised by the setters above is cleared too.
        vtlo_legacy::Legacy_Init_Err_Instrm_Data();
    }
    static void Reset() {
        vtlo_legacy::Legacy_Set_Cycle_Clock_Year(std::nullopt);
        vtlo_legacy::Legacy_Init_Err_Instrm_Data();
    }
    static void Locate(int32_t numor, std::string_view instrument, std::string& path, std::optional<int32_t> year,
                       std::optional<int32_t> cycle, std::string* found) {
        vtlo_legacy::Legacy_Get_Numor_Path(numor, instrument, path, year, cycle, found);
    }
    static bool Find_First(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                           std::string& path, std::optional<int32_t> year, std::optional<int32_t> cycle,
                           std::string* found, int32_t* numor) {
        return vtlo_legacy::Legacy_Find_First_Numor(intervals, instrument, path, year, cycle, found, numor);
    }
};

using Numor_Tree_Test = Numor_Tree_Fixture<Legacy_Numor_Library>;

}  // namespace test_support
