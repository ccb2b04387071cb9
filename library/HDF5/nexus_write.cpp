// The two NeXus writers: the reduced scan (WRITE_SIMPLE_NEXUS) and the
// virtual-detector image (WRITE_VNEXUS), in the institute's layout.
//
// Each call checks the deflate filter and its record before anything is
// created, then writes every object through the object writer
// (HDF5/nexus_object_writer.h), whose statuses are all checked; the first failure ends the writing, the
// temporary file is removed and the failure is reported with the object's
// path and the file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "HDF5/nexus_object_writer.h"
#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

// Collects scan values or one detector plane and stores them under entry0 of a new HDF5 file. Both
// public writers first settle what can go wrong or vary (shape of the counts, names, table rows)
// in memory, then hand a lambda to Write_File, which creates the file, runs the lambda and commits
// or discards the result. The outcome travels through the shared err_nexus and ERR_NEXUS_MESS: a
// writer clears the flag on entry but not the message, so the text counts only while the flag is
// set, and a caller has to look at both before the next write.
std::string Nexus_First_Not_Finite(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return Fmt_Short(v[i]) +
                   (n == 1 ? std::string() : " at value " + std::to_string(i + 1) + " of " + std::to_string(n));
    // Empty text means that no bad value was found, which is also the answer for n = 0. Positions
    // in the other answer count from 1.
    return std::string();
}

namespace {

// Overwrites whatever message was there, so the callers return right after it and the first
// failure is the one that stays.
void Write_Fail(const char* routine, const std::string& what) {
    err_nexus = true;
    ERR_NEXUS_MESS = std::string(routine) + ": " + what;
}

// False (with the error set) when the deflate filter cannot be used.
bool Deflate_Usable() {
    // 0 means usable and 1 that the filter is absent; any other code gets the encoding and
    // decoding message. These texts carry no routine name, unlike those of Write_Fail.
    const int check = H5_Deflate_Check();
    if (check == 0) return true;
    err_nexus = true;
    ERR_NEXUS_MESS = check == 1 ? "gzip filter not available." : "gzip filter not available for encoding and decoding.";
    return false;
}

// Creates the output, lets write() fill it and puts it in place (or hands it
// to the set); false with the error set on any failure, no file left behind.
template <class F>
void Write_File(const char* routine, const std::string& file, F&& write, Result_Set* set = nullptr) {
    // Declared before out, so it is destroyed after it: HDF5 calls made while out is torn down
    // stay silent as well.
    H5_Quiet_Errors quiet;  // failures are reported here; the caller's handler comes back
    H5_Output_File out;
    if (!out.create(file)) {
        Write_Fail(routine, "cannot create " + file + (out.reason().empty() ? "" : ": " + out.reason()));
        return;
    }
    std::string failed, not_finite;
    {
        // The writer lives only in this inner block, so it is gone before the file is discarded or
        // committed. Its two texts are copied out because they are needed afterwards.
        Nexus_Object_Writer w(out.get());
        write(w);
        failed = w.failed();
        not_finite = w.not_finite();
    }
    if (!failed.empty()) {
        out.discard();
        Write_Fail(routine, not_finite.empty()
                                ? "error writing " + failed + " in " + file
                                : failed + " of " + file + " would hold " + not_finite +
                                      ", which is not a finite number: not written");
        return;
    }
    // Closing can fail even when each object was written, so it has its own message. A null set,
    // the default, is what WRITE_VNEXUS passes.
    if (!out.commit(set)) Write_Fail(routine, "error closing " + file + (out.reason().empty() ? "" : ": " + out.reason()));
}

// The match is exact: "nb" or "NB " gives -1. That value does not stop the writing; it is stored
// as the mode.
int32_t Geometry_Mode(const std::string& geometry) {
    if (geometry == "NB") return 0;
    if (geometry == "4C") return 1;
    if (geometry == "MT") return 2;
    return -1;
}

// Only trailing blanks are ignored and case counts, so "unknown  " is left out of the file while
// "Unknown" is written.
bool Ordering_Written(const std::string& ordering) {
    const std::string t(Trim_Right(ordering));
    return !t.empty() && t != "unknown";
}

// A variable of the table: its name, scanned flag and nframes values.
struct Variable {
    // Not owned: the text must outlive the table, which holds for the string literals used below.
    const char* name;
    // 1 when the variable moved during the scan, else 0. Kept as int32_t because it goes unchanged
    // into the integer dataset "scanned".
    int32_t scanned;
    std::vector<float> values;
};

}  // namespace

