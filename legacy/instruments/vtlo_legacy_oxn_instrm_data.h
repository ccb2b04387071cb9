// VTLO_OXN_INSTRM_DATA (older generation): raw numor records of the
// single-crystal and powder instruments, the module's error state, its
// folders and unpack command, the block state of numor files, the current
// instrument and orientation.
//
// Reals are 4-byte floats, integers int32_t, flags bool. Texts of the records
// are blank-padded vtlo::Fixed_String of the length each field gives; the
// folders are kept whole (std::string, ending in "/" once set). Fixed
// 3-vectors are std::array (element k of the text is [k - 1]); 3 x 3
// matrices are vtlo::Col_Mat3 ((row, column), 1-based); arrays sized at run
// time are column-major and 1-based (vtlo::Col_Matrix, Legacy_Array3); an
// empty one is "not allocated".
//
// All state is process-wide and single-threaded. Failures set Instrm_Error
// and replace Instrm_Error_Message (150 characters, a longer text cut);
// callers test the flag right after each call. The block parsers and the
// numor readers clear the flag on entry and leave the message;
// Legacy_Init_Err_Instrm_Data clears both. Nothing here stops the program.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

// ---- Arrays of three indices ------------------------------------------------

// A column-major array of n1 x n2 x n3 elements, 1-based: (i, j, k) lies at
// (i - 1) + n1 * ((j - 1) + n2 * (k - 1)). Empty (not allocated) when any
// extent is not positive.
template <class T>
class Legacy_Array3 {
public:
    Legacy_Array3() = default;
    Legacy_Array3(int32_t n1, int32_t n2, int32_t n3, T value = T{}) { Allocate(n1, n2, n3, value); }
    void Allocate(int32_t n1, int32_t n2, int32_t n3, T value = T{}) {
        if (n1 <= 0 || n2 <= 0 || n3 <= 0) {
            Release();
            return;
        }
        n_ = {n1, n2, n3};
        a_.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3), value);
    }
    void Release() {
        n_ = {0, 0, 0};
        a_.clear();
        a_.shrink_to_fit();
    }
    bool Allocated() const { return !a_.empty(); }
    int32_t Extent(int d) const { return n_[static_cast<std::size_t>(d - 1)]; }  // d = 1, 2, 3
    T& operator()(int32_t i, int32_t j, int32_t k) { return a_[index(i, j, k)]; }
    const T& operator()(int32_t i, int32_t j, int32_t k) const { return a_[index(i, j, k)]; }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }
    bool operator==(const Legacy_Array3&) const = default;

private:
    std::size_t index(int32_t i, int32_t j, int32_t k) const {
        return static_cast<std::size_t>(i - 1) +
               static_cast<std::size_t>(n_[0]) *
                   (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(n_[1]) * static_cast<std::size_t>(k - 1));
    }
    std::array<int32_t, 3> n_{0, 0, 0};
    std::vector<T> a_;
};

// ---- Numor records ------------------------------------------------------------

// The open K21 numor file of a single-crystal record and what its reader
// remembers of it. A record holds at most one open file; it is closed when
// the record reads another file, is reset or destroyed. Copying a record
// copies its data, not the file: the copy starts with none.
struct K21_File_State {
    std::FILE* file = nullptr;               // the open numor file, or none
    bool header_valid = false;               // the header of `filename` was read without error
    int64_t file_size = -1;                  // size and modification time (ns) when the header was read
    int64_t file_mtime = 0;
    std::vector<int64_t> frame_offsets;      // byte offset of the start of each frame passed, 1-based as [f - 1]

    K21_File_State() = default;
    K21_File_State(const K21_File_State&) {}
    K21_File_State& operator=(const K21_File_State& o) {
        if (this != &o) Close();
        return *this;
    }
    K21_File_State(K21_File_State&& o) noexcept { Take(o); }
    K21_File_State& operator=(K21_File_State&& o) noexcept {
        if (this != &o) {
            Close();
            Take(o);
        }
        return *this;
    }
    ~K21_File_State() { Close(); }
    // Closes the file and forgets everything remembered of it.
    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
        header_valid = false;
        file_size = -1;
        file_mtime = 0;
        frame_offsets.clear();
    }

private:
    void Take(K21_File_State& o) {
        file = o.file;
        header_valid = o.header_valid;
        file_size = o.file_size;
        file_mtime = o.file_mtime;
        frame_offsets = std::move(o.frame_offsets);
        o.file = nullptr;
        o.header_valid = false;
        o.file_size = -1;
        o.file_mtime = 0;
        o.frame_offsets.clear();
    }
};

// One run of a powder instrument.
struct POWDER_NUMOR_TYPE {
    int32_t numor = 0;                         // run number
    int32_t principal_angle = 0;               // code of the scanned angle ("Principal  angle: ")
    int32_t calc_angle_type = 0;               // angle-calculation type ("Calc. angl. type: ")
    vtlo::Fixed_String header{32};             // header text of the numor
    vtlo::Fixed_String instrm{12};             // instrument name
    vtlo::Fixed_String title{32};              // title
    vtlo::Fixed_String scantype{8};            // scan type, "2theta"
    std::array<float, 5> angles{};             // phi, chi, omega, gamma, psi (degrees)
    std::array<float, 3> scans{};              // scan start, step, width
    float monitor = 0.0f;                      // monitor counts
    float time = 0.0f;                         // counting time
    float wave = 0.0f;                         // wavelength (angstrom)
    std::array<float, 5> environment{};        // set-point, regulated, sample temperature (K), voltmeter, field
    int32_t npixels = 0;                       // cells per frame: rows of counts
    int32_t nframes = 0;                       // frames: columns of tmc_ang and counts
    int32_t nangles = 0;                       // angles per frame
    std::array<int32_t, 11> int_desc{};        // integers taken from the numor's I block
    vtlo::Col_Matrix<float> tmc_ang;           // per frame: time, monitor, then the reader's values
    vtlo::Col_Matrix<float> counts;            // npixels x nframes
};

