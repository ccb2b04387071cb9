// The JSON forms of the test tools that read and write NeXus scans: a scan
// record field by field (texts as hex of their bytes, arrays with their
// shapes) and the check of the caller's HDF5 state around the module's calls.
#pragma once

#include <hdf5.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

#include "HDF5/nexus_mod.h"

namespace vtlo_test {

// Turns a scan record into JSON text by plain concatenation, and watches whether the caller's own
// HDF5 objects and error handler survive the calls made between State::setup and State::check.
// Record_Fields builds on Hex, Num and Array; State installs Tool_Handler and later reads the
// counter it raises. The counter and the marker are inline variables, one of each per program, and
// nothing here sets the counter back to zero.
inline int handler_calls = 0;
// Only its address matters: it is the client data registered with the handler, and check compares
// the pointer.
inline int handler_marker = 0;

inline herr_t Tool_Handler(hid_t, void*) {
    ++handler_calls;
    return 0;
}

// Two lower-case digits per byte, high half first: "Az" gives 417a. The result needs no JSON
// escaping whatever bytes the text holds. The loop variable is unsigned so that bytes above 127 do
// not give a negative index.
inline std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string r;
    for (unsigned char c : s) {
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// Nine significant digits are enough to get any float back exactly: 0.1f is written 0.100000001.
// JSON has no literal for NaN or the infinities, so these become quoted strings.
inline std::string Num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    std::string s = b;
    if (s == "nan" || s == "-nan") return "\"nan\"";
    if (s == "inf") return "\"inf\"";
    if (s == "-inf") return "\"-inf\"";
    return s;
}

// An array that is not allocated gives null, which keeps it apart from an allocated one of size
// zero, whose values are []. The values follow storage order, so a reader needs the shape to index
// them.
inline std::string Array(const vtlo::Nexus_Array<float>& a) {
    if (!a.allocated()) return "null";
    std::string r = "{\"shape\":[";
    for (int d = 1; d <= a.rank(); ++d) r += (d > 1 ? "," : "") + std::to_string(a.extent(d));
    r += "],\"values\":[";
    for (std::size_t i = 0; i < a.size(); ++i) r += (i ? "," : "") + Num(a.data()[i]);
    return r + "]}";
}

struct State {
    hid_t file = -1, dset = -1;
    ssize_t objects = 0;
    bool setup(const std::string& path) {
        file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (file < 0) return false;
        hsize_t dims[1] = {4};
        hid_t space = H5Screate_simple(1, dims, nullptr);
        dset = H5Dcreate2(file, "mine", H5T_NATIVE_INT32, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        // Closed before the objects are counted below, so the space is not part of the count.
        H5Sclose(space);
        int v[4] = {11, 22, 33, 44};
        if (dset < 0 || H5Dwrite(dset, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, v) < 0) return false;
        H5Fflush(file, H5F_SCOPE_GLOBAL);
        if (H5Eset_auto2(H5E_DEFAULT, Tool_Handler, &handler_marker) < 0) return false;
        // Counted last, with the file and the dataset open: 2 when the program holds nothing else.
        // A larger count in check means that something opened since then was left open.
        objects = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL);
        return true;
    }
    std::string check() const {
        std::string r = "{";
        r += "\"valid\":" + std::string(H5Iis_valid(dset) > 0 ? "true" : "false");
        int v[4] = {0, 0, 0, 0};
        // A failed read ends the test before v is looked at; otherwise the first and last values
        // must be those setup wrote.
        bool readable = H5Dread(dset, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, v) >= 0 && v[0] == 11 &&
                        v[3] == 44;
        r += ",\"readable\":" + std::string(readable ? "true" : "false");
        H5E_auto2_t f = nullptr;
        void* d = nullptr;
        // Both the function and its client data must match, so the same handler registered with
        // other data counts as replaced.
        bool mine = H5Eget_auto2(H5E_DEFAULT, &f, &d) >= 0 && f == Tool_Handler && d == &handler_marker;
        r += ",\"handler\":" + std::string(mine ? "true" : "false");
        // Read after the H5Dread above, so an error reported by that read is included.
        r += ",\"handler_calls\":" + std::to_string(handler_calls);
        r += ",\"objects\":" + std::to_string(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL));
        r += ",\"objects_before\":" + std::to_string(objects);
        return r + "}";
    }
};