// scan_table and raw count by presence alone: their value is never read, so passing false acts
// like passing true. With scan_table the variables table is written; without it, single values
// such as virtual_cgap and monitor_norm take its place.
void WRITE_SIMPLE_NEXUS(std::string_view filename, const NEXUS_TYPE& nexus, std::optional<bool> scan_table,
                        std::optional<bool> raw, Result_Set* set) {
    static const char* const routine = "write_simple_nexus";
    err_nexus = false;
    const std::string file(Trim_Right(filename));
    if (!Deflate_Usable()) return;

    const Nexus_Array<int32_t>& counts = nexus.counts;
    if (!counts.allocated() || counts.rank() != 3 || counts.extent(1) <= 0 || counts.extent(2) <= 0 ||
        counts.extent(3) <= 0) {
        Write_Fail(routine, "scan has no frames or no pixels");
        return;
    }
    // The dataset's size is later taken from nz, nx and nframes while the data come straight from
    // counts, so a mismatch would read outside the array or scramble the pixels.
    if (counts.extent(1) != nexus.nz || counts.extent(2) != nexus.nx || counts.extent(3) != nexus.nframes) {
        Write_Fail(routine, "counts do not match nz, nx and nframes");
        return;
    }
    const Nexus_Array<float>& angles = nexus.angles;
    // Eight rows and at least one frame are required because rows 4 and 7 of frame 1 are read
    // without further checks. Fewer frames than nframes is accepted here and dealt with in the
    // table.
    if (!angles.allocated() || angles.extent(1) != 8 || angles.size() < 8) {
        Write_Fail(routine, "scan has no angles");
        return;
    }
    const int64_t nf = nexus.nframes;

    const std::string inst_name = Is_Blank(nexus.instrument_name) ? Current_Instrm.name : nexus.instrument_name;
    const std::string ordering = Is_Blank(nexus.data_ordering) ? Current_Instrm.data_ordering : nexus.data_ordering;
    // The digits may stand anywhere in the name. They select both the detector group and the name
    // of the raw dataset.
    const bool k21 = inst_name.find("21") != std::string::npos;
    const bool calbrin = Trim_Right(Lower_Case(inst_name)) == "calbrin";
    const std::string det = k21 ? "entry0/instrument/Det1" : "entry0/instrument/Detector";
    const std::string scs = "entry0/instrument/SingleCrystalSettings";
    // A group in spite of its name: it holds the datasets "scanned" and "name".
    const std::string vn = "entry0/data_scan/scanned_variables/variables_names";

    // the table's variables, each with nframes values from its source
    std::vector<Variable> table;
    if (scan_table.has_value()) {
        // When angles has fewer columns than frames, every angle is left out of the table rather
        // than padded; the per-frame arrays can still enter it.
        const bool all_frames = angles.extent(2) >= nf;
        auto angle = [&](const char* name, int row, int32_t scanned) {
            if (!all_frames) return;
            Variable v{name, scanned, std::vector<float>(static_cast<std::size_t>(nf))};
            for (int64_t f = 1; f <= nf; ++f) v.values[static_cast<std::size_t>(f - 1)] = angles(row, f);
            table.push_back(std::move(v));
        };
        // A longer array is cut to its first nf values and a shorter one is skipped. These
        // variables are always flagged as scanned.
        auto per_frame = [&](const char* name, const Nexus_Array<float>& a) {
            if (!a.allocated() || a.size() < static_cast<std::size_t>(nf)) return;
            table.push_back(Variable{name, 1, std::vector<float>(a.begin(), a.begin() + nf)});
        };
        const int32_t m = nexus.manip;
        // manip selects the scanned angle: with manip 2 and nmotors 2, omega and gamma get 1 while
        // chi and phi get 0. The order of these calls is the row order in all three table
        // datasets.
        angle("omega", 3, m == 2 ? 1 : 0);
        angle("gamma", 4, m == 1 || (m == 2 && nexus.nmotors == 2) ? 1 : 0);
        angle("chi", 2, m == 3 ? 1 : 0);
        angle("phi", 1, m == 4 ? 1 : 0);
        per_frame("Monitor1", nexus.monitor);
        per_frame("AcquisitionSpy", nexus.timef);
        if (all_frames) {
            // The optional angles are flagged from their recorded values instead of manip. The
            // enclosing test keeps Nexus_Row_Moves from being asked about an incomplete angle
            // array.
            if (nexus.is_psi) angle("psi", 5, Nexus_Row_Moves(nexus, 5) ? 1 : 0);
            if (nexus.is_canne) angle("canne", 6, Nexus_Row_Moves(nexus, 6) ? 1 : 0);
            if (nexus.is_nu) angle("nu", 7, Nexus_Row_Moves(nexus, 7) ? 1 : 0);
            if (nexus.is_tth) angle("2theta", 8, Nexus_Row_Moves(nexus, 8) ? 1 : 0);
        }
        per_frame("detector", nexus.total_counts);
    }

    // Runs inside Write_File before it returns, so capturing locals by reference is sound. Groups
    // are listed parent first, so none is requested ahead of the one that contains it.
    Write_File(routine, file, [&](Nexus_Object_Writer& w) {
        w.group("entry0");
        w.group("entry0/instrument");
        w.group("entry0/data_scan");
        w.group(det);
        w.group(scs);
        w.group("entry0/instrument/gamma");
        w.group("entry0/instrument/nu");
        // Same condition as the 2theta value written further down; the two must change together.
        if (!scan_table && calbrin) w.group("entry0/instrument/2theta");
        w.group("entry0/data_scan/detector_data");
        w.group("entry0/data_scan/scanned_variables");
        w.group(vn);
        w.group("entry0/user");
        w.group("entry0/sample");

        w.real("entry0/wavelength", nexus.wave);
        w.text("entry0/instrument/name", inst_name);
        if (Ordering_Written(ordering)) w.text(det + "/data_ordering", ordering);
        w.integer("entry0/run_number", nexus.numor);
        w.text("entry0/user/name", nexus.user);
        w.text("entry0/user/namelocalcontact", nexus.local_contact);
        w.text("entry0/end_time", nexus.end_time);
        w.text("entry0/experiment_identifier", nexus.experiment_id);
        w.real("entry0/sample/setpoint_temperature", nexus.setp_temp);
        w.real("entry0/sample/regulation_temperature", nexus.reg_temp);
        w.real("entry0/sample/temperature", nexus.temperature);
        w.real("entry0/sample/field", nexus.magnetic_field);

        if (scan_table.has_value()) {
            // An empty table, as with short angles and no per-frame arrays, leaves the variables
            // groups in place without datasets.
            if (!table.empty()) {
                std::vector<int32_t> flags;
                std::vector<std::string> names;
                std::vector<float> data;  // [variable][frame]
                // Rows follow one another, so frame f of variable v, both from 0, sits at v * nf +
                // f: with nf = 5 the third frame of the second variable is element 7.
                data.reserve(table.size() * static_cast<std::size_t>(nf));
                for (const Variable& v : table) {
                    flags.push_back(v.scanned);
                    names.emplace_back(v.name);
                    data.insert(data.end(), v.values.begin(), v.values.end());
                }
                const hsize_t nvar = table.size();
                w.array(vn + "/scanned", H5T_NATIVE_INT32, {nvar}, flags.data());
                w.texts(vn + "/name", names);
                // The min keeps the second size list within the dataset: 100 frames give 1 by 6, 4
                // frames give 1 by 4.
                w.packed("entry0/data_scan/scanned_variables/data", H5T_NATIVE_FLOAT,
                         {nvar, static_cast<hsize_t>(nf)}, {1, static_cast<hsize_t>(std::min<int64_t>(6, nf))},
                         data.data());
            }
        } else {
            w.real(det + "/virtual_cgap", nexus.virtual_cgap);
        }

        const int32_t mode = Geometry_Mode(nexus.geometry);
        if (mode == 1) w.text(scs + "/mode_label", "FOURCIRCLE_MODE");
        w.integer(scs + "/mode", mode);
        w.array(scs + "/actual_reflection", H5T_NATIVE_FLOAT, {3}, nexus.hkl.data());
        if (nexus.is_ub) {
            // Flattened row by row into one block, as HDF5 expects for a 3 by 3 array: ub[1][2]
            // lands at index 5.
            float ub[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) ub[3 * i + j] = nexus.ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            w.array(scs + "/orientation_matrix", H5T_NATIVE_FLOAT, {3, 3}, ub);
        }

        // The first frame stands for the whole scan here, whether or not the angle moves.
        w.real("entry0/instrument/gamma/value", angles(4, 1));
        w.real("entry0/instrument/nu/value", angles(7, 1));
        if (!scan_table) {
            if (calbrin) w.real("entry0/instrument/2theta/value", angles(4, 1));
            if (nexus.monitor.allocated() && nexus.monitor.size() >= 1)
                w.real("entry0/monitor_norm", nexus.monitor(1));
        }

        const char* dname = !raw ? "data" : k21 ? "data_raw" : "raw_data";
        const hsize_t hx = static_cast<hsize_t>(nexus.nx), hz = static_cast<hsize_t>(nexus.nz);
        // Sizes are listed in reverse of counts (nz, nx, nframes): HDF5 lets the last dimension
        // run fastest, so the memory goes out without transposing. The second list covers one
        // frame.
        w.packed(std::string("entry0/data_scan/detector_data/") + dname, H5T_NATIVE_INT32,
                 {static_cast<hsize_t>(nf), hx, hz}, {1, hx, hz}, counts.data());
    }, set);
}