// One run of a single-crystal instrument.
struct SXTAL_NUMOR_TYPE {
    vtlo::Fixed_String filename{512};          // path of the file read by the K21 reader, blank otherwise
    int32_t numor = 0;                         // run number
    int32_t principal_angle = 0;               // code of the scanned angle
    int32_t calc_angle_type = 0;               // angle-calculation type
    vtlo::Fixed_String header{32};             // header text; characters 22-23 a two-digit year (K5, K12)
    vtlo::Fixed_String instrm{12};             // instrument name
    vtlo::Fixed_String title{60};              // title
    vtlo::Fixed_String scantype{8};            // scan type, "q-scan"
    std::array<float, 3> hkl_min{};            // first h, k, l of a scan in reciprocal space
    std::array<float, 3> hkl_max{};            // last h, k, l
    std::array<float, 5> angles{};             // phi, chi, omega, gamma, psi (degrees)
    vtlo::Col_Mat3<float> ub{};                // UB matrix of the numor
    std::array<float, 3> delta_hkl{};          // step in h, k, l
    std::array<float, 3> scans{};              // scan start, step, width
    float preset = 0.0f;                       // counting preset
    float wave = 0.0f;                         // wavelength (angstrom)
    float fblock30 = 0.0f;                     // value 30 of the first F block, as read
    float coupling_fact = 0.0f;                // coupling factor
    std::array<float, 5> environment{};        // set-point, regulated, sample temperature (K), voltmeter, field
    int32_t npixels = 0;                       // pixels per frame: rows of counts
    int32_t nframes = 0;                       // frames: columns of tmc_ang and counts
    int32_t nangles = 0;                       // angles per frame
    std::array<int32_t, 11> int_desc{};        // integers taken from the numor's I block
    int32_t header_lines = 0;                  // lines before the first frame block (K21)
    int32_t frame_lines = 0;                   // lines of one frame block, marker included (K21)
    std::vector<int32_t> selected_frames;      // frames chosen for reading (K21); empty: not allocated
    vtlo::Col_Matrix<float> tmc_ang;           // per frame: time, monitor, total counts, the angles
    vtlo::Col_Matrix<float> counts;            // npixels x nframes, the detector's own pixel order
    K21_File_State k21;                        // the K21 reader's open file (not part of the data)
};

// An array of records that may be allocated with no elements.
template <class T>
using Legacy_Numor_Array = std::optional<std::vector<T>>;

// (Re)create numors with max(n, 0) records, each reset: texts blank, numbers
// 0, the sizes stored as given; when nframes > 0, tmc_ang (nangles x
// nframes) and counts (npixels x nframes) are made, zero, for positive
// extents. Note the order npixels, nangles, nframes. Nothing reported.
void Legacy_Initialize_Powder_Numors(int32_t n, int32_t npixels, int32_t nangles, int32_t nframes,
                                     Legacy_Numor_Array<POWDER_NUMOR_TYPE>& numors);
void Legacy_Initialize_Sxtal_Numors(int32_t n, int32_t npixels, int32_t nangles, int32_t nframes,
                                    Legacy_Numor_Array<SXTAL_NUMOR_TYPE>& numors);

// Reset one record (every field, its K21 file closed) and size it; each
// size optional (0 when absent), the order nangles, npixels, nframes.
void Legacy_Initialize_Sxtal_Numor(SXTAL_NUMOR_TYPE& num, std::optional<int32_t> nangles = std::nullopt,
                                   std::optional<int32_t> npixels = std::nullopt,
                                   std::optional<int32_t> nframes = std::nullopt);
void Legacy_Initialize_Powder_Numor(POWDER_NUMOR_TYPE& num, std::optional<int32_t> nangles = std::nullopt,
                                    std::optional<int32_t> npixels = std::nullopt,
                                    std::optional<int32_t> nframes = std::nullopt);

// ---- Module state -------------------------------------------------------------

inline constexpr std::size_t Instrm_Message_Length = 150;

extern bool Instrm_Error;                       // true after a failure of the module
extern vtlo::Fixed_String Instrm_Error_Message;  // 150 characters, blank-padded

// Instrm_Error false, the message 150 blanks.
void Legacy_Init_Err_Instrm_Data();
// Instrm_Error true and the message replaced by text (cut at 150).
void Legacy_Set_Instrm_Error(std::string_view text);

// Folders, each ending in "/" once set; kept whole.
extern std::string OXN_Directory;          // data root; initially the build's default data root
extern bool OXN_Dir_Exists;                // OXN_Directory names an existing folder
extern std::string Temp_Directory;         // receives unpacked numors; initially the default data root
extern bool Temp_Dir_Exists;
extern std::string Instrm_Directory;       // numors of the instrument in use; blank at the start
extern bool Instrm_Directory_Exists;
extern std::string Instrm_Geometry_Directory;  // instrument files; blank at the start
extern bool Instrm_Geometry_Directory_Exists;
extern std::string Uncompress_Command;     // writes an unpacked ".Z" numor to standard output; blank at the start
extern int32_t Cycle_Year;                 // two-digit year of the cycle-label stepping
extern int32_t Cycle_Number;               // its cycle, 7 down to 1

// The build's default data root, ending in "/".
const std::string& Legacy_Default_OXN_Directory();

// ---- Blocks of numor files -------------------------------------------------------

// The lines of a numor file as the block routines see them, 1-based: line i
// is its first 80 characters (a shorter line reads as if padded with
// blanks). It views the caller's lines, which must outlive it.
class Numor_Lines {
public:
    Numor_Lines(const vtlo::Fixed_String_Array& lines)
        : kind_(Kind::fixed), fixed_(&lines), size_(static_cast<int32_t>(lines.Size())) {}
    Numor_Lines(const std::vector<std::string>& lines)
        : kind_(Kind::strings), strings_(&lines), size_(static_cast<int32_t>(lines.size())) {}
    Numor_Lines(const std::vector<std::string_view>& lines)
        : kind_(Kind::views), views_(&lines), size_(static_cast<int32_t>(lines.size())) {}
    int32_t Size() const { return size_; }
    // Line i (1 <= i <= Size()) cut at 80 characters, not padded.
    std::string_view operator()(int32_t i) const {
        std::string_view s;
        switch (kind_) {
            case Kind::fixed: s = (*fixed_)(static_cast<std::size_t>(i)).View(); break;
            case Kind::strings: s = (*strings_)[static_cast<std::size_t>(i - 1)]; break;
            case Kind::views: s = (*views_)[static_cast<std::size_t>(i - 1)]; break;
        }
        return s.substr(0, s.size() < 80 ? s.size() : 80);
    }

private:
    enum class Kind { fixed, strings, views };
    Kind kind_;
    const vtlo::Fixed_String_Array* fixed_ = nullptr;
    const std::vector<std::string>* strings_ = nullptr;
    const std::vector<std::string_view>* views_ = nullptr;
    int32_t size_;
};

