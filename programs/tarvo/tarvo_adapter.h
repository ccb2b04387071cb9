// The services of the library that Tarvo calls through one thin layer of its
// own: the configuration-file reader, the numor locator and the data-folder
// setting, the texts of the stop routines, words and letter case, the file
// name of a path, 3 x 3 inversion, symmetric diagonalisation, degree
// trigonometry and the cells of a UB matrix. The declarations here use no library type, so the program
// files that call them see no library header; every service leaves the
// library's error record clear.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// The build: false for Tarvo, true for TarvoLegacy, the build over the older
// library generation, whose own texts and rules the program follows where
// this says true.
bool Tarvo_Legacy_Build();

// The name of the build's program, as its own lines name it: "Tarvo" or
// "TarvoLegacy".
inline std::string Tarvo_Program_Name() { return Tarvo_Legacy_Build() ? "TarvoLegacy" : "Tarvo"; }

// An error report on the console through the library's own report routine,
// when the build has one (TarvoLegacy): the lines of the report and, with
// fatal, the stop line, the prompt, one console line read from a terminal
// only, and the end of the process with status 1. False when the build has
// no such routine; the program then writes its report itself.
bool Tarvo_Console_Stop(std::string_view message, std::optional<std::string_view> routine, bool fatal);

// The configuration file's lines, each whole without trailing blanks. False
// with the library's message when the file is missing, unreadable or empty
// (Lib_Error is cleared again).
bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message);

// The data root and temporary folders from the environment.
void Tarvo_Prepare_Data_Folders();

// The file found on disk for the first numor of the intervals, in their
// order, that the numor locator finds (a ".Z" copy that was unpacked on the
// way included), or "" when none is found anywhere: the instrument layer's
// search of the first numor, in a time that does not grow with the
// intervals' width. year and cycle are given when year_cycle > 0.
std::string Tarvo_Locate_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals,
                                     std::string_view instrument, int32_t year_cycle);

// Where the numor locator looks, for the message of a search that found
// nothing: "under <data root>" (the working folder for an empty root), and
// why nothing could be found when the root or the temporary folder is not
// there.
std::string Tarvo_Numor_Search_Place();

// The folder of the instrument's data. False with the library's message when
// the folder is blank or does not exist (Lib_Error is cleared again).
bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message);

using Tarvo_Matrix3 = std::array<std::array<float, 3>, 3>;

// A (row, column) table of floats, 1-based, stored by columns.
class Tarvo_Table {
public:
    void Assign(int r, int c) {
        r_ = r > 0 && c > 0 ? r : 0;
        c_ = r > 0 && c > 0 ? c : 0;
        a_.assign(std::size_t(r_) * std::size_t(c_), 0.0f);
    }
    int rows() const { return r_; }
    int cols() const { return c_; }
    float& operator()(int i, int j) { return a_[std::size_t(j - 1) * std::size_t(r_) + std::size_t(i - 1)]; }
    float operator()(int i, int j) const { return a_[std::size_t(j - 1) * std::size_t(r_) + std::size_t(i - 1)]; }
    const float* column(int j) const { return a_.data() + std::size_t(j - 1) * std::size_t(r_); }

private:
    int r_ = 0, c_ = 0;
    std::vector<float> a_;
};

// What the program reads of a numor, filled by each build from its own
// numor record.
struct Tarvo_Numor_View {
    int32_t manip = 0;
    int32_t calc_type = 0;
    std::array<float, 3> hkl_min{};
    std::array<float, 5> angles{};  // phi, chi, omega, gamma, psi
    Tarvo_Matrix3 ub{};
    std::array<float, 3> scans{};  // start, step, width
    float wave = 0;
    float coupling_factor = 0;
    std::array<float, 5> conditions{};  // set-point, regulation, sample temperature, voltmeter, field
    int32_t npixels = 0;
    int32_t nframes = 0;
    int32_t nangles = 0;
    Tarvo_Table tmc_ang;  // (row, frame): time, monitor, total counts, angles
    Tarvo_Table counts;   // (pixel, frame)
};

// Reads a raw numor file of the instrument into the view; false with the
// library's message when it cannot be read.
bool Tarvo_Read_Raw_Numor(const std::string& file, std::string_view instrument, Tarvo_Numor_View& view,
                          std::string& message);

// The path the instrument layer gives the numor (no search of folders).
std::string Tarvo_Numor_Path(int32_t numor, std::string_view instrument);

// Unpacks a compressed numor into the temporary folder (no shell): true with
// the copy's name, false with the unpacker's exit status and reason.
bool Tarvo_Unpack_Numor(const std::string& compressed, const std::string& base_name, std::string& unpacked,
                        int& status, std::string& reason);

// Whether this build reads NeXus scans.
bool Tarvo_Reads_Nexus();

// The words of a text: words is resized to max_words; the count may be
// max_words + 1 when there were more.
int32_t Tarvo_Words(std::string_view text, std::vector<std::string>& words, std::size_t max_words);

// The integer of a word that holds one number, read by the build's number
// reader; false (value untouched) when the word is no such number. Tarvo
// reads it list-directed: an integer with an optional sign, no point or
// exponent, a comma ending it. TarvoLegacy reads it with the older number
// reader: digits, ".", "-" and "E" (a "+" only after the "E"), the integer
// being the digits before the point, with the sign.
bool Tarvo_Word_Integer(std::string_view word, int32_t& value);

std::string Tarvo_Upper(std::string_view text);
std::string Tarvo_Lower(std::string_view text);

// The text after the last folder separator of a path.
std::string Tarvo_File_Name(std::string_view path);

// The inverse of a; false with the library's message when a is singular
// (inv is then what the routine left).
bool Tarvo_Invert3(const Tarvo_Matrix3& a, Tarvo_Matrix3& inv, std::string& message);

// The inverse of the n x n matrix a (by rows); false when it is singular.
bool Tarvo_Invert_Normal(int32_t n, const std::vector<float>& a, std::vector<float>& inv);

// Eigenvalues and eigenvectors (columns) of the symmetric n x n matrix a
// (n = 2 or 3, the leading block used); false when the routine fails.
bool Tarvo_Eigen_Symm(const Tarvo_Matrix3& a, int32_t n, std::array<float, 3>& values, Tarvo_Matrix3& vectors);

// Degree trigonometry of the build's library: the angle (or the result of
// an arc function) in degrees. The double members take and give double
// precision; the _Sp members single precision.
double Tarvo_Sind(double angle);
double Tarvo_Cosd(double angle);
float Tarvo_Sind_Sp(float angle);
float Tarvo_Cosd_Sp(float angle);
float Tarvo_Acosd_Sp(float x);

// The direct and reciprocal cells (a, b, c, alpha, beta, gamma) of a UB matrix.
void Tarvo_UB_Cells(const Tarvo_Matrix3& ub, std::array<float, 6>& direct, std::array<float, 6>& reciprocal);

}  // namespace vtlo