// Writes only the first plane of avcounts, as a scan of one frame. The two angles come from the
// arguments, while wavelength and virtual_cgap come from nexus.
void WRITE_VNEXUS(std::string_view filename, float gamma_virtual, float nu_virtual,
                  Array3_View<const int32_t> avcounts, const NEXUS_TYPE& nexus) {
    static const char* const routine = "write_vnexus";
    err_nexus = false;
    const std::string file(Trim_Right(filename));
    if (!Deflate_Usable()) return;
    const int nz = std::max(0, avcounts.extent(1));
    const int nx = std::max(0, avcounts.extent(2));
    if (nz == 0 || nx == 0 || avcounts.extent(3) <= 0 || avcounts.data() == nullptr) {
        Write_Fail(routine, "counts have no pixels");
        return;
    }
    // the first plane, copied when it is not contiguous
    const int32_t* plane = avcounts.data();
    std::vector<int32_t> copy;
    // HDF5 gets a bare pointer, so the columns must touch. A view of 4 rows in an array of 10 has
    // a second stride of 10, not 4, and is copied; with a single column that stride is never used
    // and does not matter.
    if (avcounts.stride(1) != 1 || (nx > 1 && avcounts.stride(2) != nz)) {
        copy.resize(static_cast<std::size_t>(nz) * static_cast<std::size_t>(nx));
        std::size_t k = 0;
        // z runs innermost so that the copy has the same order as a contiguous plane.
        for (int x = 1; x <= nx; ++x)
            for (int z = 1; z <= nz; ++z) copy[k++] = avcounts(z, x, 1);
        plane = copy.data();
    }

    // Taken from the current instrument alone; nexus.instrument_name is not consulted here.
    const std::string inst_name = Current_Instrm.name;
    const bool k21 = inst_name.find("21") != std::string::npos;
    const std::string det = k21 ? "entry0/instrument/Det1" : "entry0/instrument/Detector";

    Write_File(routine, file, [&](Nexus_Object_Writer& w) {
        w.group("entry0");
        w.group("entry0/instrument");
        w.group("entry0/data_scan");
        w.group(det);
        w.group("entry0/instrument/gamma");
        w.group("entry0/instrument/nu");
        w.group("entry0/data_scan/detector_data");
        w.real("entry0/wavelength", nexus.wave);
        w.text("entry0/instrument/name", inst_name);
        if (Ordering_Written(Current_Instrm.data_ordering)) w.text(det + "/data_ordering", Current_Instrm.data_ordering);
        w.real(det + "/virtual_cgap", nexus.virtual_cgap);
        w.real("entry0/instrument/gamma/value", gamma_virtual);
        w.real("entry0/instrument/nu/value", nu_virtual);
        const hsize_t hx = static_cast<hsize_t>(nx), hz = static_cast<hsize_t>(nz);
        // The leading 1 gives the image the same three dimensions as a scan's detector data. plane
        // may point into copy, which outlives this call.
        w.packed("entry0/data_scan/detector_data/data", H5T_NATIVE_INT32, {1, hx, hz}, {1, hx, hz}, plane);
    });
}

}  // namespace vtlo