// Block letters in table order: R A S F I J V (1 to 7).
inline constexpr std::string_view Numor_Block_Letters = "RASFIJV";

// Block state, replaced by every count and every parse.
extern std::array<int32_t, 7> block_counts;   // marker lines per letter among the lines counted last
extern Legacy_Array3<int32_t> block_lines;    // (letter, occurrence, 1 = first | 2 = last); empty: no marker
extern vtlo::Fixed_String_Array block_text;   // 80-character text lines of the block parsed last
extern int32_t block_text_count;              // its n_text
extern std::vector<float> block_reals;        // values of the F block parsed last
extern int32_t block_real_count;
extern std::vector<int32_t> block_ints;       // values of the I or J block parsed last
extern int32_t block_int_count;
extern bool header_only;                      // the readers stop after the header while true

// block_counts from lines(1..n); a line shorter than ten characters is no marker.
void Legacy_Count_Numor_Blocks(Numor_Lines lines, int32_t n);
// block_lines from lines(1..n) and block_counts.
void Legacy_Find_Numor_Blocks(Numor_Lines lines, int32_t n);

// The parsers of one block lines(first..last). Each clears Instrm_Error,
// resets what it fills and frees block_text (and its value array); a
// marker that is not the parser's, or a block the lines do not have, gives
// " A bad Block X-Type has been found" and reads nothing. Every line index
// is bounded by last and by the lines; values past the count are ignored. A
// field that is not a number gives " Bad number in block X at line n".
void Legacy_Read_R_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& numor, int32_t& r_third);
void Legacy_Read_A_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& nchars,
                         vtlo::Fixed_String& a_text);
void Legacy_Read_F_Block(Numor_Lines lines, int32_t first, int32_t last);
void Legacy_Read_I_Block(Numor_Lines lines, int32_t first, int32_t last);
void Legacy_Read_J_Block(Numor_Lines lines, int32_t first, int32_t last);

// An S block: item1..item4 and item6 receive fields 1 to 4 and 6 of its
// count line, field 5 is block_text_count, the text lines follow. A V block:
// block_text holds every line after the marker up to last (block_text_count
// = last - first). Both clear the error state (flag and message) first and
// reset what they fill; a block the lines do not have (first 0 or past the
// lines, last before first) or a wrong marker gives " A bad Block S-Type has
// been found" (V-Type) and reads nothing. Lines are read only up to last and
// the lines given: an S count line past last reads as blank, a text line
// past it gives " Impossible to read a line for this block!" (the lines
// before kept), a field that is not an integer (or a text count beyond the
// lines given) " Bad number in block S at line " + n.
void Legacy_Read_S_Block(Numor_Lines lines, int32_t first, int32_t last, int32_t& item1, int32_t& item2,
                         int32_t& item3, int32_t& item4, int32_t& item6);
void Legacy_Read_V_Block(Numor_Lines lines, int32_t first, int32_t last);

// header_lines: lines before the first S marker; frame_lines: the first
// frame's lines, its marker included. Clears the error state; the file is
// read through a stream of its own, closed before returning.
void Legacy_Get_Numor_Frames(std::string_view file_name, int32_t& header_lines, int32_t& frame_lines);

// ---- Folders and numor location ---------------------------------------------------

// A folder text is taken without its trailing blanks and, when not empty,
// gets a "/" unless it ends in "/" or "\"; it exists when
// Legacy_Directory_Exists says so. Messages quote the folder as set.

// path := the numor's file in the data tree: root + label + "/" + instr +
// "/" [+ sub "/"] + six digits, instr the name left-adjusted, cut to 8
// characters and lower-cased (sub: instr + "_" + the numor's second digit
// for k2e, k24, k5, k17, k21, k18). Tried in order: the folder of year and
// cycle (both given) with ".Z", "data", "data-1", then the cycles from
// today's back with ".Z". The folders are set up first while the data root
// does not exist. A ".Z" copy is unpacked into the process's private folder
// and path names the copy (found_path the ".Z" file); a failed unpacking
// stops the search with " => Unpacking failed: " + file + " (exit status n)"
// on unit 6. Nothing found: path and found_path blank. Instrm_Error is not
// touched.
void Legacy_Get_Numor_Path(int32_t numor, std::string_view instrument, std::string& path,
                           std::optional<int32_t> year = std::nullopt, std::optional<int32_t> cycle = std::nullopt,
                           std::string* found_path = nullptr);

// The first numor of the intervals (each from its first to its last, in the
// intervals' order) that Legacy_Get_Numor_Path finds, with the path and
// found_path it gives for it and the numor in *numor: the numor, folder and
// unpacking of a search of each numor in turn, in a time set by the tree's
// folders and the numor files in them, not by the intervals' width. The
// first numor is looked up as Legacy_Get_Numor_Path does; then each folder
// that it looks in is listed once and only the numors found there are
// looked up (or, when a folder that is there cannot be listed, every numor
// in turn). False, path and found_path blank, when none is found.
bool Legacy_Find_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                             std::string& path, std::optional<int32_t> year = std::nullopt,
                             std::optional<int32_t> cycle = std::nullopt, std::string* found_path = nullptr,
                             int32_t* numor = nullptr);

// Stores the command that writes an unpacked ".Z" numor to its standard
// output (cut at 512 characters); a blank one means "7z e -y -so".
void Legacy_Set_Uncompress_Command(std::string_view command);

