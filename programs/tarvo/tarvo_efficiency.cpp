// Tarvo: the detector efficiency matrix, one relative efficiency per pixel
// (contract in tarvo_efficiency.h).
#include "programs/tarvo/tarvo_efficiency.h"

#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

void Read_Detector_Efficiency_Matrix(const std::string& file_name) {
    err_eff = false;
    err_eff_mess.clear();
    det_efficiency = Matrix<float>(det_rows, det_cols, 1.0f);
    bool opened = false;
    List_Stream in = List_Stream::Open(file_name, opened);
    if (!opened) {
        err_eff = true;
        err_eff_mess =
            "The detector efficiency matrix file could not be opened. Tarvo will consider an uniform efficiency of 1.";
        return;
    }
    Matrix<float> values(det_rows, det_cols, 1.0f);
    // A Matrix item is filled column by column, the row index fastest.
    const List_Result r = in.Read(values);
    if (!r.ok() || r.values != det_rows * det_cols) {
        err_eff = true;
        err_eff_mess =
            "The detector efficiency matrix file could not be read properly. Tarvo will consider an uniform "
            "efficiency of 1.";
        return;
    }
    det_efficiency = std::move(values);
}

}  // namespace vtlo