// The record's fields, each as ',"name":value'.
inline std::string Record_Fields(const vtlo::NEXUS_TYPE& n) {
    // The text starts with a comma and has no braces: the caller writes the opening brace and a
    // first field before it, and the closing brace after it.
    std::ostringstream o;
    const std::pair<const char*, int32_t> ints[] = {{"manip", n.manip},     {"nmotors", n.nmotors},
                                                    {"npixels", n.npixels}, {"nz", n.nz},
                                                    {"nx", n.nx},           {"nframes", n.nframes},
                                                    {"numor", n.numor}};
    for (auto& [k, v] : ints) o << ",\"" << k << "\":" << v;
    const std::pair<const char*, float> reals[] = {
        {"fcoupling", n.fcoupling},     {"magnetic_field", n.magnetic_field}, {"reg_temp", n.reg_temp},
        {"scan_start", n.scan_start},   {"scan_step", n.scan_step},           {"scan_width", n.scan_width},
        {"setp_temp", n.setp_temp},     {"temperature", n.temperature},       {"virtual_cgap", n.virtual_cgap},
        {"wave", n.wave}};
    for (auto& [k, v] : reals) o << ",\"" << k << "\":" << Num(v);
    o << ",\"hkl\":[" << Num(n.hkl[0]) << "," << Num(n.hkl[1]) << "," << Num(n.hkl[2]) << "]";
    o << ",\"ub\":[";
    // One inner list for each value of the first index, giving [[a,b,c],[d,e,f],[g,h,i]].
    for (int i = 0; i < 3; ++i)
        o << (i ? "," : "") << "[" << Num(n.ub[i][0]) << "," << Num(n.ub[i][1]) << "," << Num(n.ub[i][2]) << "]";
    o << "]";
    o << ",\"monitor\":" << Array(n.monitor) << ",\"timef\":" << Array(n.timef)
      << ",\"total_counts\":" << Array(n.total_counts) << ",\"angles\":" << Array(n.angles);
    o << ",\"counts\":";
    // Only the three extents are written, not the values, unlike the arrays above.
    if (n.counts.allocated())
        o << "[" << n.counts.extent(1) << "," << n.counts.extent(2) << "," << n.counts.extent(3) << "]";
    else
        o << "null";
    // Pointers into the record, which spare copying the strings; they are used only within this
    // call.
    const std::pair<const char*, const std::string*> texts[] = {
        {"data_ordering", &n.data_ordering}, {"end_time", &n.end_time},
        {"experiment_id", &n.experiment_id}, {"filcod", &n.filcod},
        {"filename", &n.filename},           {"geometry", &n.geometry},
        {"instrument_name", &n.instrument_name}, {"scan_type", &n.scan_type},
        {"source", &n.source},               {"user", &n.user},
        {"local_contact", &n.local_contact}};
    for (auto& [k, v] : texts) o << ",\"" << k << "\":\"" << Hex(*v) << "\"";
    const std::pair<const char*, bool> flags[] = {
        {"is_canne", n.is_canne},   {"is_chi", n.is_chi},         {"is_gamma", n.is_gamma},
        {"is_mode", n.is_mode},     {"is_monitor", n.is_monitor}, {"is_nu", n.is_nu},
        {"is_omega", n.is_omega},   {"is_phi", n.is_phi},         {"is_psi", n.is_psi},
        {"is_timef", n.is_timef},   {"is_total_counts", n.is_total_counts},
        {"is_tth", n.is_tth},       {"is_ub", n.is_ub},           {"is_virtual", n.is_virtual}};
    for (auto& [k, v] : flags) o << ",\"" << k << "\":" << (v ? "true" : "false");
    return o.str();
}

}  // namespace vtlo_test