// The cycle labels: start true begins at today's year (last two digits) and
// cycle 7, start false repeats the label, no start steps one cycle back
// (cycle 1 to 7 of the year before, 00 to 99). label: the two-digit year and
// the cycle ("187"), blank once the year reaches 72.
void Legacy_Get_Cycle_Label(vtlo::Fixed_String& label, std::optional<bool> start = std::nullopt);
// The three-character label of a year (two or four digits) and a cycle.
std::string Legacy_Cycle_Label_Text(int32_t year, int32_t cycle);
// Sets the year that "today" has for the cycle labels (tests); nullopt: the clock's.
void Legacy_Set_Cycle_Clock_Year(std::optional<int32_t> year);

// Data root from OXNDATA (else the default data root), temporary folder
// from TEMP, TMP, USERPROFILE (else the system's), both with their flags.
// Neither touches the error state.
void Legacy_Set_Data_Directories();
// The two halves of Legacy_Set_Data_Directories.
void Legacy_Set_Root_Directory();
void Legacy_Set_Temp_Directory();
// Data root from the caller's text; an empty text gives a blank root that
// counts as existing (paths built on it are relative). Clears the error
// state; a folder that does not exist is kept, its flag false, with "The OXN
// directory: '" + folder + "' doesn't exist".
void Legacy_Set_OXN_Directory(std::string_view directory);
// Instrument folder: the working folder when given (an empty one fails with
// "Provided working directory string is empty"); else, from the instrument
// name, data root + cycle label + "/" + name + "/" when year and cycle are
// both given (label: the last three characters of year (I4.4) and cycle
// (I1)), or data root + "data/" + name + "/" (an empty name fails with "An
// instrument name must be at least provided"); with neither, "A working
// directory or an instrument name must be at least provided.". Clears the
// error state first; a folder that does not exist is blanked, with "The
// INSTRM directory: '" + folder + "' doesn't exist".
void Legacy_Set_Instrm_Directory(std::optional<std::string_view> working_dir = std::nullopt,
                                 std::optional<std::string_view> instrument = std::nullopt,
                                 std::optional<int32_t> year = std::nullopt,
                                 std::optional<int32_t> cycle = std::nullopt);
// Geometry folder. Without a folder: blank, counted as existing, the error
// state untouched. With one: the error state cleared; a folder that does not
// exist is blanked with "The INSTRM Geometry directory doesn't exist,
// current directory assumed".
void Legacy_Set_Instrm_Geometry_Directory(std::optional<std::string_view> directory = std::nullopt);

// ---- Single-crystal reading ---------------------------------------------------------

// The K5, K12 and K18 readers: the record reset (texts blank), the header
// from blocks A 1, R 1, A 2, I 1 (values 2, 4, 5, 7, 9, 24, 25-31) and F 1
// (values 1-50), then unless header_only each frame j from blocks F j+1 and
// I j+1 into tmc_ang (nangles + 3 rows: time x 0.001, monitor, total
// counts, angles x 0.001) and counts. Failures (the first one ends the
// reading): " Problems trying to read the Numor for K5 Instrument in file "
// + name; "This numor does not correspond with K5 Format"; "This numor was
// made using Point detector in the K12 Instrument" (K12, K18); a parser's
// own message; " Incomplete header block in file " + name; " Numor sizes
// out of range in file " + name; "Problem reading Time, Monitor, Counts,
// Angles parameters in the Frame: " + frame + ", Numor:" + six digits;
// "Problem reading Counts in the Frame: " + frame.
void Legacy_Read_Numor_K5(std::string_view file_name, SXTAL_NUMOR_TYPE& num);
void Legacy_Read_Numor_K12(std::string_view file_name, SXTAL_NUMOR_TYPE& num);
void Legacy_Read_Numor_K18(std::string_view file_name, SXTAL_NUMOR_TYPE& num);

// Reads a single-crystal numor with the reader of the instrument (K5, K12,
// K18, K21 or K21_HB, upper-cased, leading blanks ignored); frames go to the
// K21 reader only, which is announced by " => Reading ASCII files" on unit 6.
// Clears the error state first. A blank file or instrument name: " No numor
// file name given", " No instrument name given". ".Z" in the file's base
// name: " Numor file is compressed. Please uncompress the numor before to
// use this routine". Another name: " Not Implemented for the SXTAL
// Instrument name: " + the name as given. With header_only true the module's
// header_only is set for the reading and cleared after it.
void Legacy_Read_Sxtal_Numor(std::string_view file_name, std::string_view instrument, SXTAL_NUMOR_TYPE& numor,
                             std::optional<bool> header_only = std::nullopt,
                             std::optional<std::span<const int32_t>> frames = std::nullopt);

// The K21 reader; frames optional (all when absent).
void Legacy_Read_Numor_K21(std::string_view file_name, SXTAL_NUMOR_TYPE& num,
                           std::optional<std::span<const int32_t>> frames = std::nullopt);

// ---- Powder reading ---------------------------------------------------------------

// The powder readers: the record reset (texts blank), the file held as lines
// and its blocks located, the header from blocks R 1, A 1, A 2, I 1 and F 1,
// then the frames (unless header_only, which stops the reading after the
// header values). K8: nine banks of 64 cells, counts (64, 9), tmc_ang (12, 9)
// with column 1 time, monitor, reference angle, the nine bank angles. K3E:
// frame i from blocks F i+1 (nangles + 3 values) and I i+1. K2C: block counts
// (1, 2, 1, 1, 2, 0, 0), all frames in I block 2, each of npixels + nangles +
// 2 values (monitor, time, two-theta, the other angles, the counts). K2E:
// three layouts by block counts, one frame. The first failure ends the
// reading: a block parser's own message, " Problems trying to read the Numor
// for K8 Instrument in file " + name (K2C, K2E, K3E), the instrument's format
// message, " Incomplete header block in file " + name (a header block with
// fewer values than the positions read), " Numor sizes out of range in file "
// + name, and the frame and count messages of each instrument.
void Legacy_Read_Numor_K8(std::string_view file_name, POWDER_NUMOR_TYPE& pnum);
void Legacy_Read_Numor_K2C(std::string_view file_name, POWDER_NUMOR_TYPE& pnum);
void Legacy_Read_Numor_K2E(std::string_view file_name, POWDER_NUMOR_TYPE& pnum);
void Legacy_Read_Numor_K3E(std::string_view file_name, POWDER_NUMOR_TYPE& pnum);

