// The list-directed stream over a text file held in memory (the foundation's
// FILE_TYPE): its lines are read as the lines of a file on disk would be.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_listread.h"

using namespace vtlo;

namespace {

TEST(ListRead, StreamOverATextFileInMemory) {
    FILE_TYPE mem;
    mem.line_count = 2;
    mem.lines = {STRING_ARRAY_TYPE{"10 20"}, STRING_ARRAY_TYPE{"30"}};
    List_Stream fm(mem);
    std::array<int32_t, 3> three{};
    ASSERT_TRUE(fm.Read(three).ok());
    EXPECT_EQ(three[2], 30);
}

}  // namespace
