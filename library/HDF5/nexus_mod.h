// NEXUS_MOD: one scan of a diffractometer with a two-dimensional detector as
// it is read from a NeXus file (NEXUS_TYPE), the module's error state, and its
// readers.
//
// Two entries read a scan:
// - READ_NEXUS, the library's entry: no probe, the layout name "oxn" unless
//   one is given; `source` is stored after the layout reader.
// - read_nexus, the entry of Tarvo and Soltren: when no layout name is given
//   it probes the file ("oxn" for a root group entry0, "psi-zebra" for
//   entry1/ZEBRA, "unknown" otherwise); `source` is stored before the layout
//   reader. It also reads the ZEBRA layout.
// Both reset the record, check that the file exists, take the file code from
// the name and read through the open file; failures set err_nexus and
// ERR_NEXUS_MESS. A read leaves HDF5 as it found it: the library is opened
// once per process and never closed here, the caller's automatic error
// handler is restored, and no identifier stays open.
//
// The writers (WRITE_SIMPLE_NEXUS, WRITE_VNEXUS) write a scan in the
// institute's layout under entry0, every HDF5 status checked: the file is
// written under a temporary name in the target's folder and renamed over the
// target only when it was written and closed whole. A failure sets err_nexus
// (false at the start of each call) and ERR_NEXUS_MESS ("write_simple_nexus: "
// or "write_vnexus: " with the object and the file), and leaves no file and an
// earlier file of the target's name as it was. A real that is not a finite
// number is never written: its object fails ("write_simple_nexus:
// entry0/sample/temperature of s1_align.nxs would hold nan, which is not a
// finite number: not written"; an array's value is named by its place).
//
// The readers take counts of any integer type or reals whole: a value beyond
// the 32 bits of a count, or a real that is no number, refuses the scan (its
// pixel, frame and value named), and a real is rounded to the nearest count.
// What else a read found (where each value came from, the counts' shape in
// the file, how many counts were rounded) is kept in the record's read_facts
// for the scan check, Nexus_Scan_Check, which every program calls after a
// read: it measures the scan against what the program takes of it.
//
// Arrays are indexed from 1 with the first index fastest: counts(z, x, f) is
// the file's storage order [frames][x][z], one frame a contiguous block of
// npixels values; angles(r, f) holds the eight angles of frame f together.
#pragma once

#include <hdf5.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

// Allocator whose elements are default-initialised (not zeroed) when a vector
// grows, so that the counts are read once into fresh memory; zero-filled
// arrays are asked for explicitly.
template <class T>
struct Nexus_Default_Init_Allocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Nexus_Default_Init_Allocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// A resizable array of the record, indexed from 1, first index fastest, of
// rank 1 to 3. It distinguishes "not allocated" from allocated without
// elements (negative sizes count as 0).
template <class T>
class Nexus_Array {
public:
    bool allocated() const { return allocated_; }
    int rank() const { return rank_; }
    // extent of dimension d (1-based); 0 for a dimension the array does not have
    int64_t extent(int d) const { return d >= 1 && d <= rank_ ? ext_[d - 1] : 0; }
    std::size_t size() const { return v_.size(); }
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    const T* begin() const { return v_.data(); }
    const T* end() const { return v_.data() + v_.size(); }

    T& operator()(int64_t i) { return v_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int64_t i) const { return v_[static_cast<std::size_t>(i - 1)]; }
    T& operator()(int64_t i, int64_t j) { return v_[index(i, j, 1)]; }
    const T& operator()(int64_t i, int64_t j) const { return v_[index(i, j, 1)]; }
    T& operator()(int64_t i, int64_t j, int64_t k) { return v_[index(i, j, k)]; }
    const T& operator()(int64_t i, int64_t j, int64_t k) const { return v_[index(i, j, k)]; }