// Named values of a numor block: n entries; empty (n 0, nothing allocated)
// when the block has none. counts_info keeps one name for all its values.
struct BASIC_NUMC_TYPE {
    int32_t n = 0;
    vtlo::Fixed_String_Array names{0, 40};
    vtlo::Fixed_String_Array values{0, 80};
};
struct BASIC_NUMI_TYPE {
    int32_t n = 0;
    vtlo::Fixed_String_Array names{0, 40};
    std::vector<int32_t> values;
};
struct BASIC_NUMR_TYPE {
    int32_t n = 0;
    vtlo::Fixed_String_Array names{0, 40};
    std::vector<float> values;
};

// A numor kept whole as named blocks (the K24 reader's record).
struct GENERIC_NUMOR_TYPE {
    int32_t numor = 0;
    vtlo::Fixed_String instrm{4};         // characters 1-4 of the first A block
    vtlo::Fixed_String expname{10};       // characters 5-14
    vtlo::Fixed_String date{20};          // characters 15-32
    vtlo::Fixed_String title{80};         // the second A block when it holds at most 80 characters
    BASIC_NUMC_TYPE sample_info;          // second A block
    BASIC_NUMR_TYPE diff_optics;          // F block 1: optics and reactor
    BASIC_NUMR_TYPE mono_motors;          // F block 2
    BASIC_NUMR_TYPE diff_motors;          // F block 3
    BASIC_NUMR_TYPE detector_das;         // F block 4: detector and acquisition
    BASIC_NUMI_TYPE acq_flags;            // not filled by the K24 reader
    BASIC_NUMR_TYPE acq_params;           // F block 5
    BASIC_NUMR_TYPE sample_status;        // F block 6
    BASIC_NUMI_TYPE counts_info;          // J block 1: the cell counts
    BASIC_NUMR_TYPE extra_reals;          // not filled by the K24 reader
};

// K24 numors: block counts (1, 2, 1, 6, 0, 1, 0) or "This numor: " + name +
// " does not correspond with K24 Format"; a missing or empty file " Problems
// trying to read the numor for K24 Instrument in file " + name. The powder
// reader takes wave (F 1 value 4), monitor and time (F 5 values 51, 52),
// the temperatures and scan start (F 6 values 2-5), the title joined from
// the "Title :" and "SAMPLE             :" texts of A block 2, and the cells
// of J block 1 (scan step 160 / cells; 0 without cells). The generic reader
// keeps every F block as named reals (names from text lines 2 on, five of
// 16 columns to a line), the cells as named integers and A block 2 as named
// texts: up to 80 characters the four fixed names with the text first; a
// longer text one entry per tab-ended piece, and its rest when not blank,
// each split at its first colon into name and value.
void Legacy_Read_Numor_K24(std::string_view file_name, POWDER_NUMOR_TYPE& pnum);
void Legacy_Read_Numor_Generic_K24(std::string_view file_name, GENERIC_NUMOR_TYPE& gnum);

// Reads a powder numor with the reader of the instrument (K2C, K2E, K3E, K8
// or K24: the name left-adjusted, upper-cased and cut to four characters).
// Clears the error state and resets pnum first. A blank file or instrument
// name: " No numor file name given", " No instrument name given". ".Z" in
// the path's last part (after "/" or "\"): " Numor file is compressed.
// Please uncompress the numor before to use this routine". Another code: "
// Not Implemented for the Powder Instrument name: " + the name as given.
// The path is passed whole. With header_only true the module's header_only
// is set for the reading and cleared after it.
void Legacy_Read_Powder_Numor(std::string_view file_name, std::string_view instrument, POWDER_NUMOR_TYPE& pnum,
                              std::optional<bool> header_only = std::nullopt);

// ---- Detector calibration and numor summation ----------------------------------------

// The calibration of a multidetector powder instrument: posx(ndet) the
// position of each detector, effic and active (npoints x ndet, element
// (point, detector)) its efficiencies and whether a point counts (1 true,
// 0 false). Reset: no arrays, name blank, both counts 0.
struct CALIBRATION_DETECTOR_TYPE {
    vtlo::Fixed_String name{12};                // "K2C", "K3E", "K8" or "K24"
    int32_t ndet = 0;                           // detectors (cells, tubes)
    int32_t npoints = 0;                        // points along one detector
    std::vector<float> posx;                    // ndet angles, as the file gives them
    vtlo::Col_Matrix<float> effic;              // npoints x ndet
    vtlo::Col_Matrix<int32_t> active;           // npoints x ndet
};

// Cell numbers in ascending order of the calibrated cell positions, one per
// cell; empty while no calibration has set it.
extern std::vector<int32_t> calibration_order;

