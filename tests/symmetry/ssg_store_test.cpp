// Superspace database store: lifecycle and the index checks of the accessors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_ssg_database.h"

using namespace vtlo;

// Starts and ends with a release, so the result doesn't depend on whether an earlier test left the
// store allocated.
TEST(SsgStore, AllocationLifecycle) {
    Deallocate_SSG_DBase();
    EXPECT_FALSE(SSG_DBase_Allocated());
    Deallocate_SSG_DBase();  // release without allocation does nothing
    EXPECT_FALSE(SSG_DBase_Allocated());

    // A code and text that no routine here would produce are planted first, so a clear or an
    // overwrite by either routine shows in the final two checks.
    Lib_Error.ierr = 5;
    Lib_Error.msg = "kept";
    Allocate_SSG_DBase();
    EXPECT_TRUE(SSG_DBase_Allocated());
    // A second allocation of a live store is accepted and isn't counted: the single release below
    // is enough to empty it.
    Allocate_SSG_DBase();
    EXPECT_TRUE(SSG_DBase_Allocated());
    Deallocate_SSG_DBase();
    EXPECT_FALSE(SSG_DBase_Allocated());
    // neither routine touches the error record
    EXPECT_EQ(Lib_Error.ierr, 5);
    EXPECT_EQ(Lib_Error.msg, "kept");
    Clear_Error();
}

TEST(SsgStore, FreshStoreReadsAsCleared) {
    // Releasing before allocating forces a new store, so the zeros read below can't be confused
    // with what earlier code left.
    Deallocate_SSG_DBase();
    Allocate_SSG_DBase();
    // Allocation leaves the error record alone, so it is cleared here for the check after the
    // loops to report on the accessors alone.
    Clear_Error();
    // First, inner and last class number; indices count from 1, and the matrix and centring reads
    // also use the upper end of their other extents.
    for (int32_t n : {1, 161, SSG_Max_Classes}) {
        EXPECT_EQ(ssg_class_nmod(n), 0);
        EXPECT_EQ(ssg_class_ncentring(n), 0);
        EXPECT_EQ(ssg_class_label(n), "");
        EXPECT_EQ(ssg_class_symbol(n), "");
        EXPECT_EQ(ssg_class_matrix(3, 3, 3, n), 0);
        EXPECT_EQ(ssg_class_centring(7, 16, n), 0);
        EXPECT_EQ(ssg_class_start(n), 0);
    }
    for (int32_t g : {1, 9000, SSG_Max_Groups}) {
        EXPECT_EQ(ssg_group_class(g), 0);
        EXPECT_EQ(ssg_group_nops(g), 0);
        EXPECT_EQ(ssg_group_label(g), "");
        EXPECT_EQ(ssg_group_symbol(g), "");
        EXPECT_EQ(ssg_group_ops(7, 7, 48, g), 0);
        EXPECT_EQ(ssg_group_pair_matrix(6, 6, 50, g), 0);
        EXPECT_EQ(ssg_group_pair_vector(7, 50, g), 0);
        EXPECT_EQ(ssg_group_start(g), 0);
    }
    // A refused index also returns 0, as the last test shows for ssg_group_ops, so the zeros above
    // prove a cleared store only if no error was recorded.
    EXPECT_EQ(Lib_Error.ierr, 0);
    Deallocate_SSG_DBase();
}

// Every index of every accessor is checked against its extent: one step
// outside either end is an error naming the slot, never a read.
TEST(SsgStore, IndexOutsideExtentIsAnError) {
    struct Case {
        const char* slot;
        // Holds one call with one index out of range; the value it returns is dropped.
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"ssg_class_nmod", [] { ssg_class_nmod(0); }},
        {"ssg_class_nmod", [] { ssg_class_nmod(323); }},
        {"ssg_class_value2", [] { ssg_class_value2(-1); }},
        {"ssg_class_value3", [] { ssg_class_value3(323); }},
        {"ssg_class_nlist", [] { ssg_class_nlist(323); }},
        {"ssg_class_list", [] { ssg_class_list(4, 1); }},
        {"ssg_class_list", [] { ssg_class_list(1, 323); }},
        {"ssg_class_label", [] { ssg_class_label(323); }},
        {"ssg_class_symbol", [] { ssg_class_symbol(0); }},
        {"ssg_class_matrix", [] { ssg_class_matrix(4, 1, 1, 1); }},
        {"ssg_class_matrix", [] { ssg_class_matrix(1, 0, 1, 1); }},
        {"ssg_class_matrix", [] { ssg_class_matrix(1, 1, 4, 1); }},
        {"ssg_class_matrix", [] { ssg_class_matrix(1, 1, 1, 323); }},
        {"ssg_class_ncentring", [] { ssg_class_ncentring(323); }},
        {"ssg_class_centring", [] { ssg_class_centring(8, 1, 1); }},
        {"ssg_class_centring", [] { ssg_class_centring(1, 17, 1); }},
        {"ssg_class_start", [] { ssg_class_start(323); }},
        {"ssg_group_value1", [] { ssg_group_value1(16698); }},
        {"ssg_group_class", [] { ssg_group_class(0); }},
        {"ssg_group_parent", [] { ssg_group_parent(16698); }},
        {"ssg_group_label", [] { ssg_group_label(16698); }},
        {"ssg_group_symbol", [] { ssg_group_symbol(0); }},
        {"ssg_group_nops", [] { ssg_group_nops(16698); }},
        {"ssg_group_ops", [] { ssg_group_ops(8, 1, 1, 1); }},
        {"ssg_group_ops", [] { ssg_group_ops(1, 8, 1, 1); }},
        {"ssg_group_ops", [] { ssg_group_ops(1, 1, 49, 1); }},
        {"ssg_group_ops", [] { ssg_group_ops(1, 1, 1, 16698); }},
        {"ssg_group_npairs", [] { ssg_group_npairs(0); }},
        {"ssg_group_pair_matrix", [] { ssg_group_pair_matrix(7, 1, 1, 1); }},
        {"ssg_group_pair_matrix", [] { ssg_group_pair_matrix(1, 1, 51, 1); }},
        {"ssg_group_pair_vector", [] { ssg_group_pair_vector(8, 1, 1); }},
        {"ssg_group_pair_vector", [] { ssg_group_pair_vector(1, 51, 1); }},
        {"ssg_group_start", [] { ssg_group_start(16698); }},
    };
    // The store is allocated so that the index is the only thing wrong with the calls.
    Allocate_SSG_DBase();
    for (const auto& c : cases) {
        // Without this, the code 1 left by one case would let the next pass even if its call
        // reported nothing.
        Clear_Error();
        c.call();
        EXPECT_EQ(Lib_Error.ierr, 1) << c.slot;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the colon after the name keeps a longer accessor name from matching.
        EXPECT_EQ(Lib_Error.msg.rfind(std::string(c.slot) + ": index (", 0), 0u) << Lib_Error.msg;
    }
    Clear_Error();
    // One case checked in full: the value is 0, and the message lists the four indices and then
    // their four ranges. Only the third index, 49 against 1..48, is outside.
    EXPECT_EQ(ssg_group_ops(1, 1, 49, 1), 0);
    EXPECT_EQ(Lib_Error.msg, "ssg_group_ops: index (1, 1, 49, 1) outside (1..7, 1..7, 1..48, 1..16697)");
    Clear_Error();
    Deallocate_SSG_DBase();
}
