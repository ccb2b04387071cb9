// VTLO_Space_Group_Tables: fillers, removal and the generator lookup.
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"

#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables_data.h"
#include "runtime/vtlo_spg_texts.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Copies compiled-in constants into process-wide tables and looks up a group's generators by
// number or symbol. The constant arrays count from 0 and the tables from 1, so entry i comes from
// constant i - 1. Three tables have no storage until their filler runs, so that must come before
// any element is used. The generator strings have theirs from the start and the lookup writes them
// itself, so it needs no earlier call.
Allocatable_Table<SPG_SETTING_TYPE> Spg_Settings;
Allocatable_Table<Legacy_Wyckoff_Info_Type> Legacy_Wyckoff_Info;
Allocatable_Table<Legacy_Schoenflies_Info_Type> Legacy_Schoenflies_Info;
vtlo::Fixed_String_Array IT_Gen_Strings(Num_IT_Gen_Strings, 120);

bool Tables_Err = false;
vtlo::Fixed_String Tables_Err_Mess(150);

namespace {

constexpr std::string_view Lookup_Failure = " Error in the symbol or number of the space group";

// Characters 12 to 120 of a generator string: what the lookup returns.
std::string_view Generator_List(int n) { return IT_Gen_Strings(static_cast<std::size_t>(n)).View().substr(11); }

// The whole text as an integer (Legacy_Whole_Integer): "14 junk" or "14,"
// is no number, and is then compared as a symbol.
bool Read_Number(std::string_view text, int32_t& n) { return Legacy_Whole_Integer(text, n); }

}  // namespace

std::string Schoenflies_Record(const Legacy_Schoenflies_Info_Type& r) {
    // The same field order in which Legacy_Set_Schoenflies_Info cuts its rows. For the groups with
    // a shifted KO entry the result differs from the source row by that shift.
    return r.Schoenflies.Str() + r.ML.Str() + r.KO.Str() + r.BC.Str() + r.ZA.Str();
}

void Legacy_Set_Spg_Settings_Table() {
    // A table already present keeps its storage, so references to its records stay valid across a
    // refill.
    if (!Spg_Settings.Allocated()) Spg_Settings.Allocate(Num_Spg_Settings);
    for (int i = 1; i <= Num_Spg_Settings; ++i) {
        const Spg_Setting_Constant& c = Spg_Settings_Constants[i - 1];
        SPG_SETTING_TYPE& r = Spg_Settings(i);
        r.number = c.number;
        r.hm = c.hm;
        r.hall = c.hall;
        r.laue = c.laue;
        r.pg = c.pg;
        for (int k = 0; k < 6; ++k) r.asu[static_cast<std::size_t>(k)] = c.asu[k];
        r.choice = c.choice;
    }
}

void Legacy_Set_Wyckoff_Info() {
    if (!Legacy_Wyckoff_Info.Allocated()) Legacy_Wyckoff_Info.Allocate(Num_Wyckoff_Rows);
    for (int i = 1; i <= Num_Wyckoff_Rows; ++i) {
        const Wyckoff_Constant& c = Wyckoff_Constants[i - 1];
        Legacy_Wyckoff_Info_Type& r = Legacy_Wyckoff_Info(i);
        r.HM_Symbol = c.key;
        r.Num_Orbits = c.count;
        // All 26 slots are visited, not just the used ones: with a count of 3, slots 4 to 26 are
        // cleared, which removes text left there since the last fill.
        for (int k = 1; k <= Max_Wyckoff_Orbits; ++k) {
            if (k <= c.count)
                r.Orbits(static_cast<std::size_t>(k)) = c.orbits[k - 1];
            else
                r.Orbits(static_cast<std::size_t>(k)).Clear();
        }
    }
}

void Legacy_Set_Schoenflies_Info() {
    if (!Legacy_Schoenflies_Info.Allocated()) Legacy_Schoenflies_Info.Allocate(Num_Schoenflies_Rows);
    for (int i = 1; i <= Num_Schoenflies_Rows; ++i) {
        const std::string_view c = vtlo::Schoenflies_Rows[i - 1];
        Legacy_Schoenflies_Info_Type& r = Legacy_Schoenflies_Info(i);
        // The fields lie end to end at offsets 0, 6, 23, 41 and 73, the last one ending at 91;
        // changing one width moves all that follow.
        r.Schoenflies = c.substr(0, 6);
        r.ML = c.substr(6, 17);
        // The KO entries of groups 38 to 41 and 57 stand one place further
        // right in this generation's table: a blank, then their minus sign.
        const bool shifted_ko = (i >= 38 && i <= 41) || i == 57;
        // The added blank takes one of the field's 18 places, so only 17 characters are taken from
        // the row and its last KO character is left out.
        r.KO = shifted_ko ? " " + std::string(c.substr(23, 17)) : std::string(c.substr(23, 18));
        r.BC = c.substr(41, 32);
        r.ZA = c.substr(73, 18);
    }
}

void Set_IT_Gen_Table() {
    for (int n = 1; n <= Num_IT_Gen_Strings; ++n) IT_Gen_Strings(static_cast<std::size_t>(n)) = vtlo::IT_Generator_Rows[n - 1];
}

// References to records taken earlier are invalid after a removal.
void Legacy_Remove_Spg_Settings_Table() { Spg_Settings.Deallocate(); }
void Legacy_Remove_Wyckoff_Table() { Legacy_Wyckoff_Info.Deallocate(); }
void Legacy_Remove_Schoenflies_Table() { Legacy_Schoenflies_Info.Deallocate(); }

void Legacy_Get_IT_Generators(std::string_view symbol, vtlo::Fixed_String& generators) {
    Tables_Err = false;
    // Rewritten at each lookup, so a string changed by a caller cannot influence the result.
    Set_IT_Gen_Table();
    bool found = false;
    int32_t n = 0;
    // A text that reads as a number is never tried as a symbol, even when the number is out of
    // range.
    if (Read_Number(symbol, n)) {
        if (n >= 1 && n <= Num_IT_Gen_Strings) {
            generators = Generator_List(n);
            found = true;
        } else {
            generators = Generator_List(1);
        }
    } else {
        const std::string upper = Legacy_Upper_Case(symbol);
        for (int i = 1; i <= Num_IT_Gen_Strings && !found; ++i) {
            // Upper-cased like the symbol, so case does not matter, and brought to the symbol's
            // length, because the comparison below also compares lengths. The loop stops at the
            // first match, so the lowest group number wins.
            const std::string field =
                vtlo::Fixed_Text(Legacy_Upper_Case(IT_Gen_Strings(static_cast<std::size_t>(i)).View().substr(0, 10)),
                                 symbol.size());
            if (field == upper) {
                generators = Generator_List(i);
                found = true;
            }
        }
    }
    if (!found) {
        Tables_Err = true;
        Tables_Err_Mess = Lookup_Failure;
    }
}

}  // namespace vtlo_legacy