// Calibration readers. Each resets the record (no arrays, name blank, counts
// 0) and clears the error state first; after a failure Instrm_Error is true
// and the record is no usable calibration. K2C (25 x 1; line 2 positions,
// line 3 efficiencies, exactly 25 numbers each), K3E (128 x 128, blocks
// "angles", "zones" and "efficiencies") and K8 (9 x 64, blocks "angles" and
// "effic") read their lines whole; points of efficiency below 0 are
// inactive. After a failure past the missing-file one, K3E and K8 release
// the arrays and K2C keeps them. K24 (N cells from "(N)" on line 1, N in
// 1..10^6, then N positions and N efficiencies in free format) stores 1 / e
// for e > 0 (e <= 0 inactive) and calibration_order, the cells by ascending
// position.
void Legacy_Read_Calibration_File_K2C(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
void Legacy_Read_Calibration_File_K3E(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
void Legacy_Read_Calibration_File_K8(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
void Legacy_Read_Calibration_File_K24(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
// The reader of the instrument: its name without trailing blanks, upper-cased,
// equal to K2C, K3E, K8 or K24; another name resets the record with "
// Problems reading Calibration File for " + name + " Instrument".
void Legacy_Read_Calibration_File(std::string_view file_name, std::string_view instrument,
                                  CALIBRATION_DETECTOR_TYPE& cal);

struct DIFFRACTION_PATTERN_TYPE;

// summed := the active numors of numors(1..n) summed cell by cell (frame 1
// only; flags beyond active's size count as inactive), header values,
// tmc_ang and shape of the first active one, monitor and time summed. With
// calib each count is divided by effic(1, cell); cells inactive or of
// efficiency 0 add nothing. Failures (summed left empty): " Number of
// Numors in the List was zero!"; "Impossible to add the numors selected.
// Not all Numors have the same Wavelength!" (then "... initial Angle!"),
// differences above 0.1 in single precision; "... Not all Numors have the
// same number of cells!" (an active numor with fewer cells or no counts, a
// first active numor without frames); "... The calibration has fewer cells
// than the numors!". No active entry: summed empty, no error.
void Legacy_Sum_Powder_Numors(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                              const std::vector<bool>& active, POWDER_NUMOR_TYPE& summed,
                              const CALIBRATION_DETECTOR_TYPE* calib = nullptr);

// pat := one point per cell of num (frame 1): x = (k - 1) step + start,
// y = sigma = counts(k, 1). With calib, use_positions present takes cell j =
// calibration_order(k) at x = posx(j) + start, use_order present takes it
// on the stepped abscissa (only presence counts). The header from num
// (title + ", Instr: " + instrm + ", Header:" + header), xmin the start,
// ymin and ymax before normalisation. norm >= 0 normalises to that monitor,
// norm < 0 to the counting time -norm (sigma by the factor squared). A zero
// or non-finite divisor: the points unnormalised and "
// Legacy_Powder_Numor_To_DiffPattern: zero monitor or time, pattern not
// normalised"; an order that is unset, short or outside the cells: "
// Legacy_Powder_Numor_To_DiffPattern: the calibration cell order does not
// match the numor", no point written. A numor without cells: the header
// only, xmax the start. Only ever sets Instrm_Error.
void Legacy_Powder_Numor_To_DiffPattern(const POWDER_NUMOR_TYPE& num, DIFFRACTION_PATTERN_TYPE& pat,
                                        std::optional<float> norm = std::nullopt,
                                        const CALIBRATION_DETECTOR_TYPE* calib = nullptr,
                                        std::optional<bool> use_positions = std::nullopt,
                                        std::optional<bool> use_order = std::nullopt);

// ---- Numor addition into a diffraction pattern ----------------------------------------
// Each resets pat and clears the error state first. Only entries 1..n of the
// list whose flag is true take part (a flag list shorter than n counts its
// missing entries as inactive). Failures: " Number of Numors in the List was
// zero!", " Number of active Numors in the List was zero!"; a numor that does
// not have its instrument's shape: " Impossible to add the numors selected.
// Numor " + numor + " does not have the shape of its instrument"; a
// calibration that does not fit: " Impossible to add the numors selected.
// The calibration does not fit the instrument"; a zero monitor that the
// counts are divided by: " Impossible to add the numors selected. Numor " +
// numor + " has a zero monitor"; nothing to place on the grid: " No
// detector cell in use".

// K8: each active numor's 64 cells x 9 modules (cell k of module m at
// (k - 1) 0.125 + (m - 1) 15.0 + tmc_ang(3, 1) + posx(m)), counts scaled by
// M / monitor (M norm, else the first active numor's monitor) and with a
// calibration divided by |effic(k, m)|, placed on a grid of step 0.125 over
// the cells in use (with a calibration: active and of efficiency other than
// 0; a module of fewer than two such cells adds nothing) by the cubic spline
// of each module. A grid point covered by j curves gets their mean, sigma
// the weighted sum over j^2 and j contributions; a point none covers y 0,
// sigma 1.0. bank keeps one module only. The compaction of the cells runs as
// an OpenMP loop over the numors; the result does not depend on the threads.
void Adding_Numors_K8_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                  const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                  std::optional<float> norm = std::nullopt,
                                  std::optional<int32_t> bank = std::nullopt,
                                  const CALIBRATION_DETECTOR_TYPE* calib = nullptr);

// K2C: nc = npixels of entry 1; detector d (d = 1 the numor's detector nc)
// at each frame's two-theta, 6.0 (d - 1) below it, or with a calibration at
// two-theta + posx(1), plus posx(d) for d >= 2 (posx and active in d's
// numbering, effic in the numor's). With a calibration each count becomes
// count M / (effic tmc_ang(2, r)) (M norm, else the first active numor's
// first frame monitor), in an OpenMP loop over the frames; without one the
// counts stay raw. Splines along the frames of each detector; the grid step
// |tmc_ang(3, 1) - tmc_ang(3, 2)| of the first active numor (" No grid step:
// the first active numor needs two different frame angles" without one).
// Points as for K8.
void Adding_Numors_K2C_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                   const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                   std::optional<float> norm = std::nullopt,
                                   const CALIBRATION_DETECTOR_TYPE* calib = nullptr);

// By the first four characters of the first active numor's instrm, moved
// left and upper-cased: "K2E" and "K24" summed and converted (a failed
// summation stops with its message), "K2C" and "K8" by the adders above;
// another code fails with " Not Implemented for the Powder Instrument name:
// " + the code, a blank one with " The Instrument name for the first active
// numor was empty!". Except after a failure of the list itself, the title
// gets " Numors added from " + first + " to " + last (numors in I7).
void Legacy_Adding_Numors_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                      const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                      std::optional<float> norm = std::nullopt,
                                      std::optional<int32_t> bank = std::nullopt,
                                      const CALIBRATION_DETECTOR_TYPE* calib = nullptr,
                                      std::optional<bool> use_positions = std::nullopt,
                                      std::optional<bool> use_order = std::nullopt);

// ---- Frame layout --------------------------------------------------------------------------

// image := frame `frame` of num laid out by the instrument's name: "k5",
// "k12" by the header's year (characters 22-23; 71..98 natural, any other or
// none transposed), values truncated; "k21_hb", "k21", "km44", "k18", "1"
// natural, values rounded (halves away from zero); natural is
// image(i, j) = c(i + (j - 1) nx), transposed image(i, j) = c(j + (i - 1) ny).
// "k21_vb" and other names: zero image and an error. A frame the numor does
// not hold or an image larger than a frame: "Error in Get_Counts: image
// larger than the frame!", the image untouched. Only ever sets Instrm_Error.
void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument,
                vtlo::Mat_View<int32_t> image);
