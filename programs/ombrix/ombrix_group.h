// The space group of a phase from its generator line: the kind word selects
// Set_SpaceGroup (HALL, MHALL, SPGR, SPACEG, GEN, UNI) or
// Set_SpaceGroup_DBase (SHUB: "shubn"; SSG, SUPER, SSPG: "super"); a "::"
// splits off a setting for the database kinds (on a line of another kind a
// setting is refused). Failures set
// Ombrix_Program_Error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The call get_group makes for a line (exposed for tests).
struct OMBRIX_GROUP_CALL {
    bool ok = false;            // false: error (message in error)
    bool dbase = false;         // true: Set_SpaceGroup_DBase, false: Set_SpaceGroup
    std::string text;           // the group text passed
    std::string mode;           // "shubn" or "super" (dbase only)
    std::optional<std::string> setting;  // setting text after "::" (dbase only)
    std::string error;          // the fatal message when !ok
};

// Decodes a generator line into the call to make (no group is set).
OMBRIX_GROUP_CALL parse_generator_line(std::string_view line);

// Makes the library call for a decoded line (Set_SpaceGroup or
// Set_SpaceGroup_DBase); the library's error record tells the outcome.
void Ombrix_Set_Group(const OMBRIX_GROUP_CALL& call, std::unique_ptr<SPG_TYPE>& spg);

// Sets spg from line line_index (1-based) of Ombrix_Crystal_File.
void get_group(int32_t line_index, std::unique_ptr<SPG_TYPE>& spg);

}  // namespace vtlo
