// The compiled constants of the older generation's space-group tables, written
// by the generators under tools/ (see each ..._table.cpp) and copied into the
// unit's tables by their fillers. The generator strings and the Schoenflies
// records are the run-time layer's (runtime/vtlo_spg_texts.h), read by both
// generations.
#pragma once

#include <cstdint>

#include "legacy/symmetry_tables/vtlo_space_group_tables.h"

namespace vtlo_legacy {

struct Spg_Setting_Constant {
    int32_t number;
    const char* hm;
    const char* hall;
    int32_t laue;
    int32_t pg;
    int32_t asu[6];
    const char* choice;
};

struct Wyckoff_Constant {
    const char* key;
    int32_t count;
    const char* orbits[Max_Wyckoff_Orbits];
};

extern const Spg_Setting_Constant Spg_Settings_Constants[Num_Spg_Settings];
extern const Wyckoff_Constant Wyckoff_Constants[Num_Wyckoff_Rows];

}  // namespace vtlo_legacy
