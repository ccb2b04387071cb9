// The older pattern record: allocation, release by keyword, the error state.
#include <gtest/gtest.h>

#include <string>

#include "legacy/diffraction_patterns/pattern_testing.h"
#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"

using namespace vtlo_legacy;

namespace {

// Checks how a pattern record gets and loses its arrays, and what is left of it when an allocation
// fails. Each test builds a record, allocates or releases through the legacy functions, then
// compares array sizes, element values and flags with what is expected. The error flag and its
// text are globals shared by all the tests, so the fixture clears them before each one. A
// successful call does not clear an earlier error, so a test that provokes one must reset it
// before it can check for a clean result.
const char* const Zero_Dim = " Attempt to allocate Diffraction_Pattern with 0-dimension ";

struct Record : ::testing::Test {
    void SetUp() override { Clear_Pattern_Error(); }
};

// The sizes are asserted before any element is read, so a wrong size ends the helper instead of
// indexing past an array. Indices run from 1 to n. The start values are 0 everywhere except
// Point_Status, which starts at 1.
void expect_all_arrays(const DIFFRACTION_PATTERN_TYPE& p, int32_t n) {
    for (const auto* a : {&p.X, &p.Y, &p.Sigma, &p.Ycalc, &p.Background}) {
        ASSERT_EQ(a->Size(), n);
        for (int32_t i = 1; i <= n; ++i) EXPECT_EQ((*a)(i), 0.0f);
    }
    ASSERT_EQ(p.Point_Status.Size(), n);
    ASSERT_EQ(p.Point_Contributions.Size(), n);
    for (int32_t i = 1; i <= n; ++i) {
        EXPECT_EQ(p.Point_Status(i), 1);
        EXPECT_EQ(p.Point_Contributions(i), 0);
    }
    EXPECT_TRUE(p.Y_Given && p.Ycalc_Given && p.Background_Given && p.Sigma_Given);
    EXPECT_TRUE(p.X_Allocated && p.Y_Allocated && p.Ycalc_Allocated && p.Background_Allocated &&
                p.Sigma_Allocated && p.Status_Allocated);
}

TEST_F(Record, NewRecordHoldsTheStartValues) {
    DIFFRACTION_PATTERN_TYPE p;
    EXPECT_EQ(p.Title.Length(), 180u);
    EXPECT_EQ(p.File_Name.Length(), 512u);
    EXPECT_EQ(p.Pattern_Kind.Length(), 20u);
    EXPECT_EQ(p.X_Label.Length(), 40u);
    EXPECT_TRUE(p.Title.Blank() && p.File_Folder.Blank());
    EXPECT_EQ(p.Npoints, 0);
    EXPECT_TRUE(p.Sigma_Is_Variance);
    EXPECT_FALSE(p.X_Allocated || p.Sigma_Given || p.Constant_Step);
    EXPECT_FALSE(p.X.Allocated() || p.Point_Contributions.Allocated());
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.Conversion(i), 0.0f);
    EXPECT_FALSE(Pattern_Error);
    EXPECT_EQ(Pattern_Error_Text.Length(), 150u);
}

TEST_F(Record, AllocationWithoutAUsableCountFailsAndKeepsTheArrays) {
    DIFFRACTION_PATTERN_TYPE fresh;
    // No count is passed, so the stored Npoints is used, and that is 0 in a new record.
    Legacy_Allocate_Diffraction_Pattern(fresh);
    EXPECT_TRUE(Pattern_Error);
    EXPECT_EQ(Pattern_Error_Text, Zero_Dim);
    EXPECT_FALSE(fresh.X.Allocated());

    for (int32_t count : {0, -3}) {
        Clear_Pattern_Error();
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Allocate_Diffraction_Pattern(p, 7);
        // The marker shows that the old array itself survives; the size alone could not tell it
        // from a fresh array of 7.
        p.Y(3) = 5.0f;
        Legacy_Allocate_Diffraction_Pattern(p, count);
        EXPECT_TRUE(Pattern_Error) << count;
        EXPECT_EQ(Pattern_Error_Text, Zero_Dim);
        // The rejected count is stored even though the arrays keep their 7 points, so after a
        // failure Npoints need not match the array sizes.
        EXPECT_EQ(p.Npoints, count);
        EXPECT_EQ(p.Y.Size(), 7);
        EXPECT_EQ(p.Y(3), 5.0f);
    }
}