    // Sizes the array, every element zero. False (array released) when the
    // memory cannot be had.
    bool allocate(std::initializer_list<int64_t> extents) { return size_to(extents, true); }
    // Sizes the array without setting its elements (they are about to be read).
    // Memory the array already holds is reused when it is large enough, so a
    // record read scan after scan keeps one buffer and its pages.
    bool allocate_for_read(std::initializer_list<int64_t> extents) { return size_to(extents, false); }
    // Not allocated and without elements, like release, but the memory is
    // kept for the next allocate_for_read.
    void clear() {
        v_.clear();
        allocated_ = false;
        rank_ = 0;
        ext_ = {0, 0, 0};
    }
    void release() {
        Storage().swap(v_);
        allocated_ = false;
        rank_ = 0;
        ext_ = {0, 0, 0};
    }

private:
    using Storage = std::vector<T, Nexus_Default_Init_Allocator<T>>;
    std::size_t index(int64_t i, int64_t j, int64_t k) const {
        return static_cast<std::size_t>((i - 1) + ext_[0] * ((j - 1) + ext_[1] * (k - 1)));
    }
    bool size_to(std::initializer_list<int64_t> extents, bool zero);

    bool allocated_ = false;
    int rank_ = 0;
    std::array<int64_t, 3> ext_{0, 0, 0};
    Storage v_;
};

extern template class Nexus_Array<float>;
extern template class Nexus_Array<int32_t>;

// Where a value of a scan came from: the dataset, and for the table of
// scanned variables the variable (counted from 1) and its name as the table
// holds it (lower case). An empty path: the file does not give it.
struct Nexus_Source {
    std::string path;
    int32_t variable = 0;  // 0: not a variable of the table (a fixed position)
    std::string name;
    bool per_frame = false;  // a dataset of its own holding a value a frame (a ZEBRA motor logged so)
};

// A dataset the reader opened and did not take as it stands: its path, why
// ("has the shape (2,), not one value", "holds integers, not a text", "is
// stored with the filter lzf (32000), which the HDF5 library here cannot
// read") and what the record holds instead ("taken as missing, the
// wavelength is 0"; a ZEBRA motor of another count of values than frames:
// "its 5 values fill frames 1 to 5, the others are 0").
struct Nexus_Passed_Over {
    std::string path, why, outcome;
};

// What the reader saw of a scan besides the record's values, for the scan
// check (Nexus_Scan_Check) and its messages. Reset with the record, filled by
// the readers; COPY_NEXUS and the writers leave it alone.
struct Nexus_Read_Facts {
    std::string counts_path;            // the counts' dataset as read
    std::vector<uint64_t> counts_dims;  // its extents in the file's order, slowest first
    int64_t table_frames = -1;          // frames of the stored table of scanned variables; -1: none read
    std::string table_note;             // why the scan has no table (Nexus_Table_Note of the read)
    std::array<Nexus_Source, 8> angles;  // the source of each angle row (index row - 1)
    Nexus_Source monitor, time, total;  // total: the detector's total counts a frame
    std::string mode_path;   // the dataset that set the geometry; empty: the default "4C" stayed
    std::string mode_value;  // its value as stored ("7", "bisecting")
    std::string wave_path;   // the dataset that gave the wavelength; empty: none did
    std::vector<Nexus_Passed_Over> passed_over;  // in the order read
    // Counts stored as reals whose value held a fraction, each rounded to the
    // nearest count (halves away from 0): how many, and the first of them in
    // storage order.
    int64_t rounded = 0;
    int32_t rounded_z = 0, rounded_x = 0, rounded_frame = 0;
    double rounded_value = 0;
};