void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, vtlo::Mat_View<float> image);

// image(h, v), h = 1..horiz_pixels, v = 1..vert_pixels of Current_Instrm, by
// the orientation code: 1 and 2 c((v - 1) nh + h), 3 c((nh - h) nv + v), 4
// c((nv - v) nh + nh + 1 - h), any other writes nothing. With the efficiency
// correction each image(h, v) is multiplied by alphas(v, h). A frame the
// numor does not hold, an image smaller than nh x nv or larger than a frame,
// or efficiencies that are not nv x nh set the error "Error in
// Legacy_Get_Oriented_Frame: sizes do not match the numor or the
// efficiencies!" and leave the image as it was.
void Legacy_Get_Oriented_Frame(int32_t frame, int32_t code, const SXTAL_NUMOR_TYPE& num, vtlo::Mat_View<float> image,
                               std::optional<bool> apply_efficiency = std::nullopt);

// ---- Current instrument and orientation ------------------------------------------------

// The instrument in use.
struct DIFFRACTOMETER_TYPE {
    vtlo::Fixed_String info{80};               // free description
    vtlo::Fixed_String name{12};               // instrument name
    vtlo::Fixed_String geom{15};               // geometry text
    vtlo::Fixed_String bl_frame{6};            // laboratory frame convention
    vtlo::Fixed_String dist_units{4};          // units of distances
    vtlo::Fixed_String rot_order{3};           // order of the detector tilt rotations
    vtlo::Fixed_String angl_units{4};          // units of angles
    vtlo::Fixed_String det_type{30};           // detector type as written
    float dist_det = 0.0f;                     // sample-detector distance
    float wave = 0.0f;                         // wavelength (angstrom)
    float wave_min = 0.0f;                     // band of wavelengths
    float wave_max = 0.0f;
    float vert_size = 0.0f;                    // detector size
    float horiz_size = 0.0f;
    float anode_gap = 0.0f;
    float cathode_gap = 0.0f;
    int32_t vert_pixels = 0;                   // pixels vertically (rows)
    int32_t horiz_pixels = 0;                  // pixels horizontally (columns)
    bool tilted = false;                       // a tilt of magnitude above 1.0E-4 was read
    vtlo::Col_Mat3<float> det_matrix{};        // detector matrix
    float ga_d = 0.0f;                         // gamma and nu of the detector centre
    float nu_d = 0.0f;
    std::array<float, 3> tilt_angles{};        // detector tilts
    int32_t igeom = 0;                         // geometry code
    int32_t ipsd = 0;                          // detector code
    std::array<float, 3> e1{};                 // setting vectors
    std::array<float, 3> e2{};
    std::array<float, 3> e3{};
    bool limits_given = false;                 // gamma, nu, X and Z limits all read
    std::array<float, 2> gamma_pos_limits{};   // (minimum, maximum)
    std::array<float, 2> gamma_neg_limits{};
    std::array<float, 2> nu_limits{};
    float d_min = 0.0f;                        // resolution
    std::array<float, 2> x_limits{};
    std::array<float, 2> z_limits{};
    int32_t num_ang = 0;                       // angular motors, at most 15
    vtlo::Fixed_String_Array ang_names{15, 12};
    vtlo::Col_Matrix<float> ang_limits{15, 2};  // (m, 1) minimum, (m, 2) maximum
    std::array<float, 15> ang_offsets{};
    std::array<float, 15> ang_velocity{};      // degrees per second
    int32_t num_disp = 0;                      // displacement motors, at most 10
    vtlo::Fixed_String_Array disp_names{10, 12};
    vtlo::Col_Matrix<float> disp_limits{10, 2};
    std::array<float, 10> disp_offsets{};
    bool spare_flag = false;                   // reset with the other flags; unused
    std::array<float, 3> det_offsets{};
    bool range_time_given = false;             // range_time holds the last file's table
    Legacy_Array3<float> range_time;           // (1, k, m) range, (2, k, m) time: 2 x 10 x num_ang
    vtlo::Col_Matrix<float> alphas;            // efficiency of (vertical pixel, horizontal pixel)
    bool alphas_given = false;                 // alphas from the last file
    vtlo::Fixed_String alpha_file{512};        // the efficiency file's name
    bool resol_given = false;                  // resol_surface from the last file
    int32_t resol_ncols = 0;                   // values per row
    int32_t resol_nrows = 0;                   // rows
    vtlo::Col_Matrix<float> resol_surface;     // resol_nrows x resol_ncols
};

// An orientation: ub = setting x the UB given, ubinv its inverse.
struct ORIENTATION_TYPE {
    bool orient_set = false;
    float wave = 0.0f;
    vtlo::Col_Mat3<float> ub{};
    vtlo::Col_Mat3<float> ubinv{};
    vtlo::Col_Mat3<float> setting{};
};

extern DIFFRACTOMETER_TYPE Current_Instrm;  // blank texts and zeros until set
extern ORIENTATION_TYPE Current_Orient;
extern bool Current_Instrm_Set;              // an instrument has been set; never cleared

// Current_Instrm := the defaults (the three arrays and the two resolution
// counts kept, their flags cleared).
void Legacy_Init_Current_Instrm();

