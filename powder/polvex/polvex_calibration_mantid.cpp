// Calibration factors from a two-dimensional dataset of an HDF5 file.
#include <cstdint>
#include <limits>
#include <string>

#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

void READ_CALIBRATION_MANTID(std::string_view file_name, std::string_view data_path, int32_t& ierr) {
    ierr = 0;
    auto fail = [&](const std::string& text) {
        ierr = 1;
        ERR_MESS = std::string("read_calibration_mantid: ") + text;
    };
    const std::string name(Trim_Right(file_name));
    const std::string path(Trim_Right(data_path));
    if (!File_Exists(name)) {
        ierr = 1;
        ERR_MESS = "read_calibration_mantid: file " + name + " not found";
        return;
    }
    if (!H5_Library_Open()) return fail("error opening hdf5 library interface");
    // the caller's error handler comes back on every return
    H5_Quiet_Errors quiet;
    H5_Handle file;
    if (quiet.ok()) file = H5_Open_File_Read(name);
    if (!file) {
        // why, where the open was tried (an empty file, no HDF5 file, one cut short)
        const std::string why = quiet.ok() ? H5_Not_Opened_Reason(name) : std::string();
        return fail("error opening nexus file" + (why.empty() ? std::string() : ": " + name + ": " + why));
    }
    // a path naming a group, or nothing, opens no dataset
    H5_Handle dset = H5_Open_Dataset(file.get(), path);
    if (!dset) return fail("wrong path.");
    const H5_Extent extent = H5_Get_Extent(dset.get());
    if (!extent.ok || extent.rank != 2) return fail("error reading calibration data.");
    if (Current_Instrm.name.find("k3e") == std::string::npos)
        return fail("calibration cannot be applied, only implemented for k3e.");

    const hsize_t rows = extent.dims[0], cols = extent.dims[1];
    constexpr hsize_t int_max = hsize_t(std::numeric_limits<int>::max());
    if (rows > int_max || cols > int_max || (rows > 0 && cols > int_max / rows) ||
        !Fits_In_Memory(extent.npoints, sizeof(float)))
        return fail("error reading calibration data.");
    EFFICIENCY_INV = Matrix<float>(int(rows), int(cols));
    bool read = extent.npoints == 0 || H5_Read_Exact(dset.get(), H5T_NATIVE_FLOAT, EFFICIENCY_INV.data(), extent.npoints);
    if (dset.close() < 0) read = false;
    if (!read) return fail("error reading calibration data.");
}

}  // namespace vtlo
