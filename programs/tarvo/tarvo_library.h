// The peak library of a run: the shapes of well-measured strong peaks, at
// most 1000 entries of 13 values in ascending order of their 2theta (column
// 2), read from <code>.lib at the start and written back at the end.
//
// Columns: 1 numor, 2 2theta, 3 phi, 4 nu (normal beam) or chi, 5..10 the
// quadratic form B11, B22, B33, B12, B13, B23 referred to the standard step
// of 0.05 degree and freed of the scan's coupling, 11 core fraction, 12
// standard volume, 13 deviation of the core fraction.
//
// File: one line per entry, no header, fields of 7, 3 x 9, 6 x 10 and 3 x 9
// columns (F7.0, 3F9.3, 6G10.3, 3F9.3); the numor is written so that seven
// digits fit. Reading goes by the fixed columns and skips, with a warning,
// a line that does not read. Writing goes to a temporary file beside the
// library that is renamed over it only when written whole, so a failed
// write (or run) keeps the old one.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_voxels.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

struct Tarvo_Library {
    Matrix<float> rows{Library_Rows, Library_Cols};  // entry e is row e
    int32_t count = 0;                              // entries in use
};

// A numor in the F7.0 field of the library and .fly lines; one of seven
// digits, which F7.0 cannot hold, is written without its point.
std::string Numor_Field7(float numor);

// The library line of a record (no line end).
std::string Library_Line(const Library_Record& r);

// Reads one library line by its fixed columns; false when a field is not a
// number or the line is blank.
bool Parse_Library_Line(const std::string& line, Library_Record& r);

// Reads the file into lib (count 0 when it is missing or empty); a line that
// does not read is skipped with a warning on standard output. At most 1000
// entries are taken. A name that is no regular file (a device, a pipe) or a
// file that cannot be read gives count 0 with a warning; nothing is read.
void Read_Library(const std::string& file, Tarvo_Library& lib);

// The library a run that read the file `present` at its start would write
// back: the file read as Read_Library reads it (saying nothing of what it
// skips), then each record of `learnt` placed in turn as the run placed it
// (Place_Library_Entry; a full library takes no more), written into `out`
// one line an entry. The merge of a run's library with what other runs put
// there while it worked (Result_Merge); true (a file that cannot be read is
// no library, as at the start of a run).
bool Merge_Library(const std::string& present, const std::vector<Library_Record>& learnt, std::ostream& out);

// Writes entries 1..count to a temporary file beside `file`, then renames it
// over `file`. False (the old file kept, the temporary removed) on failure.
bool Write_Library(const std::string& file, const Tarvo_Library& lib);

// Writes entries 1..count into the open file and finishes it (a result stays
// under its temporary name until it is put in place); false when the file
// was not written whole.
bool Write_Library(Tarvo_File& out, const Tarvo_Library& lib);

// The two numbers that refer a form to the standard step: k = 0.05 / step,
// s = coupling * (pi / 180) * dist * step / pixel_2.
struct Library_Scale {
    double k = 1.0, s = 0.0;
};
Library_Scale Library_Scale_Of(float step, float coupling, float dist, float pixel_2);

// The stored form B (B11, B22, B33, B12, B13, B23) of the quadratic form A of
// a numor with the given step and coupling.
std::array<float, 6> Fold_Form(const Tarvo_Mat3& A, float step, float coupling, float dist, float pixel_2);

// The quadratic form A of the numor from a stored form (the inverse of
// Fold_Form for the same step and coupling).
Tarvo_Mat3 Unfold_Form(const std::array<float, 6>& B, float step, float coupling, float dist, float pixel_2);

// Places a record: appended to an empty library or after a last entry of
// lower 2theta, else replacing the entry of the same numor in place, else
// inserted before the first entry of equal or larger 2theta. False when the
// library is full (nothing changed).
bool Place_Library_Entry(Tarvo_Library& lib, const Library_Record& r);

// The model of a weak reflection at 2theta t: columns 5..13 of the entry or
// interpolation, and the numors it came from (second 0 when one entry).
struct Library_Model {
    std::array<float, 6> form{};  // B11, B22, B33, B12, B13, B23
    float core_fraction = 0.0f;
    float volume = 0.0f;
    float core_sigma = 0.0f;
    int32_t numor_1 = 0, numor_2 = 0;
    int kind = 0;  // 1: below or at entry 1, 2: at or above the last, 3: interpolated
};
// False for an empty library.
bool Library_Model_At(const Tarvo_Library& lib, float t, Library_Model& m);

}  // namespace vtlo
