// The services of the library that Tarvo calls through one thin layer of its
// own: the configuration-file reader, the numor locator and the data-folder
// setting, the texts of the stop routines, words and letter case, the file
// name of a path, 3 x 3 inversion, symmetric diagonalisation and the cells of
// a UB matrix. The declarations here use no library type, so the program
// files that call them see no library header; every service leaves the
// library's error record clear.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// First line of the error report of Fatal_Error_Stop.
inline constexpr const char* Tarvo_Error_In = " => Error in: ";

// The configuration file's lines, each whole without trailing blanks. False
// with the library's message when the file is missing, unreadable or empty
// (Lib_Error is cleared again).
bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message);

// The data root and temporary folders from the environment.
void Tarvo_Prepare_Data_Folders();

// The file found on disk for the numor (a ".Z" copy that was unpacked on the
// way included), or "" when it was found nowhere. year and cycle are given
// when year_cycle > 0.
std::string Tarvo_Locate_Numor(int32_t numor, std::string_view instrument, int32_t year_cycle);

// The folder of the instrument's data. False with the library's message when
// the folder is blank or does not exist (Lib_Error is cleared again).
bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message);

using Tarvo_Matrix3 = std::array<std::array<float, 3>, 3>;

// The words of a text: words is resized to max_words; the count may be
// max_words + 1 when there were more.
int32_t Tarvo_Words(std::string_view text, std::vector<std::string>& words, std::size_t max_words);

std::string Tarvo_Upper(std::string_view text);
std::string Tarvo_Lower(std::string_view text);

// The text after the last folder separator of a path.
std::string Tarvo_File_Name(std::string_view path);

// The inverse of a; false with the library's message when a is singular
// (inv is then what the routine left).
bool Tarvo_Invert3(const Tarvo_Matrix3& a, Tarvo_Matrix3& inv, std::string& message);

// Eigenvalues and eigenvectors (columns) of the symmetric n x n matrix a
// (n = 2 or 3, the leading block used); false when the routine fails.
bool Tarvo_Eigen_Symm(const Tarvo_Matrix3& a, int32_t n, std::array<float, 3>& values, Tarvo_Matrix3& vectors);

// The direct and reciprocal cells (a, b, c, alpha, beta, gamma) of a UB matrix.
void Tarvo_UB_Cells(const Tarvo_Matrix3& ub, std::array<float, 6>& direct, std::array<float, 6>& reciprocal);

}  // namespace vtlo
