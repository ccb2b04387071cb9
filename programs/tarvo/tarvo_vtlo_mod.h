// TARVO_VTLO_MOD: the state that every routine of a Tarvo run shares.
//
// One process runs one configuration. The set-up (Tarvo_Setup) fills what is
// here once: the record of defaults and the working configuration, the file
// code, the numor list, the detector's pixel arrays and the open output
// files; the numor loading and the per-reflection routines read it.
//
// Reals are float (4 bytes) unless a field says otherwise, integers int32_t.
// Angles are degrees, pixel sizes and distances mm. Texts are held without
// their blank padding (an empty string is an all-blank field).
//
// Errors of the configuration and of the numor loading go to err_prog and
// err_prog_mess; the stops of the run unwind as a Tarvo_Exit, which
// Tarvo_Main turns into the process's exit status (nothing else is thrown).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

using Tarvo_Mat3 = std::array<std::array<float, 3>, 3>;  // element (i, j) = m[i-1][j-1]

// The settings of a run (the configuration file <code>.usr).
struct TARVO_CONFIG_TYPE {
    std::string data_dir;         // folder of the numor files; when set it ends in "/" or "\"
    int32_t monitor = 1000;       // value to which the counts are normalised
    int32_t scale_to_time = 0;    // 0: normalise to `monitor` monitor counts; 1: to counting time
    int32_t regulation_temp = 0;  // 0: the sample temperature is recorded; 1: the regulation one
    int32_t fill_library = 0;     // 1: strong reflections only, fill the library; 0: freeze it
    int32_t nudge_ub_every = 100; // > 0: a nudged UB after so many reflections; < 0: at the end
    int32_t print_level = 3;      // detail of the per-reflection printouts, 1, 2 or 3
    int32_t hkl_format = 0;       // 1: H K L with 2 decimals in .col; 2: with 4; else integers
    int32_t i_first = 2;          // pixel window along the first dimension (rows)
    int32_t i_last = 30;
    int32_t j_first = 2;          // pixel window along the second dimension (columns)
    int32_t j_last = 30;
    int32_t k_first = 1;          // frame window
    int32_t k_last = 30;
    int32_t year_cycle = -1;      // year * 10 + cycle of the measuring period; -1 unknown
    int32_t n_neighbours = 0;     // vectors of `neighbours` given: 0, 4, 5 or 6
    int32_t invert_x = 1;         // +1 or -1: order of the pixels along x in the oriented frames
    int32_t invert_z = 1;         // +1 or -1: the same along z
    int32_t k_first_saved = 1;    // the configured frame window, restored for each numor
    int32_t k_last_saved = 30;
    float contour_level = 0.2f;   // fraction of the peak maximum at which the peak is contoured
    float dead_time = 0.0f;       // detector dead time, seconds
    float weak_volume = 300.0f;   // integration volume of weak reflections, pixels
    float strong_factor = 4.0f;   // multiplier of weak_volume for strong reflections
    float sigbg_limit = 1.0f;     // Sigbr below it: weak
    float fill_limit = 0.8f;      // fill fraction below it: weak
    float centre_limit = 0.2f;    // calculated and observed centres further apart (deg): flagged
    float sample_det_dist = 488.0f;
    float hor_offset = 0.0f;      // printed as "Detz"; held with the sign of the file's value changed
    float ver_offset = 0.0f;      // printed as "Detx"
    float omega_offset = 0.0f;
    float wavelength = -1.0f;     // angstrom; <= 0: the wavelength of each numor
    float pix_size_2 = 2.0f;      // pixel size along the second dimension (columns)
    float pix_size_1 = 2.0f;      // pixel size along the first dimension (rows)
    Tarvo_Mat3 ub{};              // UB matrix given by the user, row k from the k-th line
    Tarvo_Mat3 ub_twin{};         // UB matrix of the twin
    bool ub_given = false;
    bool twin_given = false;
    std::array<std::array<float, 3>, 6> neighbours{};  // vector m is neighbours[m-1]
    std::string instrument = "k5";  // at most 8 characters, lower case after reading
    bool nexus_numors = false;      // numors are NeXus files <numor>.nxs
    int32_t npix_2 = 32;            // pixels along the second dimension (columns)
    int32_t npix_1 = 32;            // pixels along the first dimension (rows)
    // Numor intervals (first, last), first <= last; empty: not allocated.
    std::vector<std::array<int32_t, 2>> numor_intervals;
};

// Every field to its default; numor_intervals released.
void Set_Config_Defaults(TARVO_CONFIG_TYPE& c);

// Frames of a numor that the frame stacks hold.
inline constexpr int32_t Tarvo_Max_Frames = 128;

