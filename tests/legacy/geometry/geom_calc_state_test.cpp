// Error state and point lists of the older structure-geometry module.
#include <gtest/gtest.h>

#include <string>

#include "legacy/geometry/vtlo_geometry_calc.h"

using namespace vtlo_legacy;

namespace {

// Pins down the error message field and the life of a point list: made, filled, reset, partly
// reallocated and freed. Make_Point_List reports through its status, 0 for success and 1 for a
// refused count, and allocates only arrays that are absent. Capacity therefore comes from the
// arrays, not from the count asked for. Expect_Reset checks that state, and its assertions on
// presence and size come first because the loop below them dereferences and indexes the arrays.
void Expect_Reset(const POINT_LIST_TYPE& list, std::size_t capacity) {
    ASSERT_TRUE(list.Labels && list.Tags && list.Coords);
    EXPECT_EQ(list.Num_Points, 0);
    ASSERT_EQ(list.Labels->Size(), capacity);
    ASSERT_EQ(list.Tags->size(), capacity);
    ASSERT_EQ(list.Coords->rows(), 3);
    ASSERT_EQ(static_cast<std::size_t>(list.Coords->cols()), capacity);
    for (std::size_t j = 1; j <= capacity; ++j) {
        EXPECT_EQ((*list.Labels)(j).Str(), std::string(20, ' '));
        EXPECT_EQ((*list.Tags)[j - 1], 0);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ((*list.Coords)(k, static_cast<int>(j)), 0.0f);
    }
}

TEST(GeomCalcState, ResetGivesFalseAndBlankMessage) {
    Geom_Calc_Set_Error(std::string(200, 'x'));
    EXPECT_TRUE(Geom_Calc_Error);
    // The field holds 150 characters; longer text is cut without an error.
    EXPECT_EQ(Geom_Calc_Message.Str(), std::string(150, 'x'));
    Reset_Geom_Calc_Error();
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Str(), std::string(150, ' '));
    Geom_Calc_Set_Error("short");
    // A shorter text is padded with blanks, so nothing of an earlier message shows through.
    EXPECT_EQ(Geom_Calc_Message.Str(), "short" + std::string(145, ' '));
    Reset_Geom_Calc_Error();
}

TEST(GeomCalcState, MakePointListRefusesCountsBelowOne) {
    for (int32_t n : {0, -3}) {
        POINT_LIST_TYPE fresh;
        fresh.Num_Points = 7;
        int32_t status = 99;
        Make_Point_List(n, fresh, status);
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(fresh.Labels || fresh.Tags || fresh.Coords);
        // A refused count touches nothing, not even Num_Points.
        EXPECT_EQ(fresh.Num_Points, 7);

        POINT_LIST_TYPE used;
        Make_Point_List(2, used, status);
        (*used.Labels)(1) = "Fe1";
        used.Num_Points = 1;
        // A list already in use keeps its contents when the new count is refused.
        Make_Point_List(n, used, status);
        EXPECT_EQ(status, 1);
        EXPECT_EQ((*used.Labels)(1).Trimmed(), "Fe1");
        EXPECT_EQ(used.Num_Points, 1);
    }
}

TEST(GeomCalcState, MakePointListAllocatesOnceAndResets) {
    POINT_LIST_TYPE list;
    int32_t status = 99;
    Make_Point_List(5, list, status);
    EXPECT_EQ(status, 0);
    Expect_Reset(list, 5);

    // Filled, then made again for more points: capacity 5 kept, all reset.
    for (int j = 1; j <= 5; ++j) {
        (*list.Labels)(static_cast<std::size_t>(j)) = "O" + std::to_string(j);
        (*list.Tags)[static_cast<std::size_t>(j - 1)] = j;
        for (int k = 1; k <= 3; ++k) (*list.Coords)(k, j) = 0.1f * static_cast<float>(j + k);
    }
    list.Num_Points = 5;
    // Asking for 8 still succeeds with room for 5; check the array sizes before filling.
    Make_Point_List(8, list, status);
    EXPECT_EQ(status, 0);
    Expect_Reset(list, 5);

    // One array absent: only it is allocated, with the new count.
    list.Tags.reset();
    // The arrays now differ in length, 3 tags against 5 labels and coordinates.
    Make_Point_List(3, list, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list.Tags->size(), 3u);
    EXPECT_EQ(list.Labels->Size(), 5u);
    EXPECT_EQ(list.Coords->cols(), 5);
}

TEST(GeomCalcState, FreePointListKeepsTheCount) {
    POINT_LIST_TYPE never;
    never.Num_Points = 4;
    // Freeing a list that was never made is allowed.
    Free_Point_List(never);
    EXPECT_FALSE(never.Labels || never.Tags || never.Coords);
    EXPECT_EQ(never.Num_Points, 4);

    POINT_LIST_TYPE list;
    int32_t status = 0;
    Make_Point_List(2, list, status);
    list.Num_Points = 2;
    Free_Point_List(list);
    EXPECT_FALSE(list.Labels || list.Tags || list.Coords);
    // The count survives the release, so a nonzero Num_Points does not mean the arrays exist.
    EXPECT_EQ(list.Num_Points, 2);
    // After a release the new count does take effect, and Num_Points goes back to 0.
    Make_Point_List(4, list, status);
    Expect_Reset(list, 4);
}

}  // namespace