// One scan read from a NeXus file. Texts hold their value without padding.
struct NEXUS_TYPE {
    int32_t manip = 0;      // 4 phi, 3 chi, 2 omega or coupled pair, 1 gamma or 2theta, 0 otherwise
    int32_t nmotors = 0;    // angle rows that change by more than 0.01 over the scan
    int32_t npixels = 0;    // nz * nx
    int32_t nz = 0;         // first dimension of counts
    int32_t nx = 0;         // second dimension of counts
    int32_t nframes = 0;    // third dimension of counts, length of the per-frame arrays
    int32_t numor = 0;      // run number
    float fcoupling = 0;
    float magnetic_field = 0;
    float reg_temp = 0;
    float scan_start = 0;
    float scan_step = 0;
    float scan_width = 0;
    float setp_temp = 0;
    float temperature = 0;
    float virtual_cgap = 0;
    float wave = 0;
    std::array<float, 3> hkl{};
    std::array<std::array<float, 3>, 3> ub{};  // ub[i-1][j-1] is row i, column j
    Nexus_Array<float> monitor;       // (nframes), one element for a virtual detector
    Nexus_Array<float> timef;         // (nframes)
    Nexus_Array<float> total_counts;  // (nframes)
    Nexus_Array<float> angles;        // (8, nframes): phi chi omega gamma psi canne nu 2theta
    Nexus_Array<int32_t> counts;      // (nz, nx, nframes)
    std::string data_ordering;
    std::string end_time;
    std::string experiment_id;
    std::string filcod;
    std::string filename;
    std::string geometry;  // "NB", "4C", "MT" or "??"; "" only in a record never initialised
    std::string instrument_name;
    std::string scan_type;
    std::string source;
    std::string user;
    std::string local_contact;
    bool is_canne = false;
    bool is_chi = false;
    bool is_gamma = false;
    bool is_mode = false;
    bool is_monitor = false;
    bool is_nu = false;
    bool is_omega = false;
    bool is_phi = false;
    bool is_psi = false;
    bool is_timef = false;
    bool is_total_counts = false;
    bool is_tth = false;
    bool is_ub = false;
    bool is_virtual = false;
    Nexus_Read_Facts read_facts;  // what the reader saw, for the scan check
};

// The module's error state, one per process: true after a failed read, and
// the text of the last failure (kept until the next failure replaces it).
extern bool err_nexus;
extern std::string ERR_NEXUS_MESS;
// What the last read of the institute's layout passed over without an error:
// why the scan has no table of scanned variables ("<path> not found in
// <file>", or "<path> in <file>: <what is wrong>"); empty when the table was
// read, and at the start of every read.
extern std::string Nexus_Table_Note;

// Resets the record: numbers 0, texts empty but geometry "4C", flags false,
// arrays released. The error state is not touched.
void INITIALIZE_NEXUS(NEXUS_TYPE& nexus);
// The same, then nz, nx, nframes take the sizes and monitor, timef,
// total_counts (nframes), angles (8, nframes) and counts (nz, nx, nframes) are
// allocated zero-filled; a negative size counts as 0 for the arrays.
void INITIALIZE_NEXUS(NEXUS_TYPE& nexus, const std::array<int32_t, 3>& sizes);

// "top" or "bottom", "left" or "right", "row" or "col", then "major", joined,
// by case-sensitive substring search of the text.
std::string SET_DATA_ORDERING(std::string_view ordering);

// How the stored counts of a scan lie on the detector's pixels, from an
// instrument's data-ordering and laboratory-frame texts as every program and
// module reads them, in any letter case: the ordering normalised by
// SET_DATA_ORDERING of its lower-cased text (the stored pixel 1,1 at the top
// when it holds "top", at the left when it holds "left": "unknown" and a text
// of neither side count as bottom-right), the frame by Instrm_Z_Down, which
// turns both axes once more. rows: the stored row z is the detector's
// nz + 1 - z (counted upwards); cols: the stored column x is the detector's
// nx + 1 - x (counted towards higher gamma).
struct COUNTS_ORIENTATION {
    bool top = false, left = false, z_down = false;
    bool rows = false, cols = false;
};
COUNTS_ORIENTATION Counts_Orientation(std::string_view ordering, std::string_view bl_frame);

// The file code of a scan file name: its base name (after the last "/" or
// "\", trailing blanks removed) up to, not including, its last ".".
std::string Nexus_File_Code(std::string_view filename);

// Two scans of a list that share a file code (one scan named twice, or scans
// of one name in two folders), whose per-scan files would be one: "Scans
// <first> and <second> have the same file code <code>", the names without
// trailing blanks, for the first scan whose code an earlier one has; empty
// when every code is its own. The program adds its own prefix and stop.
std::string Nexus_Same_File_Code(const std::vector<std::string>& scans);

