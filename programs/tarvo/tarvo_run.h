// The run over the numors of the configuration, in list order: the lines
// written once per run (twin block, flag legend and header), the library
// read at the start and rewritten at the end, the nudged and end-of-run
// refinements, and per numor the skip rules and the work of tarvo_integrate.h.
//
// Numors come from a loader, so the run can be driven from memory as well
// as from files; the program's loader is Load_Numor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_integrate.h"
#include "programs/tarvo/tarvo_numor.h"

namespace vtlo {

// Loads a numor into `out`; false with the message in err_prog_mess when the
// numor cannot be used.
using Numor_Loader = std::function<bool(int32_t numor, Tarvo_Numor& out)>;

// The numors the loader can find, ascending; false when that is not known.
using Numor_Finder = std::function<bool(std::vector<int32_t>& numors)>;

// The twin block (its lines joined by "\n", beginning with an empty line).
std::string Twin_Block(const Tarvo_Mat3& M);
// The two parts of the flag legend.
std::string Flag_Legend();
// "  Numor  F1   2   3 ... 17".
std::string Flag_Column_Header();

// The numor of the run from the loader's record and per-frame lists.
Tarvo_Numor Numor_From_Record(const Tarvo_Numor_View& rec, int32_t numor, const Tarvo_Frame_List& time,
                              const Tarvo_Frame_List& monitor, const Tarvo_Frame_List& gamma,
                              const Tarvo_Frame_List& scan, const Tarvo_Stack<float>& counts);

// The program's loader: Load_Numor, then the record and lists it filled
// with oriented_counts.
bool Load_Tarvo_Numor(int32_t numor, Tarvo_Numor& out);

// The program's printouts, flattening and ellipse files.
Tarvo_Numor_Hooks Program_Hooks();

// The line for the numors first to last of the list, one after the other,
// that cannot be found in folder: " !!! Numors 001004 to 001010 not found in
// data/ Skipped !!!" (" !!! Numor 001004 not found ..." for one). The numors
// are written in six digits, whole when they have more.
std::string Missing_Numors_Line(int32_t first, int32_t last, const std::string& folder);

// The run after the set-up, over numor_list; the exit status (0 when it
// finished, 1 when the twin UB matrix is singular or the library could not
// be rewritten). hooks are the frame printouts, the flattening and the
// ellipse files of the program. With find, only the numors it gives are
// loaded: each run of numors of the list, one after the other, that it does
// not give is said in one line (Missing_Numors_Line, naming data_dir), so
// the run is over once no later numor of the list can be found; without it
// (or when it does not know) every numor is loaded in turn.
// The results it closes go to the run's set when given one.
int Tarvo_Run(const Numor_Loader& load, const Tarvo_Numor_Hooks& hooks = {}, const Numor_Finder& find = {},
              Result_Set* results = nullptr);

}  // namespace vtlo