// A stack of detector frames: element (row, column, frame), 1-based; each
// frame is one contiguous image, its rows one after the other.
template <class T>
class Tarvo_Stack {
public:
    Tarvo_Stack() = default;
    Tarvo_Stack(int rows, int cols, int frames, T value = T{})
        : r_(rows), c_(cols), f_(frames),
          a_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * static_cast<std::size_t>(frames),
             value) {}
    int rows() const { return r_; }
    int cols() const { return c_; }
    int frames() const { return f_; }
    T& operator()(int r, int c, int f) { return a_[index(r, c, f)]; }
    const T& operator()(int r, int c, int f) const { return a_[index(r, c, f)]; }
    T* data() { return a_.data(); }
    Array3_View<T> view() {
        return Array3_View<T>(a_.data(), r_, c_, f_, static_cast<std::ptrdiff_t>(c_), 1,
                              static_cast<std::ptrdiff_t>(r_) * c_);
    }
    void fill(T value) { a_.assign(a_.size(), value); }

private:
    std::size_t index(int r, int c, int f) const {
        return (static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(r_) + static_cast<std::size_t>(r - 1)) *
                   static_cast<std::size_t>(c_) +
               static_cast<std::size_t>(c - 1);
    }
    int r_ = 0, c_ = 0, f_ = 0;
    std::vector<T> a_;
};

class Result_File;
class Result_Set;

// One output file of the run: its name and the open stream. A record of the
// run (the listing, "debug.inf") is written under its own name as the run
// goes. A result (what a later run or a user reads as the outcome) is written
// through a Result_File (runtime/vtlo_result_file.h) under a temporary name
// beside it, and only Put_In_Place, once it was written whole, puts it under
// its name, or hands it to the run's Result_Set, which puts the run's
// results in place together: a run that stops, fails or is killed before
// leaves the files of the last good run as they were.
class Tarvo_File {
public:
    // A file written under its name.
    Tarvo_File(std::string name, std::FILE* fp);
    // A result: `fp` writes the temporary file of `result`.
    Tarvo_File(std::unique_ptr<Result_File> result, std::FILE* fp);
    // Closes the stream; a result that was not put in place is removed.
    ~Tarvo_File();
    Tarvo_File(const Tarvo_File&) = delete;
    Tarvo_File& operator=(const Tarvo_File&) = delete;
    const std::string& name() const { return name_; }
    // Where the bytes go: the temporary name of a result not yet in place,
    // else the name.
    const std::string& path() const;
    bool result() const { return result_ != nullptr; }
    // The Result_File of a result not yet put in place (nullptr for a
    // record, or once it was): its writer may make it a merged one.
    Result_File* result_file() const { return result_.get(); }
    std::FILE* stream() const { return fp_; }
    // The text followed by a line end.
    void Write_Line(std::string_view text);
    // Flushes and closes the stream (again: the first outcome); false when a
    // write or the close failed. A result stays under its temporary name.
    bool Finish();
    bool finished() const { return fp_ == nullptr; }
    // False when the result cannot be put in place: its name is a folder, a
    // pipe, a socket or a block device, which no result replaces.
    bool Placeable() const;
    // Finish, then a result written whole is renamed over its name (with a
    // set, taken into the set, which puts it in place with the others);
    // false (and the temporary file removed) when it was not written whole
    // or the rename was refused or failed.
    bool Put_In_Place(Result_Set* set = nullptr);
    // Closes the stream; a result is removed, its name left as it was.
    void Discard();
    // Why a write, the close or the placing failed, in the system's words
    // where it gives them; "" when not told.
    const std::string& reason() const { return reason_; }
    // The end of a file that the run keeps: Finish for a record; for a
    // result Put_In_Place, into the run's set when given one.
    bool Close(Result_Set* set = nullptr);

private:
    std::string name_;
    std::unique_ptr<Result_File> result_;  // null: written under name_
    std::FILE* fp_;
    bool failed_ = false;
    bool closed_ok_ = true;
    std::string reason_;
};

// The result files of a run, by extension: those a run replaces
// (".flg", ".fly", ".ubm", ".ell", ".msk", ".lib") and those it appends to
// (".col", ".qev", ".twn"). Open_File_Ext writes them under a temporary name.
bool Tarvo_Result_Ext(std::string_view ext);

// ---- Module variables ----

