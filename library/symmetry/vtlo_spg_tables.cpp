// Fill routines of the built-in space-group tables. The tables themselves are
// constant data (the generated ..._table.cpp files; the generator strings and
// the Schoenflies records are the run-time layer's, shared with the older
// generation); a fill only records that it has run, so the flags keep their
// meaning for the readers that test them.
#include "symmetry/vtlo_spg_tables.h"

#include "runtime/vtlo_spg_texts.h"

namespace vtlo {

static_assert(Num_IT_Gen_Rows == Num_Space_Group_Types && Num_Schoenflies_Rows == Num_Space_Group_Types);
static_assert(Schoenflies_Rec_Len == Schoenflies_Row_Len);

constinit const Const_Table<std::string_view> IT_Spg_Gen{IT_Generator_Rows, Num_IT_Gen_Rows};
constinit const Const_Table<std::string_view> Schoenflies_Table{Schoenflies_Rows, Num_Schoenflies_Rows};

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