// Reads an instrument geometry file into Current_Instrm (reset to the
// defaults once the file is open): keyword lines, the keyword before the
// first blank in any letter case (its first 20 characters), lines that are
// empty or begin with "!" or "#" skipped, unknown keywords passed over; the
// values in free format. At the end of the file: limits_given, the
// orientation with the record's wave when a UBMAT was read (with the
// SETTING vectors as columns of S), Current_Instrm_Set. A failure sets
// Instrm_Error with "Error opening the file: " + file, "Error in file: " +
// file + ", reading ..." and the like, and ends the reading. Never clears
// the error state. A keyword line gives its keyword exactly its values, as
// the current library's reader takes them: one that leaves a value null
// ("WAVE=,1.54", "WAVE /") or holds more numbers than its keyword takes
// ("WAVE 1,1", a decimal comma) fails with its line (List_Read_Keyword,
// Keyword_Values_Note of runtime/vtlo_listread.h): "Error in file: i.instr,
// WAVE 1,1 on line 3 holds more numbers than the one value WAVE takes: a
// decimal is written with a point"; a word after the values ("DIST_DET
// 400.0 mm") is passed over.
void Read_Current_Instrm(std::string_view file_name);

// The keywords the file last read by Read_Current_Instrm gives on lines of
// different values (the last line taken), one line each, naming the lines
// (Keyword_Repeats of runtime/vtlo_listread.h): "WAVE is given twice in
// i.instr with different values (line 3: WAVE 1.1; line 9: WAVE 1.2): line
// 9, the last, is taken"; empty after a reading that failed.
std::vector<std::string> Legacy_Instrument_Twice_Notes();

// Stores an orientation (setting the identity, or S) with ub = S x U and
// ubinv its inverse (zero for a singular ub); orient_set true.
void Legacy_Set_Current_Orient(float wave, const vtlo::Col_Mat3<float>& u);
void Legacy_Set_Current_Orient(float wave, const vtlo::Col_Mat3<float>& u, const vtlo::Col_Mat3<float>& s);

// Makes a built-in instrument current: the Laue one when laue is present
// (its value does not count; band wave_limits, else 0.7 to 5.5, taken as
// given), else the four-circle one (band kept). Displacement motors and
// detector offsets cleared, angular names and limits cleared (offsets and
// velocities kept) and four motors set, setting vectors the identity,
// alphas vert_pixels x horiz_pixels of 1.0 (alphas_given kept), the built-in
// UB stored with wavelength 2.0 (Laue) or 0.71, Current_Instrm_Set true.
// Every other field keeps its value. Reports nothing.
void Legacy_Set_Default_Instrument(std::optional<bool> laue = std::nullopt,
                                   std::optional<std::array<float, 2>> wave_limits = std::nullopt);

// Writes Current_Instrm and Current_Orient on the unit (6 when absent): with
// file_form present (its value does not count) as an instrument file that
// Read_Current_Instrm reads back (numbers that would not fit their field in
// the most precise form that fits, each set apart from the one before by a
// blank; UBMAT, the orientation's UB divided by its setting, only when an
// orientation is set), else as a listing for people (asterisks kept). Loops
// never pass the record's tables. Changes nothing; a unit that is not open
// or a failing write sets Instrm_Error with " Error writing on unit " + n.
void Legacy_Write_Current_Instrm_Data(std::optional<int32_t> unit = std::nullopt,
                                      std::optional<bool> file_form = std::nullopt);

// Writes wave on the file's WAVE line and ub on the three rows after its
// UBMAT line (appended when missing), the lines Read_Current_Instrm keeps:
// keyword lines found by its rule (the keyword in any case before the first
// blank, an indented line too, comment lines never taken), the last WAVE
// line and the last UBMAT line of the file (the WAVE line keeps its indent
// and its keyword as written, a blank, then the value); the rows found by
// the shared rule of
// instrument files (List_Block_Rows of the shared layer: comment and blank
// lines among them kept where they stand, each old row replaced, a row
// spread over more lines by the new row on its first and the others left
// blank, the block's line count kept; Read_Current_Instrm itself refuses a
// comment among the rows, which the current library's reader reads), the
// old file kept in file + ".bak" byte for byte, the lines read as the reader
// reads them (a byte-order mark passed over, a tab a blank), kept whole and
// shorter ones padded to 120 characters. Each row is 3F16.9, a value that
// would fill its field written one column narrower after a blank
// (vtlo::Fmt_Apart), so that the reader takes it back. The new file
// is written beside the old one and renamed over it; only then is the
// orientation stored (S x ub, S the setting vectors as columns). Failures
// (Instrm_Error set, never cleared): " Current Instrument not set! (call
// subroutine: Read_Current_Instrm) ", "Error opening the file: " + file
// [+ " => ZERO lines found!"], "Error opening the backup file: " + file +
// ".bak", "Error updating the file: " + file [+ " => UBMAT block
// incomplete", or " => UBMAT block unreadable (...)" naming the value that
// is no number, or " => the UB-matrix value nan is no finite number" (or
// "the wavelength inf") for a value written no file can hold]; after each
// the file and the orientation are unchanged.
void Legacy_Update_Current_Instrm_File(std::string_view file, const vtlo::Col_Mat3<float>& ub, float wave);

// ---- Numor reports and listings ------------------------------------------------------------
// Each writes lines on the unit (6 when absent) and changes nothing; an
// entry or a row the record's arrays lack prints blank (texts) or 0, a
// rounded count outside the 4-byte range prints asterisks. A unit that is
// not open or a failing write sets Instrm_Error with " Error writing on unit
// " + n.

// "#### Numor Information ####": identification, sample information and, for
// the instruments K24 and K2E (case-sensitive), their blocks.
void Legacy_Write_Generic_Numor(const GENERIC_NUMOR_TYPE& num, std::optional<int32_t> unit = std::nullopt);
// The header values of a powder numor, seventeen lines.
void Legacy_Write_Powder_Numor(const POWDER_NUMOR_TYPE& num, std::optional<int32_t> unit = std::nullopt);
// The powder numor in full with its counts, ten to a line.
void Legacy_Write_Powder_Numor_Full(const POWDER_NUMOR_TYPE& num, std::optional<int32_t> unit = std::nullopt);
// A single-crystal numor in short form (texts, hkl range, scan, environment, UB).
void Legacy_Write_Sxtal_Numor_Hkl(const SXTAL_NUMOR_TYPE& num, std::optional<int32_t> unit = std::nullopt);
// A single-crystal numor in full, one line per frame.
void Legacy_Write_Sxtal_Numor_Full(const SXTAL_NUMOR_TYPE& num, std::optional<int32_t> unit = std::nullopt);

}  // namespace vtlo_legacy