extern TARVO_CONFIG_TYPE default_config;
extern TARVO_CONFIG_TYPE config;
extern bool err_prog;
extern std::string err_prog_mess;  // at most 512 characters
// A file of the run that could not be written whole (the mask, an ellipse
// file): the run goes on and ends with status 1.
extern bool output_failed;
extern std::vector<int32_t> numor_list;
// What the readers leave for the checks, by keyword ("ELL"; fixed-order
// values under the keyword of their field), the last line of a keyword
// deciding: the text of each value as the file writes it (for UB_, TWI and
// NEA the first value that is not a number), and, in file order, the values
// that read as numbers but not as their field (a real beyond single
// precision, a number that is no 32-bit integer where one is due; for NUM
// an interval line of such numbers), which the readers replaced by the
// default as a value that does not read (an interval line is passed over;
// in fixed order a real where an integer is due leaves its line to the
// defaults of a line that does not read).
// Check_Config names and judges them.
extern std::map<std::string, std::string> config_written;
struct Config_Not_Held {
    std::string keyword;
    std::string text;    // the value (for NUM the line) as written; empty for none
    std::string reason;  // why its field cannot hold it (List_Check_Numbers), with a leading blank,
                         // or that it cannot be read (" cannot be read as a real")
    std::string used;    // what the reader took instead, when not the keyword's default
    // text is the whole line said (a keyword glued to its value: "HOR;2.0
    // is read as HOR without a value: ..."), with no keyword before it
    bool named = false;
};
extern std::vector<Config_Not_Held> config_not_held;
// What the keyword reader says of a keyword given on lines of different
// values, one line each naming them and the one taken, the last
// (Keyword_Repeats of runtime/vtlo_listread.h): "DET is given twice in
// r.usr with different values (line 3: DET 488; line 9: DET 500): line 9,
// the last, is taken"; the set-up prints them with the warnings.
extern std::vector<std::string> config_twice;
extern std::string config_file;
extern std::string file_code;

extern int32_t det_rows, det_cols;          // copies of npix_1, npix_2
extern float row_pixel_size, col_pixel_size;  // copies of pix_size_1, pix_size_2

extern Matrix<int32_t> pixel_mask;             // det_rows x det_cols; 0: masked
extern Matrix<float> det_efficiency;           // det_rows x det_cols
extern bool err_eff;
extern std::string err_eff_mess;
extern Tarvo_Stack<float> frame_counts;        // det_rows x det_cols x 128
extern Tarvo_Stack<float> oriented_counts;
extern Tarvo_Stack<float> work_counts;
extern Tarvo_Stack<int32_t> voxel_class;
extern Matrix<float> pixel_background;
extern Matrix<float> pixel_background_sigma;
extern Matrix<double> pixel_sum;               // the further 8-byte pixel array

// The frame window of the configuration, restored before each numor (an
// earlier numor may have lowered the last frame): Tarvo keeps it in the
// record (k_first_saved, k_last_saved), TarvoLegacy, whose record has no such
// fields, here, set once the configuration is read.
extern std::array<int32_t, 2> configured_frames;
int32_t Configured_First_Frame();
int32_t Configured_Last_Frame();

// The open output files, by extension (".ans", ".col", ...).
extern std::map<std::string, std::unique_ptr<Tarvo_File>> output_files;

// The open file of an extension, or nullptr.
Tarvo_File* Output_File(std::string_view ext);

// Closes and forgets the file of an extension (nothing when none is open),
// a result being put in place, into the run's set when given one
// (Tarvo_File::Close); false when its close failed. A run makes its set at
// its start (Tarvo_Main), which first finishes, in the working folder, the
// commit of a run killed while it put its set in place, and hands it down
// to what closes its results.
bool Close_Output_File(std::string_view ext, Result_Set* set = nullptr);

// The line of a record (the listing, debug.inf, an ellipse file) not
// written whole: " => Error writing <name>" and ": " and the system's
// reason, where it is told.
std::string Tarvo_Record_Not_Written(const Tarvo_File& f);

// The end of the run's output files, when the run ends with `status`, in
// two steps. Tarvo_Finish_Output_Files: every file still open is finished
// (" => Error writing <name>" for one not written whole or whose name no
// result may replace, a record with its reason, and the status becomes 1);
// the status is returned.
// A result that was not written whole is said once, the first, with the
// system's reason and that none of the run's results was put in place.
// Tarvo_Place_Output_Files: when the status is 0, the results still open
// are taken into the run's set (which holds those closed before) and put in
// place together, all or none (a failure is reported the same way, and the
// status becomes 1); otherwise every result is removed under its temporary
// name, so that the files of the last good run stay as they were. The files
// are forgotten and the set emptied; the status is returned.
// Tarvo_End_Output_Files does both, with a set of its own when given none.
int Tarvo_Finish_Output_Files(int status);
// Whether a result of the run failed and was said already (finished not
// whole during the run: the mask at the set-up, the library at the end).
bool Tarvo_Result_Failure_Said();
int Tarvo_Place_Output_Files(int status, Result_Set& set);
int Tarvo_End_Output_Files(int status);

// Creates the pixel arrays for det_rows x det_cols (earlier ones released):
// pixel_mask 0, det_efficiency 1, the stacks and backgrounds 0.
void Allocate_Pixel_Arrays();

// A stop of the run with its exit status; the lines are written before.
struct Tarvo_Exit {
    int status = 0;
};

// Every module variable back to its state before a set-up (tests run several
// set-ups in one process); the output files are closed (results put in
// place, those waiting in the run's set too).
void Reset_Tarvo_State();

}  // namespace vtlo
