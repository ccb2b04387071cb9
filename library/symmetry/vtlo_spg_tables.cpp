// Fill routines of the built-in space-group tables. The tables themselves are
// constant data (the generated ..._table.cpp files); a fill only records that
// it has run, so the flags keep their meaning for the readers that test them.
#include "vtlo_spg_tables.h"

namespace vtlo {

std::atomic<bool> Spg_Settings_Filled{false};
std::atomic<bool> Schoenflies_Table_Set{false};
std::atomic<bool> Wyckoff_Table_Set{false};

namespace {

void Mark_Filled(std::atomic<bool>& flag) {
    if (!flag.load(std::memory_order_acquire)) flag.store(true, std::memory_order_release);
}

}  // namespace

void Set_Spg_Settings_Table() { Mark_Filled(Spg_Settings_Filled); }

void Set_Schoenflies_Table() { Mark_Filled(Schoenflies_Table_Set); }

void Set_Wyckoff_Table() { Mark_Filled(Wyckoff_Table_Set); }

void Set_IT_Gen_Table() {}

}  // namespace vtlo
