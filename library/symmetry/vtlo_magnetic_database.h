// The magnetic space-group database: the in-memory copy of the 1651 magnetic
// space groups (numbers, symbols, type, operators, lattice vectors, Wyckoff
// sites with their coordinate and moment parts) and the two tables of point
// operators the operators refer to; the lookup of the folder that holds the
// database file, and the readers of its text form "magnetic_data.txt" and of
// its binary form "magnetic_data.bin".
//
// Storage. The database is held sized to what was read: each group keeps
// exactly its own operators, lattice vectors, sites and positions. Every
// entry is reached through an accessor named after the array it stands for,
// with the indices in the array's order, all 1-based:
//   g group 1..1651, n point operator 1..48 (non-hexagonal) or 1..24
//   (hexagonal), (i, c) row and column of a 3x3 matrix, m vector component
//   1..3, p part of a number, j operator 1..96, v lattice vector 1..6,
//   s Wyckoff site 1..27, k position of a site 1..96.
// An entry beyond the group's counts, an index outside these ranges, and any
// read while nothing is loaded give 0 (integers) or an empty text. Texts are
// held cut to their field width (8, 10, 12, 14, 27 and 1 characters) without
// trailing blanks; an empty text is an all-blank field.
//
// A group of magnetic type 4 carries two descriptions, BNS then OG. They
// share the counts mdb_nops, mdb_nwyck and the site entries (mdb_wyck_npos,
// mdb_wyck_mult, mdb_wyck_letter), which hold the OG description's values;
// the readers refuse a file whose OG operator, site or position counts differ
// from the BNS ones. Lattice vectors have a count of their own per
// description (mdb_nlat, mdb_og_nlat).
//
// Loading. A reader parses the whole file into a new database and publishes
// it only when the read was complete and every count lay within its limit;
// a failed read leaves what was published before untouched (mdb_loaded stays
// false when nothing was). The parsed content of a file is kept for the
// process: a later read of the same file (same resolved path, size and
// modification time) publishes the kept content instead of parsing it again;
// a changed file is parsed again. Every read still clears Lib_Error, runs the
// folder lookup and opens the file, so every failure is still reported.
//
// Errors go to Lib_Error with ierr 1 and the message; flag stays false.
//
// The store is process-wide and not guarded: one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// Limits of the database.
inline constexpr int32_t Mdb_Num_Groups = 1651;  // groups of the file
inline constexpr int32_t Mdb_Num_Nonhex = 48;    // non-hexagonal point operators
inline constexpr int32_t Mdb_Num_Hex = 24;       // hexagonal point operators
inline constexpr int32_t Mdb_Max_Ops = 96;       // operators of one description
inline constexpr int32_t Mdb_Max_Lat = 6;        // lattice vectors of one description
inline constexpr int32_t Mdb_Max_Sites = 27;     // Wyckoff sites of a group
inline constexpr int32_t Mdb_Max_Pos = 96;       // positions listed for one site

// Widths of the text fields.
inline constexpr std::size_t Mdb_Label_Len = 8;      // point-operator label
inline constexpr std::size_t Mdb_Text_Len = 10;      // point-operator text
inline constexpr std::size_t Mdb_Num_Len = 12;       // BNS and OG number texts
inline constexpr std::size_t Mdb_Symb_Len = 14;      // BNS and OG symbols
inline constexpr std::size_t Mdb_Uni_Len = 27;       // UNI symbol
inline constexpr std::size_t Mdb_Letter_Len = 1;     // Wyckoff letter

// File names of the two forms of the database.
inline constexpr const char* Mdb_Text_File = "magnetic_data.txt";
inline constexpr const char* Mdb_Binary_File = "magnetic_data.bin";

// ---------------------------------------------------------------------------
// State and lifecycle

// True once a database has been published (by a reader or by
// Allocate_Magnetic_DBase), false at process start and after
// Deallocate_Magnetic_DBase.
bool mdb_loaded();

// When nothing is loaded: publishes an empty database (every entry 0 or
// blank) and sets mdb_loaded. When something is loaded: changes nothing.
void Allocate_Magnetic_DBase();

// Releases the published database and clears mdb_loaded; does nothing when
// nothing is loaded. The parsed content of the last file read stays kept for
// the next read of the same file.
void Deallocate_Magnetic_DBase();

// ---------------------------------------------------------------------------
// Point-operator tables

std::string mdb_nonhex_label(int32_t n);                   // 8 characters
std::string mdb_nonhex_text(int32_t n);                    // 10 characters
int32_t mdb_nonhex_mat(int32_t i, int32_t c, int32_t n);   // rotation matrix
std::string mdb_hex_label(int32_t n);
std::string mdb_hex_text(int32_t n);
int32_t mdb_hex_mat(int32_t i, int32_t c, int32_t n);

// ---------------------------------------------------------------------------
// Group headers

