// The calibration of a multi-cell powder detector from a two-dimensional
// dataset of an HDF5 file (READ_CALIBRATION).
#include <cmath>
#include <cstdint>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// Only sets the module's error flag and message. Nothing is thrown, so each caller must itself
// return or pass on false.
void Calibration_Fail(const std::string& message) {
    err_nexus = true;
    ERR_NEXUS_MESS = "read_calibration: " + message;
}

// The dataset's values, [detector][cell] in storage order; false with the
// error set on failure.
bool Read_Work_Matrix(hid_t file, const std::string& path, uint64_t& ndet, uint64_t& ncells,
                      std::vector<float>& work) {
    H5_Handle d = H5_Open_Dataset(file, path);
    if (!d) {
        Calibration_Fail("wrong path.");
        return false;
    }
    const H5_Extent e = H5_Get_Extent(d.get());
    // The INT32_MAX bounds are what lets READ_CALIBRATION narrow both sizes to int without loss.
    if (!e.ok || e.rank != 2 || e.dims[0] > INT32_MAX || e.dims[1] > INT32_MAX) {
        Calibration_Fail("calibration cannot be applied, only implemented for k3e.");
        return false;
    }
    ndet = e.dims[0];
    ncells = e.dims[1];
    // ndet is tested on its own because a dataset with 0 cells has no points, yet posx still takes
    // one float for each detector.
    bool ok = Fits_In_Memory(e.npoints, sizeof(float)) && Fits_In_Memory(ndet, sizeof(float) + 1);
    if (ok) {
        try {
            work.resize(static_cast<std::size_t>(e.npoints));
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // After a failed allocation the && skips the read, which would otherwise write into a buffer
    // that was never sized.
    ok = ok && H5_Read_Exact(d.get(), H5T_NATIVE_FLOAT, work.data(), e.npoints);
    // close() stands first so that it runs even when the read failed; a failed close also fails
    // the whole read.
    ok = d.close() >= 0 && ok;
    if (!ok) Calibration_Fail("error reading calibration data.");
    return ok;
}

}  // namespace

void READ_CALIBRATION(std::string_view filename, std::string_view path, std::string_view instrument,
                      CALIBRATION_DETECTOR_TYPE& cal) {
    // Cleared before the first check, so a failed call leaves a default record and not the
    // previous calibration.
    cal = CALIBRATION_DETECTOR_TYPE{};
    const std::string name(Trim_Right(filename));
    if (const std::string problem = Input_File_Problem(name); !problem.empty()) {
        Calibration_Fail("file " + name + " " + problem);
        return;
    }
    if (!H5_Library_Open()) {
        Calibration_Fail("error opening hdf5 fortran interface");
        return;
    }
    uint64_t ndet = 0, ncells = 0;
    std::vector<float> work;
    {
        // Declared before the file handle and so destroyed after it: the file closes while errors
        // are still quiet.
        H5_Quiet_Errors quiet;  // the caller's handler comes back on every return
        H5_Handle file;
        if (quiet.ok()) file = H5_Open_File_Read(name);
        if (!file) {
            const std::string why = quiet.ok() ? H5_Not_Opened_Reason(name) : std::string();
            Calibration_Fail("error opening nexus file" + (why.empty() ? std::string() : ": " + name + ": " + why));
            return;
        }
        if (!Read_Work_Matrix(file.get(), std::string(Trim_Right(path)), ndet, ncells, work)) return;
    }

    const int nd = static_cast<int>(ndet), nc = static_cast<int>(ncells);
    cal.name_instrm = std::string(Trim_Right(instrument.substr(0, std::min(instrument.size(), Calib_Name_Len))));
    cal.ndet = nd;
    cal.ncells = nc;
    cal.posx.assign(static_cast<std::size_t>(nd), 0.0f);
    cal.effic = Numor_Table<float>(nc, nd, 0.0f);
    cal.active = Numor_Table<uint8_t>(nc, nd, 1);
    // the work matrix is (cell, detector) with the cell fastest, as the tables
    for (std::size_t k = 0; k < work.size(); ++k) {
        float v = work[k];
        // A value of 0 becomes 0.001, so its factor is 1000 and not infinity, and the cell is
        // marked inactive; 0.5 gives 2 and stays active.
        if (std::fabs(v) < 0.001f) {
            v = 0.001f;
            cal.active.data()[k] = 0;
        }
        cal.effic.data()[k] = 1.0f / v;
    }
    const std::string code(Trim_Right(instrument));
    // An instrument other than these three gets step 0, so every posx is 0. For K3E the third
    // detector lies at 2 x 1.25 = 2.5.
    const float step = code == "K2E" ? 0.1f : code == "K24" ? 0.05f : code == "K3E" ? 1.25f : 0.0f;
    for (int i = 1; i <= nd; ++i) cal.posx[static_cast<std::size_t>(i - 1)] = static_cast<float>(i - 1) * step;
}

}  // namespace vtlo