// The library's entry. source: the layout name, "oxn" when absent (trailing
// blanks ignored, case significant); raw: its presence alone asks for the raw
// counts.
void READ_NEXUS(std::string_view filename, NEXUS_TYPE& nexus,
                std::optional<std::string_view> source = std::nullopt,
                std::optional<bool> raw = std::nullopt);

// The entry of Tarvo and Soltren: as READ_NEXUS, but the layout is probed
// when no source is given, and "psi-zebra" is read too.
void read_nexus(std::string_view filename, NEXUS_TYPE& nexus,
                std::optional<std::string_view> source = std::nullopt,
                std::optional<bool> raw = std::nullopt);

// "oxn" (a group entry0), "psi-zebra" (entry1 holding ZEBRA) or "unknown",
// for an open file.
std::string get_nexus_source(hid_t file);

// The readers of the two layouts, on a file the entries have opened, into a
// record they have reset. Failures set err_nexus and ERR_NEXUS_MESS.
void READ_NEXUS_OXN(hid_t file, NEXUS_TYPE& nexus, std::optional<bool> raw = std::nullopt);
void READ_NEXUS_ZEBRA(hid_t file, NEXUS_TYPE& nexus);

// Classification of a scan from its eight moving-motor flags (1 means
// moving): adds the moving motors to nmotors and sets manip, scan_type,
// scan_start, scan_width, scan_step and fcoupling (fcoupling only when gamma
// moves). Reads angles at frames 1 and nframes; a record without frames, or
// whose angles do not hold them, gets no classification.
void SET_SCAN_TYPE(NEXUS_TYPE& nexus, const std::array<int32_t, 8>& moving);

// Why a record just read has no scan type, for a message: no table of
// scanned variables (Nexus_Table_Note), no frames or one, an angle that is
// NaN or infinite in the first or the last frame, no motor that moves, or
// moving motors that give no scan type ("phi and chi move together", "3
// motors move: phi, chi, omega"). Empty for a record with a scan type.
std::string Nexus_Unclassified_Reason(const NEXUS_TYPE& nexus);

// Why a record just read has no angles for its frames ("no scanned variables:
// <Nexus_Table_Note>", or "no angles"), and why it has no monitor ("no
// scanned variables: ...", "<path of the variables' names> of <file> holds
// no Monitor1 or monitor_1", "entry0/monitor_norm not found in <file>" for a
// virtual detector); empty when it has them.
std::string Nexus_Angles_Reason(const NEXUS_TYPE& nexus);
std::string Nexus_Monitor_Reason(const NEXUS_TYPE& nexus);

// ---------------------------------------------------------------------------
// The check of what a scan just read holds, against what a program takes of
// it. Every program and module that reads scans calls it after a read without
// error, so that one scan gets one verdict everywhere. (Counts beyond 32 bits,
// and counts stored as reals that are not numbers, are refused by the readers
// themselves: no 32-bit count holds them.)

// How a program normalises: not at all, by the monitor, by the monitor or,
// in a scan without one (or where the monitor is at or below the use's
// monitor_floor), by the counting time, or by the counting time alone.
enum class Nexus_Norm { None, Monitor, Monitor_Or_Time, Time };

// The bounds of what a scan may hold, where a program uses it (the page's
// "What a scan may hold" states them): a sample angle (phi, chi, omega, psi,
// canne) within three turns either way; a detector's angle (gamma, 2theta)
// within one turn and its tilt nu within a quarter; a frame of a stepped axis
// within a quarter of a step of its place, and within 0.01 degree of the
// first frame on an axis that does not move (first and last frames 0.01
// apart or less, as the classification of a scan has it); a monitor a frame
// of at most 1e15, and of at least 0.001 where it normalises (below that,
// or above 1e15, normalised counts and their variances leave what a 4-byte
// real holds); a counting time from 1e-6 to 1e7 s a frame.
inline constexpr double Nexus_Sample_Angle_Limit = 1080.0;
inline constexpr double Nexus_Detector_Angle_Limit = 360.0;
inline constexpr double Nexus_Detector_Tilt_Limit = 90.0;
inline constexpr double Nexus_Step_Fraction = 0.25;
inline constexpr double Nexus_Still_Tolerance = 0.01;
inline constexpr double Nexus_Monitor_Min = 1.0e-3;
inline constexpr double Nexus_Monitor_Max = 1.0e15;
inline constexpr double Nexus_Time_Min = 1.0e-6;
inline constexpr double Nexus_Time_Max = 1.0e7;
// A frame's monitor below this fraction of the scan's median monitor is
// said (a beam lost, a monitor that did not read out).
inline constexpr double Nexus_Low_Monitor_Fraction = 0.01;