std::string mdb_bns_num(int32_t g);                     // BNS number text, 12
int32_t mdb_bns_num_parts(int32_t p, int32_t g);        // p = 1..2
std::string mdb_bns_symb(int32_t g);                    // 14
std::string mdb_uni_symb(int32_t g);                    // 27
std::string mdb_og_num(int32_t g);                      // 12
int32_t mdb_og_num_parts(int32_t p, int32_t g);         // p = 1..3
std::string mdb_og_symb(int32_t g);                     // 14
int32_t mdb_mag_type(int32_t g);                        // 1..4
// BNS-OG transformation (type 4 only)
int32_t mdb_bnsog_mat(int32_t i, int32_t c, int32_t g);
int32_t mdb_bnsog_orig(int32_t m, int32_t g);
int32_t mdb_bnsog_den(int32_t g);

// ---------------------------------------------------------------------------
// Counts and sites shared by both descriptions (OG values for type 4)

int32_t mdb_nops(int32_t g);
int32_t mdb_nwyck(int32_t g);
int32_t mdb_wyck_npos(int32_t s, int32_t g);
int32_t mdb_wyck_mult(int32_t s, int32_t g);
std::string mdb_wyck_letter(int32_t s, int32_t g);      // 1 character

// ---------------------------------------------------------------------------
// First (BNS) description

int32_t mdb_nlat(int32_t g);
int32_t mdb_lat_num(int32_t m, int32_t v, int32_t g);
int32_t mdb_lat_den(int32_t v, int32_t g);
// Operator j: point-operator number (hexagonal table for groups 1231 to
// 1502, non-hexagonal table otherwise), translation numerators and their
// denominator, time-reversal sign (1 or -1).
int32_t mdb_op_point(int32_t j, int32_t g);
int32_t mdb_op_trn(int32_t m, int32_t j, int32_t g);
int32_t mdb_op_den(int32_t j, int32_t g);
int32_t mdb_op_tinv(int32_t j, int32_t g);
// Position k of site s: translation numerators and denominator, coordinate
// matrix and moment matrix.
int32_t mdb_wyck_trn(int32_t m, int32_t k, int32_t s, int32_t g);
int32_t mdb_wyck_den(int32_t k, int32_t s, int32_t g);
int32_t mdb_wyck_xyz(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g);
int32_t mdb_wyck_mom(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g);

// ---------------------------------------------------------------------------
// OG description (type 4 only)

int32_t mdb_og_nlat(int32_t g);
int32_t mdb_og_lat_num(int32_t m, int32_t v, int32_t g);
int32_t mdb_og_lat_den(int32_t v, int32_t g);
int32_t mdb_og_op_point(int32_t j, int32_t g);
int32_t mdb_og_op_trn(int32_t m, int32_t j, int32_t g);
int32_t mdb_og_op_den(int32_t j, int32_t g);
int32_t mdb_og_op_tinv(int32_t j, int32_t g);
int32_t mdb_og_wyck_trn(int32_t m, int32_t k, int32_t s, int32_t g);
int32_t mdb_og_wyck_den(int32_t k, int32_t s, int32_t g);
int32_t mdb_og_wyck_xyz(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g);
int32_t mdb_og_wyck_mom(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g);

// ---------------------------------------------------------------------------
// Folder lookup

// The database folder, as it is to be followed by the file name: empty (the
// working folder) or ending in "/". In this order:
//  1. folder given: the folder without trailing blanks (leading blanks kept),
//     "/" added when it is not blank and does not end in "/"; a blank folder
//     is the working folder. Nothing else is consulted.
//  2. variable given: its name without trailing blanks (cut to 40
//     characters); a blank name gives the working folder. Go on at 4.
//  3. neither: the working folder when file_name exists there; otherwise the
//     variable VANTELO_DB.
//  4. the variable's value, "/" added when it does not end in "/"; when it is
//     undefined or blank, MERIDEX's value followed by "/Databases/";
//  5. when that is blank too, the suite's data folders (Mdb_Data_Folders), the
//     first that holds file_name.
// Fails (false, Lib_Error ierr 1 and the message naming MERIDEX, flag left
// alone) when none of them gives a folder. Folders are never cut.
bool Locate_Database_Folder(std::optional<std::string_view> folder, std::optional<std::string_view> variable,
                            std::string_view file_name, std::string& dir);

// The suite's data folders consulted last by the lookup: the installed data
// folder of the build, then the data/ folder of the source tree it was built
// from (both compiled in). A program or a test may replace the list.
std::vector<std::string> Mdb_Data_Folders();
void Set_Mdb_Data_Folders(std::vector<std::string> folders);

// ---------------------------------------------------------------------------
// Readers

// Reads "magnetic_data.txt" from the folder that Locate_Database_Folder finds
// with the two arguments. Clears Lib_Error first.
void Read_Magnetic_Data(std::optional<std::string_view> folder = std::nullopt,
                        std::optional<std::string_view> variable = std::nullopt);

// Reads "magnetic_data.bin", the same values as the text form in the same
// order as raw fields (little-endian 4-byte integers, blank-padded texts of
// their field width). Clears Lib_Error first.
void Read_Magnetic_Binary(std::optional<std::string_view> folder = std::nullopt,
                          std::optional<std::string_view> variable = std::nullopt);

}  // namespace vtlo
