// Tessaly's writer of a merged scan: one frame of the virtual detector in the
// institute's layout, with the header values the NeXus reader takes for a
// virtual detector. Written through the HDF5 layer: every status checked, the
// file made under a temporary name and put in place only when complete.
#include <cmath>

#include "HDF5/nexus_object_writer.h"
#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"
#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// The nearest count of a merged value; false for one no count holds (not
// finite, or beyond 32 bits), which is never written clamped.
bool Nint_Count(float v, int32_t& count) {
    const double r = std::round(double(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    count = static_cast<int32_t>(r);
    return true;
}

}  // namespace

int write_merged_nexus(const std::string& filename, const NEXUS_TYPE& scan, const Tessaly_State& st,
                       std::string& message, Result_Set* set) {
    message.clear();
    H5_Library_Open();
    const int check = H5_Deflate_Check();
    if (check != 0) {
        message = check == 1 ? "gzip filter not available.\n\n" : "gzip filter not available for encoding and decoding.\n\n";
        return 1;
    }
    const std::string name = Lower_Case(Trim_Right(Current_Instrm.name));
    const bool calbrin = name == "calbrin";
    const std::string A = calbrin ? "entry0/CALBRN" : "entry0/instrument";
    const std::string B = A + (name.find("21") != std::string::npos ? "/Det1" : "/Detector");
    const std::string G = A + (calbrin ? "/2theta" : "/gamma");

    std::vector<int32_t> counts(st.Virtual_Counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (!Nint_Count(st.Virtual_Counts[i], counts[i])) {
            message = "        Error writing " + filename + ": its count " + Fmt_Short(st.Virtual_Counts[i]) +
                      " of pixel " + std::to_string(i + 1) + " is beyond the counts' range\n";
            return 1;
        }

    H5_Quiet_Errors quiet;
    H5_Output_File file;
    if (!file.create(filename)) {
        message = "        Error creating the file " + filename + Result_Not_Written(file.reason()) + "\n";
        return 1;
    }
    std::string failed, not_finite;
    {
        Nexus_Object_Writer w(file.get());
        w.group("entry0");
        w.group(A);
        w.group("entry0/data_scan");
        w.group("entry0/sample");
        w.group(B);
        w.group(G);
        w.group(A + "/nu");
        w.group("entry0/data_scan/detector_data");
        w.real("entry0/wavelength", scan.wave);
        w.real("entry0/monitor_norm", st.Monitor_Ref);
        w.real("entry0/sample/temperature", scan.temperature);
        w.real("entry0/sample/regulation_temperature", scan.reg_temp);
        w.real("entry0/sample/setpoint_temperature", scan.setp_temp);
        w.text(A + "/name", name);
        const std::string ordering(Trim_Right(Current_Instrm.data_ordering));
        if (!ordering.empty() && ordering != "unknown") w.text(B + "/data_ordering", ordering);
        w.real(B + "/virtual_cgap", st.Virtual_Instrm.cathode_gap);
        w.real(G + "/value", st.Gamma_Centre);
        // the detector's nu of the scans (of the last one put), which the
        // rows of the virtual detector keep: they are its rows
        w.real(A + "/nu/value", st.Detector_Nu);
        const std::vector<hsize_t> dims{1, hsize_t(st.nxv), hsize_t(st.nzv)};  // one chunk
        w.packed("entry0/data_scan/detector_data/data", H5T_NATIVE_INT32, dims, dims, counts.data());
        failed = w.failed();
        not_finite = w.not_finite();
    }
    if (!failed.empty()) {
        file.discard();
        message = "        Error writing " + failed + " in " + filename +
                  (not_finite.empty() ? std::string() : " would hold " + not_finite + ", which is not a finite number") +
                  "\n";
        return 1;
    }
    if (!file.commit(set)) {
        message = "        Error closing " + filename + Result_Not_Written(file.reason()) + "\n";
        return 1;
    }
    return 0;
}

}  // namespace vtlo