// The values of a scan a program writes as read into its results, each of
// which must then be a finite number (Nexus_Scan_Use's written, the flags
// or'ed): the sample's temperature, set-point and regulation temperatures,
// the field, the scan's own wavelength, its reflection and UB matrix, and the
// table of scanned variables (every angle row, monitor, time and total of
// every frame, and gamma and nu of frame 1 or a virtual detector's gap).
enum Nexus_Written : uint32_t {
    Nexus_Written_Temperature = 1u,
    Nexus_Written_Setpoint = 2u,
    Nexus_Written_Regulation = 4u,
    Nexus_Written_Field = 8u,
    Nexus_Written_Wave = 16u,
    Nexus_Written_Reflection = 32u,
    Nexus_Written_Table = 64u,
    Nexus_Written_All = 127u,
};

// What a program takes of a scan.
struct Nexus_Scan_Use {
    std::array<bool, 8> rows{};  // the angle rows it uses (index row - 1), every value of each
    int32_t frames = 0;          // the frames it uses: 0 every frame, else the first `frames`
    // the rows whose frames it takes at the first frame's value and a step
    // (the first and last frames' difference over the frames less one)
    // apart: each frame must lie there (Nexus_Step_Fraction); and the same
    // for the scan's scanned axis, the row of its scan type (where it has one)
    std::array<bool, 8> steps{};
    bool scanned_axis_steps = false;
    Nexus_Norm norm = Nexus_Norm::None;
    // Monitor_Or_Time: a monitor (a mean over frames) at or below this is
    // stood for by the counting time, so a scan with a frame of such a
    // monitor needs a time finite and above 0 in every frame too (Ombrix: 1)
    float monitor_floor = 0.0f;
    bool wavelength = false;     // it uses the scan's own wavelength
    // why it does, for the message ("the instrument's WAVE below 0.01 takes each scan's own")
    std::string wavelength_why = "the instrument's WAVE below 0.01 takes each scan's own";
    // the wavelength it takes in place of the scan's own (its instrument
    // file's WAVE), above 0: a scan whose own wavelength, one a run can use,
    // differs from it by more than 1 % is said in a note with both; 0: none
    float wavelength_taken = 0.0f;
    // where that wavelength comes from, for the note ("the WAVE of i.instr")
    std::string wavelength_taken_from;
    bool geometry = false;       // it needs a geometry of "NB", "4C" or "MT"
    // it uses the counts' values (false: the angles alone; no count is
    // looked at, and counts stored as reals are not said)
    bool counts = true;
    int32_t nz = 0, nx = 0;      // the rows (z) and columns (x) the counts must have; 0: any
    // whose rows and columns nz and nx are, for the message ("the detector's"
    // for a program of one fixed detector)
    std::string size_of = "the instrument's";
    std::string scan_name;       // the scan as the messages name it; empty: its file name as read
    uint32_t written = 0;        // the values it writes as read (Nexus_Written flags)
};

// A dataset's shape as the messages give it, in the file's order, slowest
// first, as h5py and numpy show it: "(21, 96, 160)", "(5,)", "()".
std::string Nexus_Shape_Text(const std::vector<uint64_t>& dims);

// The rows of a Nexus_Scan_Use (1 phi, 2 chi, 3 omega, 4 gamma, 5 psi,
// 6 canne, 7 nu, 8 2theta); numbers outside 1 to 8 are passed over.
std::array<bool, 8> Nexus_Rows(std::initializer_list<int> rows);