TEST_F(Record, ReallocationRestoresStartValuesAndTouchesNothingElse) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, 500);
    // Every array gets values that differ from its start values (status 0 against 1, contributions
    // 9 against 0), so an element that is not reset shows up.
    for (int32_t i = 1; i <= 500; ++i) {
        p.X(i) = p.Y(i) = p.Sigma(i) = p.Ycalc(i) = p.Background(i) = float(i);
        p.Point_Status(i) = 0;
        p.Point_Contributions(i) = 9;
    }
    p.Title = "my title";
    p.Step = 0.05f;
    p.Constant_Step = true;
    // A new record has this flag true, so false is the value that would reveal a reset.
    p.Sigma_Is_Variance = false;
    p.Conversion(1) = 1.54f;
    Legacy_Allocate_Diffraction_Pattern(p, 20);
    EXPECT_FALSE(Pattern_Error);
    EXPECT_EQ(p.Npoints, 20);
    expect_all_arrays(p, 20);
    EXPECT_FALSE(p.Sigma_Is_Variance);
    EXPECT_EQ(p.Title, "my title");
    EXPECT_EQ(p.Step, 0.05f);
    EXPECT_TRUE(p.Constant_Step);
    EXPECT_EQ(p.Conversion(1), 1.54f);

    // Without a count the stored Npoints is used; an earlier error stays.
    Legacy_Allocate_Diffraction_Pattern(p, -1);
    // The failed call left -1 in Npoints, so a usable count must be stored before the call without
    // an argument.
    p.Npoints = 4;
    Legacy_Allocate_Diffraction_Pattern(p);
    expect_all_arrays(p, 4);
    EXPECT_TRUE(Pattern_Error);
    EXPECT_EQ(Pattern_Error_Text, Zero_Dim);
}

TEST_F(Record, AllocationWithoutMemoryReportsAndKeepsTheArrays) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, 3);
    p.Y(2) = 8.0f;
    // The failure has to be armed after the allocation of 3 points, or that one would take it.
    pattern_testing::Fail_Next_Allocation();
    Legacy_Allocate_Diffraction_Pattern(p, 10);
    EXPECT_TRUE(Pattern_Error);
    EXPECT_EQ(Pattern_Error_Text, " Not enough memory to allocate Diffraction_Pattern");
    EXPECT_EQ(p.Y.Size(), 3);
    EXPECT_EQ(p.Y(2), 8.0f);
    // The failure is injected once only.
    Clear_Pattern_Error();
    Legacy_Allocate_Diffraction_Pattern(p, 10);
    EXPECT_FALSE(Pattern_Error);
    expect_all_arrays(p, 10);
}

struct Release_Case {
    const char* mode;
    bool sigma, status, calc;  // what stays allocated
};

TEST_F(Record, ReleaseByKeyword) {
    // Keywords match in any case and with trailing blanks, but only as whole words: "DAT" and
    // "GRA" release nothing. "DATAS" differs from "DATA" in keeping Sigma.
    const Release_Case cases[] = {
        {"DATA", false, false, false},   {"data", false, false, false}, {"Data   ", false, false, false},
        {"DATAS", true, false, false},   {"datas ", true, false, false}, {"RIETV", true, false, true},
        {"rietv", true, false, true},    {"GRAPH", true, true, false},  {"gRaPh  ", true, true, false},
        {"", true, true, true},          {"DAT", true, true, true},     {"GRA", true, true, true},
        {"OTHER", true, true, true},
    };
    for (const auto& c : cases) {
        // A fresh record for each keyword, since a release would otherwise carry over into the
        // next case.
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Allocate_Diffraction_Pattern(p, 5);
        Legacy_Release_Diffraction_Pattern(p, c.mode);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(p.Sigma.Allocated(), c.sigma);
        EXPECT_EQ(p.Sigma_Allocated, c.sigma);
        EXPECT_EQ(p.Sigma_Given, c.sigma);
        EXPECT_EQ(p.Point_Status.Allocated(), c.status);
        EXPECT_EQ(p.Status_Allocated, c.status);
        EXPECT_EQ(p.Ycalc.Allocated(), c.calc);
        EXPECT_EQ(p.Background.Allocated(), c.calc);
        EXPECT_EQ(p.Ycalc_Given && p.Ycalc_Allocated && p.Background_Given && p.Background_Allocated, c.calc);
        // X, Y and the contributions are never released.
        EXPECT_EQ(p.X.Size(), 5);
        EXPECT_EQ(p.Y.Size(), 5);
        EXPECT_EQ(p.Point_Contributions.Size(), 5);
        EXPECT_TRUE(p.X_Allocated && p.Y_Allocated && p.Y_Given);
        EXPECT_EQ(p.Npoints, 5);
    }
    EXPECT_FALSE(Pattern_Error);
}

TEST_F(Record, GraphOnARecordNeverAllocatedClearsOnlyTheFlags) {
    DIFFRACTION_PATTERN_TYPE p;
    // The flags are set by hand with no array behind them, to show that the release resets them
    // even when there is nothing to free. Sigma is outside what "GRAPH" touches, so its flag must
    // stay.
    p.Ycalc_Given = p.Ycalc_Allocated = p.Background_Given = p.Background_Allocated = true;
    p.Sigma_Given = true;
    Legacy_Release_Diffraction_Pattern(p, "GRAPH");
    EXPECT_FALSE(p.Ycalc_Given || p.Ycalc_Allocated || p.Background_Given || p.Background_Allocated);
    EXPECT_TRUE(p.Sigma_Given);
    EXPECT_FALSE(p.Ycalc.Allocated());
}

TEST_F(Record, ClearPatternErrorBlanksTheText) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, 0);
    ASSERT_TRUE(Pattern_Error);
    Clear_Pattern_Error();
    EXPECT_FALSE(Pattern_Error);
    // The text has a fixed width of 150, so cleared means filled with blanks, not empty.
    EXPECT_EQ(Pattern_Error_Text.Str(), std::string(150, ' '));
}

}  // namespace
