// Fixed fields of the raw numor files, and the unpacking of compressed
// numors; shared by both library generations.
//
// An integer field: blanks anywhere in it are ignored, an all-blank field
// is 0, a leading sign is allowed. A real field: the same, in fixed or
// exponent notation (E or D, either case); a field without a decimal point
// has `implied` implied decimals (the numor format writes eight). A field
// that is not a number, or does not fit, gives false and leaves out as it
// was or partly set.
#pragma once

#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// Inline: the counts of a large frame go through it field by field.
[[gnu::always_inline]] inline bool Numor_Int_Field(const char* p, std::size_t n, int32_t& out) {
    // The usual form first: leading blanks, an optional sign, digits to the
    // end of the field.
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i == n) {
        out = 0;
        return true;
    }
    bool neg = false;
    if (p[i] == '-' || p[i] == '+') {
        neg = p[i] == '-';
        ++i;
    }
    int64_t v = 0;
    std::size_t d0 = i;
    while (i < n && static_cast<unsigned>(p[i] - '0') < 10u && i - d0 < 18) v = v * 10 + (p[i++] - '0');
    if (i < n) {
        // Blanks inside the field (ignored), or something that is not a digit.
        for (; i < n; ++i) {
            char c = p[i];
            if (c == ' ' || c == '\t') continue;
            if (static_cast<unsigned>(c - '0') >= 10u) return false;
            v = v * 10 + (c - '0');
            if (v > int64_t(INT32_MAX) + 1) return false;
        }
        bool digit = false;
        for (std::size_t k = d0; k < n && !digit; ++k) digit = static_cast<unsigned>(p[k] - '0') < 10u;
        if (!digit) return false;  // a lone sign
    } else if (i == d0) {
        return false;  // a lone sign
    }
    if (neg) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
}


// An 8-character field, the width of the I blocks: the usual form (leading
// blanks, then only digits, at least one) in one pass over the 8 bytes as a
// word; any other form through parse_int_field.
[[gnu::always_inline]] inline bool Numor_Int_Field8(const char* p, int32_t& out) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    constexpr uint64_t ones7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
    const uint64_t x = w ^ 0x3030303030303030ull;  // a digit becomes 0..9
    const uint64_t non_digit = (((x & ones7) + 0x7676767676767676ull) | x) & high;
    const uint64_t b = w ^ 0x2020202020202020ull;  // a blank becomes 0
    const uint64_t blank = ~(((b & ones7) + ones7) | b) & high;
    const uint64_t digit = ~non_digit & high;
    // every byte a blank or a digit, some digit, and no blank after a digit
    // (the first character is the lowest byte)
    if ((blank | digit) == high && digit != 0 && blank < (digit & (~digit + 1))) {
        uint64_t d = x & ~((blank >> 7) * 0xFF);  // leading blanks read as zeros
        d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
        d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
        d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
        out = static_cast<int32_t>(d);
        return true;
    }
    return Numor_Int_Field(p, 8, out);
}

bool Numor_Real_Field(const char* p, std::size_t n, int implied, float& out);

// Passes nlines lines of an open file from byte offset `start`, as the
// frames of a numor read frame by frame are passed over: the offset just
// after the nlines-th line end ("\n"; a last line without one counts too),
// or -1 when the file ends before or cannot be positioned. The file is left
// positioned anywhere after start. The line ends are counted a block at a
// time, without the lines being split or copied.
long long Skip_Numor_Lines(std::FILE* fp, long long start, int32_t nlines);

// Unpacks a compressed numor: runs command (split into words at blanks, the
// compressed path appended as one more argument) by fork/exec, its standard
// output into base_name inside a private folder (mode 0700) made once per
// process under temp_folder. Success only when the program exits 0 and wrote
// a non-empty file: unpacked is then the copy's path. Otherwise the target
// is removed, unpacked empty, status the exit status (-1: not started or an
// unsafe base name) and *error a reason. A blank command is "7z e -y -so".
bool Unpack_Numor_File(const std::string& command, const std::string& temp_folder, const std::string& compressed,
                       std::string_view base_name, std::string& unpacked, int& status, std::string* error = nullptr);

// The private folder of Unpack_Numor_File under temp_folder ("" when it
// cannot be made); the copy of numor text t lies at its path + "/" + t.
std::string Numor_Unpack_Folder(const std::string& temp_folder);

// ---- The numors of a data tree ----
//
// The data-folder search of both generations finds the first numor of a
// run's intervals without looking each numor up in each folder: every folder
// that the numor locator would look in is listed once, and only the numors
// that lie in one are then looked up.

// File-system look-ups of the numor searches of both generations so far (a
// numor's file tested, a folder listed): the tests bound a search's work
// with it.
extern uint64_t Numor_Lookups;

// A folder the numor locator looks in: its path; with sub_prefix, the numors
// lie in its sub-folders "<sub_prefix><d>", d the second of their six
// digits; with compressed, a ".Z" copy of a numor counts too.
struct Numor_Folder {
    std::string path;
    std::string sub_prefix;
    bool compressed = false;
};

// What the locator takes for a numor's file: a regular file (the current
// generation) or anything that is there and is not a folder (the older).
enum class Numor_File_Test { Regular, Not_Folder };

// The numors (0 to 999999, ascending, each once) whose files lie in the
// folders: names of six digits, and of six digits and ".Z" where compressed
// copies count, that pass the test. A folder that is not there (or a name in
// its path that is no folder) holds none. False when one that is there
// could not be listed: the numors are then not known.
bool Numors_In_Folders(const std::vector<Numor_Folder>& folders, Numor_File_Test test, std::vector<int32_t>& numors);

// The numors of the intervals (each from its first to its last, in the
// intervals' order) that are among present (ascending), handed in that
// order to look until it gives true; false when none does.
bool First_Numor_Present(const std::vector<std::array<int32_t, 2>>& intervals, const std::vector<int32_t>& present,
                         const std::function<bool(int32_t)>& look);

// The search of both generations for the first numor of the intervals that
// look finds (look sets the caller's path): the intervals' first numor is
// looked up at once; when look does not find it, folders() gives the
// folders the locator looks in (false: no usable root or temporary folder,
// and no numor is found), the numors present in them (test) are looked up
// in the intervals' order, and where a folder that is there cannot be
// listed every numor of the intervals is looked up in turn. Intervals whose
// first numor is above their last are passed over.
bool First_Numor_Found(const std::vector<std::array<int32_t, 2>>& intervals, Numor_File_Test test,
                       const std::function<bool(int32_t)>& look,
                       const std::function<bool(std::vector<Numor_Folder>&)>& folders);

// A measurement's own wavelength (a scan's, a numor's) against the one a
// run takes in its place (an instrument file's WAVE, a configuration's WAV,
// the first numor's): a measurement whose own lies more than this fraction
// from it is said once, with both.
inline constexpr double Wavelength_Off_Fraction = 0.01;
// That line, one wording for every program: "<source> gives the wavelength
// 1.1, 10 % from the wavelength 1 the run takes (<taken_from>)" (the
// parenthesis left out for an empty taken_from); empty when the two lie
// within the fraction, and when either is no finite number above 0 (a
// wavelength not recorded, 0, says nothing).
std::string Wavelength_Off_Note(std::string_view source, float own, float taken, std::string_view taken_from);

}  // namespace vtlo
