// Loads the magnetic database and prints it through its accessors, for the
// Python checks of the shipped database file.
//
//   magnetic_database_tool            Read_Magnetic_Data with no arguments (the
//                                     default folder lookup), then the dump
//   magnetic_database_tool FOLDER     Read_Magnetic_Data(FOLDER), then the dump
//
// The dump's layout is described in tests/support/mdb_dump.h. On a failed
// read the error message goes to standard error and the exit status is 1.
#include <iostream>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "tests/support/mdb_dump.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: magnetic_database_tool [FOLDER]\n";
        return 2;
    }
    if (argc == 2) {
        vtlo::Read_Magnetic_Data(argv[1]);
    } else {
        vtlo::Read_Magnetic_Data();
    }
    if (vtlo::Lib_Error.ierr != 0) {
        std::cerr << vtlo::Lib_Error.msg << '\n';
        return 1;
    }
    std::ios::sync_with_stdio(false);
    vtlo_test::Mdb_Dump(std::cout);
    return 0;
}