// The row of the angles that holds the detector's angle on an instrument:
// 8 (2theta) for the instruments k12 and calbrin, 4 (gamma) for every
// other. The name is matched whole, in any letter case, blanks around it
// passed over ("Calbrin" is calbrin, "calbrin2" is not); every program and
// module asks here.
int Nexus_Detector_Row(std::string_view instrument_name);

// The row of a scan's scanned axis, from its scan type ("omega" 3, "canne"
// 6, "phi" 1, ...); 0 for a scan without one.
int Nexus_Scanned_Row(const NEXUS_TYPE& scan);

// Whether a row of the scan's angles moves: its last frame more than 0.01
// from its first, in 4-byte reals, as the classification of a scan has it
// (false for a scan without frames, and where either is not a number). The
// angles must hold the row's first and last frames.
bool Nexus_Row_Moves(const NEXUS_TYPE& scan, int row);

// The verdict: refusal empty when the scan can be used, else the one line
// that says why, naming the scan, the dataset and the value ("Scan s1.nxs:
// entry0/data_scan/scanned_variables/data gives gamma (variable 2) nan in
// frame 3, not a finite angle"); the program adds what it does ("skipped").
// notes: lines to print when the scan is used (counts stored as reals with a
// fraction, rounded to the nearest count; frames used whose counts are all 0
// while its other frames used count, taken as measured: "Scan s1.nxs:
// entry0/data_scan/detector_data/data holds no count in frame 81 of 161,
// where its other frames count: taken as measured"; where the monitor
// normalises, frames used whose monitor is below 1 % of the median monitor
// of the frames used, taken as measured: "Scan s1.nxs:
// entry0/data_scan/scanned_variables/data gives monitor1 (variable 4) 5 in
// frame 11, below 1 % of the scan's median monitor 10000: taken as
// measured"; where a wavelength is taken in place of the scan's own
// (wavelength_taken), a scan's own that differs from it by more than 1 %:
// "Scan s1.nxs: entry0/wavelength gives the wavelength 1.1, 10 % from the
// wavelength 1 the run takes (the WAVE of i.instr)"; one line a scan each).
struct Nexus_Scan_Verdict {
    std::string refusal;
    std::vector<std::string> notes;
    bool ok() const { return refusal.empty(); }
};

// Checks, in this order, and refuses the scan at the first that fails:
// 1. counts: read, of at least one frame and of every frame used, of the
//    rows and columns asked for (else the counts' dataset, its shape in the
//    file's order and the shape expected);
// 2. no count below 0 (the first such pixel and frame, and how many), where
//    the counts are used;
// 3. the angles of the rows used: a table of scanned variables was read (a
//    virtual detector's fixed angles stand for it), and each value of the
//    frames used is finite and within its bounds (the dataset, the
//    variable, the frame, the value);
// 4. the rows stepped (steps, scanned_axis_steps): every frame used within
//    a quarter of a step of its place (or, on a row that does not move,
//    within 0.01 of the first frame);
// 5. the monitor of the frames used finite, above 0 and within its bounds;
//    Monitor_Or_Time takes the counting time in a scan without a monitor
//    or of a frame whose monitor is at or below monitor_floor, and refuses
//    one with neither ("Neither monitor nor time found"); Time takes the
//    counting time alone; a time taken is finite, above 0 and within its
//    bounds in every frame used;
// 6. the scan's own wavelength, where used: finite, above 0 and of a
//    reciprocal finite in single precision (Scan_Wavelength_Problem);
// 7. the geometry, where needed (the mode's dataset and value);
// 8. the values written as read (written): each a finite number, so that no
//    result holds one that is not.
// Reads the record and its read_facts only. A value is compared with its
// bound in the precision the record holds it in (a 4-byte real, the bound
// rounded the same way): a value stored at a bound, in 4 or 8 bytes, is
// inside it (a counting time of 1e-6 s, a monitor of 1e15), one a 4-byte
// real tells from it beyond.
Nexus_Scan_Verdict Nexus_Scan_Check(const NEXUS_TYPE& scan, const Nexus_Scan_Use& use);

// ---------------------------------------------------------------------------
// Writers, copy, listing, conversion.

