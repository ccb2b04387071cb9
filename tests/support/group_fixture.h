// Groups for the identification tests: closed from the generators of a Hall
// symbol, or from a generator text; each step is expected to succeed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo_test {

inline vtlo::SPG_TYPE Hall_Group(const std::string& hall) {
    using namespace vtlo;
    std::vector<std::string> gen;
    int32_t ngen = 0;
    Clear_Error();
    Get_Generators_from_Hall(hall, gen, ngen);
    EXPECT_EQ(Lib_Error.ierr, 0) << hall << ": " << Lib_Error.msg;
    SPG_TYPE g;
    Set_Group_From_Generators(gen, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << hall << ": " << Lib_Error.msg;
    return g;
}

inline vtlo::SPG_TYPE Gen_String_Group(const std::string& gens) {
    using namespace vtlo;
    SPG_TYPE g;
    Clear_Error();
    Set_Group_From_Gen_String(gens, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << gens << ": " << Lib_Error.msg;
    return g;
}

}  // namespace vtlo_test
