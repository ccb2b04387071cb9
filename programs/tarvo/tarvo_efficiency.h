// The detector efficiency matrix: one relative efficiency per pixel, read
// once per run from a text file of det_rows x det_cols reals in free format,
// the row index running fastest (column 1 for rows 1..det_rows, then column
// 2, ...). Values after the last one needed are not read.
//
// A file that cannot be opened, or that yields fewer values than pixels for
// any reason (end of file, a value that is not a number, a "/" or null values
// ending the list early), leaves every efficiency 1.0 and sets err_eff and
// err_eff_mess; nothing stops here.
#pragma once

#include <string>

namespace vtlo {

void Read_Detector_Efficiency_Matrix(const std::string& file_name);

}  // namespace vtlo