// Writes a reduced scan. The instrument name and data ordering are the
// record's, or Current_Instrm's when the record's are blank; a name holding
// "21" (K21) puts the detector datasets under Det1, else under Detector.
// Written: entry0/wavelength, run_number, end_time, experiment_identifier,
// user/name, user/namelocalcontact, sample/setpoint_temperature,
// regulation_temperature, temperature, field; instrument/name, the detector
// group's data_ordering (not for an ordering "unknown" or blank);
// instrument/SingleCrystalSettings with mode (NB 0, 4C 1, MT 2, otherwise -1),
// mode_label "FOURCIRCLE_MODE" for mode 1, actual_reflection (hkl) and
// orientation_matrix (ub, row by row) when is_ub; instrument/gamma/value and
// nu/value from frame 1 of angles; the counts as [nframes][nx][nz] int32 in
// chunks of one frame, deflate level 6, named "data", or with raw given
// "data_raw" (K21) or "raw_data".
// With scan_table given: the table of scanned variables, rows omega, gamma,
// chi, phi, Monitor1, AcquisitionSpy, then psi, canne, nu, 2theta for the rows
// whose flag is set, then detector (total_counts); a variable whose source
// holds fewer than nframes values is left out. Without it: the detector
// group's virtual_cgap, entry0/monitor_norm when the record has a monitor
// value, and for calbrin the gamma value also as instrument/2theta/value.
// Only the presence of scan_table and raw counts, never their value.
// Given a Result_Set, the file written whole is handed to it (put in place
// with the run's other results) instead of being put in place at once.
void WRITE_SIMPLE_NEXUS(std::string_view filename, const NEXUS_TYPE& nexus,
                        std::optional<bool> scan_table = std::nullopt, std::optional<bool> raw = std::nullopt,
                        Result_Set* set = nullptr);

// Writes one virtual-detector image: the first plane of avcounts (first index
// z, second x; any strides) as entry0/data_scan/detector_data/data [1][X][Z],
// gamma_virtual and nu_virtual as instrument/gamma/value and nu/value, the
// record's wave (entry0/wavelength) and virtual_cgap, and Current_Instrm's name
// and data ordering.
void WRITE_VNEXUS(std::string_view filename, float gamma_virtual, float nu_virtual,
                  Array3_View<const int32_t> avcounts, const NEXUS_TYPE& nexus);

// Copies the header of a record: manip, numor, every real, hkl, ub, the eleven
// texts and the fourteen flags. The target keeps its sizes and arrays.
void COPY_NEXUS(const NEXUS_TYPE& source, NEXUS_TYPE& target);

// Lists a record for people: header, flags, UB, the first values (at most
// five) of each per-frame array and the largest count of each of the first
// frames. Every array is listed only as far as it holds values.
void DISPLAY_NEXUS(std::ostream& lun, const NEXUS_TYPE& nexus);

// Reads a two-dimensional calibration dataset ([detector][cell], any number
// type HDF5 converts to 32-bit reals) at `path` of an HDF5 file into cal,
// after returning cal to its reset state: ndet and ncells from the extents,
// every value of magnitude below 0.001 made 0.001 with its cell inactive,
// effic the reciprocals of the values so floored, and posx (i - 1) times
// 0.1 for "K2E", 0.05 for "K24", 1.25 for "K3E" (the name without trailing
// blanks, case significant), 0 otherwise. name_instrm holds the first 12
// characters of the name. A failure sets err_nexus and ERR_NEXUS_MESS
// ("read_calibration: ...") and leaves cal reset; err_nexus is never set
// false here, so a caller that tests it sets it false before the call.
void READ_CALIBRATION(std::string_view filename, std::string_view path, std::string_view instrument,
                      CALIBRATION_DETECTOR_TYPE& cal);

// A powder numor of the scan: texts, header numbers, the detector axis of
// K2E and K24 (scans), per-frame time, monitor and totals, the mean setting
// angles and the counts of every frame (z fastest). Arrays of the record are
// read only as far as they hold values; without frames the totals are 0,
// without pixels the detector step is not derived.
POWDER_NUMOR_TYPE NEXUS_TO_POWDER_NUMOR(const NEXUS_TYPE& nexus);

}  // namespace vtlo
