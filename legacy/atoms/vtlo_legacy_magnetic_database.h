// VTLO_Magnetic_Database (older generation): the database of the 1651
// magnetic space groups in process-wide tables.
//
// For every group g (1..1651, its position in the database file) the tables
// hold its BNS and OG numbers and symbols, its magnetic type, its operators
// and lattice translations in the BNS description and, for type 4, in the OG
// description with the OG-BNS transformation, and its Wyckoff sites with
// their positions and moment matrices; besides them two tables of point
// operators (48 non-hexagonal, 24 hexagonal). Translations and position
// constants are fractions: integer numerators over one integer denominator.
//
// Storage is per group, sized to the counts read: a loaded database takes a
// few tens of MB. The tables are read through the functions named after them
// below; every index within the table bounds (96 operators, 6 lattice
// translations, 27 sites, 96 positions) reads back what was stored there and
// entries never stored read 0 (a blank text), as does any index outside the
// bounds or a table that is not allocated. Matrices are indexed (row,
// column) and hold the nine values in the order the files list them, the
// first index running fastest. op_count, wyckoff_count and the site records
// are shared by both descriptions: a type-4 group's OG description replaces
// the BNS values.
//
// Files: the text database "magnetic_data.txt" in the "Databases" folder of
// the folder named by MERIDEX, and the binary cache "magnetic_data.bin" in
// the working folder (the same values back to back: 4-byte little-endian
// integers, texts at their field width). Both readers refuse a count beyond
// the bounds.
//
// Errors: mag_db_error and its 256-character mag_db_error_message, set by the
// text reader, the cache routines and the listings; nothing here prints to
// standard output except the listings, and nothing stops the run. A failed
// read leaves the tables holding what was read up to the fault. Nothing is
// locked: the tables are used from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr int32_t Mag_DB_Groups = 1651;
inline constexpr int32_t Mag_DB_Nonhex_Ops = 48;
inline constexpr int32_t Mag_DB_Hex_Ops = 24;
inline constexpr int32_t Mag_DB_Max_Ops = 96;        // operators of a group
inline constexpr int32_t Mag_DB_Max_Lattice = 6;     // lattice translations of a description
inline constexpr int32_t Mag_DB_Max_Sites = 27;      // Wyckoff sites of a group
inline constexpr int32_t Mag_DB_Max_Positions = 96;  // positions of a site

// Module state.
extern bool mag_db_allocated;                    // true while the tables are allocated
extern bool mag_db_error;                        // error flag; false after a successful read
extern vtlo::Fixed_String mag_db_error_message;  // 256 characters, blank after a successful read

// Allocates the tables (empty: every entry reads 0 or blank) unless they are
// allocated already; a failed allocation leaves them released.
void Legacy_Magnetic_DB_Tables();
// Releases the tables when allocated.
void Legacy_Free_Magnetic_DB();

// Reads "magnetic_data.txt" under MERIDEX into the tables, allocating them
// when needed. Every call reads the whole file again.
void Legacy_Read_Magnetic_DB();
// The cache "magnetic_data.bin" of the working folder: read into the tables
// (allocated first when needed), or written from them. A save goes through a
// temporary file, so a failed save leaves no magnetic_data.bin of its own.
void Legacy_Read_Magnetic_DB_Binary();
void Legacy_Save_Magnetic_DB_Binary();
// Whether the tables hold a database read whole since they were allocated.
bool Legacy_Magnetic_DB_Filled();

// ---- Listings of group num (1..1651) ----
// Each clears mag_db_error first and writes nothing, setting it, for a group
// outside 1..1651 (" Magnetic group number out of range: ") or tables not
// read (" The magnetic database has not been read").
//
// The report for a reader on lun (6 when absent; whether lun is given also
// chooses one line per lattice translation with its components and one per
// position). With setting_matrix and setting_origin both given, the Wyckoff
// positions in that setting (direct false: the inverse transformation); a
// singular matrix writes one line on standard output only. description
// (type-4 groups only): "BNS", "OG" or another text choosing which Wyckoff
// list is written. Operator symbols follow legacy_hexa. Entries written four
// or three to a line leave the last line open for the next output on lun.
void write_magnetic_data(int32_t num, const int32_t* lun = nullptr,
                         const vtlo::Col_Mat3<float>* setting_matrix = nullptr,
                         const std::array<float, 3>* setting_origin = nullptr, const bool* direct = nullptr,
                         std::optional<std::string_view> description = std::nullopt);
