// The platform layer reports its failures to its caller and never through
// the library's error record: a failed program start or a failing program
// leaves Lib_Error as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo;

namespace {

TEST(PlatformErrors, RunProgramLeavesTheErrorRecordAlone) {
    struct Case {
        std::vector<std::string> argv;
        std::string stdout_file;
        int rc;
    };
    for (const Case& c : std::vector<Case>{{{"sh", "-c", "exit 42"}, "", 42},
                                           {{"vtlo-no-such-program-here", "x"}, "", -1},
                                           {{"true"}, "/nonexistent/dir/out.txt", -1}}) {
        SCOPED_TRACE(c.argv.front());
        Clear_Error();
        std::string error;
        EXPECT_EQ(Run_Program(c.argv, c.stdout_file, &error), c.rc);
        EXPECT_EQ(Lib_Error.ierr, 0) << "the error record is not used";
        EXPECT_FALSE(Lib_Error.flag);
    }
}

}  // namespace
