// The built-in constants of the element-table module, as the generated
// ..._table.cpp files hold them (tools/gen_legacy_element_tables.py).
#pragma once

#include <cstdint>

namespace vtlo_legacy::element_tables_data {

// Lays down the read-only rows that the fillers copy into the process-wide tables, one plain
// struct for each kind of record. Rows count from 0 and table records from 1, so record i comes
// from row i - 1.
struct Chem_Row {
    const char* symbol;
    const char* name;
    int32_t z;
    float weight, covalent, vdw, volume;
    int32_t states[5];
    float radii[5];
    float scatt, incoh, absorb;
};
extern const Chem_Row Chem_Rows[108];

struct Dispersion_Row {
    const char* symbol;
    float fp[5];
    float fdp[5];
};
extern const Dispersion_Row Dispersion_Rows[98];

struct Mag_Row {
    const char* label;
    float coeff[7];
};
// The extent is part of each array's type, so Fill_Mag accepts a row array only with a table of
// the same capacity.
extern const Mag_Row Mag_J0_Rows[119];
extern const Mag_Row Mag_J2_Rows[97];
extern const Mag_Row Mag_J4_Rows[97];
extern const Mag_Row Mag_J6_Rows[39];

struct Xray_Row {
    const char* symbol;
    int32_t z;
    float a[4];
    float b[4];
    float c;
};
extern const Xray_Row Xray_Rows[214];

}  // namespace vtlo_legacy::element_tables_data
