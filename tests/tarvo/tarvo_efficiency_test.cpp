// The detector efficiency matrix file: order of the values and the two
// failures, after which every pixel has efficiency 1.
#include <gtest/gtest.h>

#include "programs/tarvo/tarvo_efficiency.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Put;
using tarvo_test::Work_Folder;

// The cases share one folder and one file name, so each pass rebuilds the global state and the
// file before it reads.
TEST(TarvoEfficiency, ValuesAndFailures) {
    Work_Folder w("eff");
    const std::string opened =
        "The detector efficiency matrix file could not be opened. Tarvo will consider an uniform efficiency of 1.";
    const std::string read =
        "The detector efficiency matrix file could not be read properly. Tarvo will consider an uniform efficiency "
        "of 1.";
    struct Row {
        const char* name;
        std::optional<std::string> text;
        std::string message;
        std::array<float, 4> e;  // (1,1), (2,1), (1,2), (2,2)
    };
    // The first index runs fastest: "1 2 3 4" puts 2 at (2,1) and 3 at (1,2). "2*0.5 2*2" stands
    // for 0.5 0.5 2 2. A failed read keeps no partial values: "1 2 3" must leave 1 at (2,1), not
    // 2.
    const std::vector<Row> rows = {
        {"column order", "1 2 3 4\n", "", {1, 2, 3, 4}},
        {"over lines and commas", "1,\n2\n\n3 , 4", "", {1, 2, 3, 4}},
        {"extra values and lines", "5 6 7 8 9\nabc\n", "", {5, 6, 7, 8}},
        {"repeat count", "2*0.5 2*2\n", "", {0.5f, 0.5f, 2, 2}},
        {"missing file", std::nullopt, opened, {1, 1, 1, 1}},
        {"one value short", "1 2 3\n", read, {1, 1, 1, 1}},
        {"a slash ends early", "1 2 / 3 4\n", read, {1, 1, 1, 1}},
        {"null values", "1,,3,4\n", read, {1, 1, 1, 1}},
        {"not a number", "1 2 x 4\n", read, {1, 1, 1, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reset_Tarvo_State();
        det_rows = det_cols = 2;
        Allocate_Pixel_Arrays();
        // Without this the missing file case would find the repeat count case's file and read it
        // without an error. On the first pass there is nothing to remove, which is no error.
        std::filesystem::remove("alphas.dat");
        if (r.text) Put("alphas.dat", *r.text);
        Read_Detector_Efficiency_Matrix("alphas.dat");
        // An empty message in the row means that the read must succeed.
        EXPECT_EQ(err_eff, !r.message.empty());
        EXPECT_EQ(err_eff_mess, r.message);
        EXPECT_EQ((std::array<float, 4>{det_efficiency(1, 1), det_efficiency(2, 1), det_efficiency(1, 2),
                                        det_efficiency(2, 2)}),
                  r.e);
    }
}