// One labelled item a line, both descriptions whole.
void Legacy_Write_Magnetic_Data_Compact(int32_t num, int32_t lun);
// The same items without labels, one record each, on a unit opened for
// unformatted (framed) or stream output; a failed write sets mag_db_error
// with a message naming the unit.
void Legacy_Write_Magnetic_Data_Binary(int32_t num, int32_t lun);

// ---- The tables (read only) ----
// Point operators, i = 1..48 (non-hexagonal) or 1..24 (hexagonal).
vtlo::Fixed_String nonhex_op_label(int32_t i);  // 8 characters
vtlo::Fixed_String nonhex_op_text(int32_t i);   // 10 characters
int32_t nonhex_op_matrix(int32_t r, int32_t c, int32_t i);
vtlo::Fixed_String hex_op_label(int32_t i);
vtlo::Fixed_String hex_op_text(int32_t i);
int32_t hex_op_matrix(int32_t r, int32_t c, int32_t i);

// Group header.
vtlo::Fixed_String bns_number(int32_t g);  // 12 characters
int32_t bns_number_parts(int32_t k, int32_t g);
vtlo::Fixed_String bns_symbol(int32_t g);  // 14 characters
vtlo::Fixed_String og_number(int32_t g);   // 12 characters
int32_t og_number_parts(int32_t k, int32_t g);
vtlo::Fixed_String og_symbol(int32_t g);   // 14 characters
int32_t mag_type(int32_t g);
int32_t og_bns_matrix(int32_t r, int32_t c, int32_t g);  // type 4
int32_t og_bns_origin(int32_t k, int32_t g);
int32_t og_bns_denom(int32_t g);

// Counts and sites (shared by both descriptions).
int32_t op_count(int32_t g);
int32_t wyckoff_count(int32_t g);
int32_t wyckoff_orbit_size(int32_t s, int32_t g);
int32_t wyckoff_multiplicity(int32_t s, int32_t g);
vtlo::Fixed_String wyckoff_letter(int32_t s, int32_t g);  // 1 character

// BNS description: j an operator or lattice translation, p a position of site s.
int32_t bns_lattice_count(int32_t g);
int32_t bns_lattice_vector(int32_t k, int32_t j, int32_t g);
int32_t bns_lattice_denom(int32_t j, int32_t g);
int32_t bns_op_point(int32_t j, int32_t g);
int32_t bns_op_translation(int32_t k, int32_t j, int32_t g);
int32_t bns_op_denom(int32_t j, int32_t g);
int32_t bns_op_time_reversal(int32_t j, int32_t g);
int32_t bns_wyckoff_offset(int32_t k, int32_t p, int32_t s, int32_t g);
int32_t bns_wyckoff_denom(int32_t p, int32_t s, int32_t g);
int32_t bns_wyckoff_matrix(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g);
int32_t bns_wyckoff_moment(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g);

// OG description (type 4).
int32_t og_lattice_count(int32_t g);
int32_t og_lattice_vector(int32_t k, int32_t j, int32_t g);
int32_t og_lattice_denom(int32_t j, int32_t g);
int32_t og_op_point(int32_t j, int32_t g);
int32_t og_op_translation(int32_t k, int32_t j, int32_t g);
int32_t og_op_denom(int32_t j, int32_t g);
int32_t og_op_time_reversal(int32_t j, int32_t g);
int32_t og_wyckoff_offset(int32_t k, int32_t p, int32_t s, int32_t g);
int32_t og_wyckoff_denom(int32_t p, int32_t s, int32_t g);
int32_t og_wyckoff_matrix(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g);
int32_t og_wyckoff_moment(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g);

}  // namespace vtlo_legacy
