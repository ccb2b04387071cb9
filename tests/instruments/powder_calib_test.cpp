// Calibration record of the multi-cell powder detectors and the text
// calibration readers of K2C, K3E, K8 and K24.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "vtlo_globals.h"
#include "vtlo_oxn_instrm_data.h"

using namespace vtlo;

namespace {

// A record never passed to a reader: no name, no sizes, no positions, no
// tables; and a copy of a filled record is independent of it.
TEST(Calibration_Record, Reset_State_And_Copies) {
    CALIBRATION_DETECTOR_TYPE cal;
    EXPECT_TRUE(cal.name_instrm.empty());
    EXPECT_EQ(cal.ndet, 0);
    EXPECT_EQ(cal.ncells, 0);
    EXPECT_FALSE(cal.posx_set);
    EXPECT_TRUE(cal.posx.empty());
    EXPECT_TRUE(cal.effic.empty());
    EXPECT_TRUE(cal.active.empty());

    cal.name_instrm = "K8";
    cal.ndet = 9;
    cal.ncells = 64;
    cal.posx.assign(9, 1.5f);
    cal.effic = Numor_Table<float>(64, 9, 1.0f);
    cal.active = Numor_Table<uint8_t>(64, 9, 1);
    cal.effic(64, 9) = 2.0f;
    // (cell, detector) with the cell varying fastest: detector 9's column
    // is the last 64 values.
    EXPECT_EQ(cal.effic.data()[64 * 9 - 1], 2.0f);
    EXPECT_EQ(cal.effic.column(9)[63], 2.0f);
    CALIBRATION_DETECTOR_TYPE copy = cal;
    copy.effic(64, 9) = 3.0f;
    EXPECT_EQ(cal.effic(64, 9), 2.0f);
    cal = CALIBRATION_DETECTOR_TYPE{};
    EXPECT_TRUE(cal.effic.empty() && cal.posx.empty() && cal.active.empty());
    EXPECT_EQ(copy.ndet, 9);
}

}  // namespace
