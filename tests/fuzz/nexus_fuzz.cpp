// The NeXus reader on small scan files made by h5py (tools/fuzz.sh writes one
// of each layout with tests/python/nexus_files.py and names their folder in
// VTLO_FUZZ_NEXUS). The input is a recipe of changes applied to a copy of
// one of them through HDF5 itself, so that every file read is a sound HDF5
// file with hostile contents: datasets removed, replaced by others of any
// type, rank and shape (texts among them), or their values overwritten.
// Damaged HDF5 structures are not tried: they stop the HDF5 library itself
// before the reader sees anything.
#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

namespace {

struct Cursor {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    std::string bytes(size_t k) {
        k = std::min(k, n);
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
};

herr_t collect(hid_t, const char* name, const H5O_info_t* info, void* out) {
    if (info->type == H5O_TYPE_DATASET) static_cast<std::vector<std::string>*>(out)->push_back(name);
    return 0;
}

// Replaces (or makes) the dataset at path: a type, a rank and dimensions
// from the recipe, the values from its next bytes.
void replace(hid_t file, const std::string& path, Cursor& c) {
    H5Ldelete(file, path.c_str(), H5P_DEFAULT);
    const uint8_t kind = c.byte() % 10;
    const int rank = c.byte() % 4;
    hsize_t dims[3] = {1, 1, 1};
    hsize_t count = 1;
    for (int k = 0; k < rank; ++k) {
        dims[k] = c.byte() % 9;
        count *= dims[k];
    }
    hid_t space = rank == 0 ? H5Screate(H5S_SCALAR) : H5Screate_simple(rank, dims, nullptr);
    hid_t type = -1;
    bool vlen = false;
    switch (kind) {
        case 0: type = H5Tcopy(H5T_NATIVE_INT32); break;
        case 1: type = H5Tcopy(H5T_NATIVE_FLOAT); break;
        case 2: type = H5Tcopy(H5T_NATIVE_DOUBLE); break;
        case 3: type = H5Tcopy(H5T_STD_I16BE); break;
        case 4: type = H5Tcopy(H5T_NATIVE_UINT8); break;
        case 5: type = H5Tcopy(H5T_NATIVE_INT64); break;
        case 8: type = H5Tcopy(H5T_NATIVE_UINT32); break;
        case 9: type = H5Tcopy(H5T_NATIVE_UINT64); break;
        case 6:
            type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, 1 + c.byte() % 40);
            break;
        default:
            type = H5Tcopy(H5T_C_S1);
            H5Tset_size(type, H5T_VARIABLE);
            vlen = true;
            break;
    }
    hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
    H5Pset_create_intermediate_group(lcpl, 1);
    hid_t ds = H5Dcreate2(file, path.c_str(), type, space, lcpl, H5P_DEFAULT, H5P_DEFAULT);
    if (ds >= 0) {
        if (vlen) {
            std::vector<std::string> texts(count);
            std::vector<const char*> ptrs(count);
            for (hsize_t k = 0; k < count; ++k) {
                texts[k] = c.bytes(c.byte() % 24);
                texts[k].erase(std::remove(texts[k].begin(), texts[k].end(), '\0'), texts[k].end());
                ptrs[k] = texts[k].c_str();
            }
            if (count > 0) H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, ptrs.data());
        } else {
            std::string buf = c.bytes(count * H5Tget_size(type));
            buf.resize(count * H5Tget_size(type), '\0');
            if (count > 0) H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
        }
        H5Dclose(ds);
    }
    H5Pclose(lcpl);
    H5Tclose(type);
    H5Sclose(space);
}

// Overwrites the values of a dataset of a fixed-size type with recipe bytes.
void overwrite(hid_t file, const std::string& path, Cursor& c) {
    hid_t ds = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    if (ds < 0) return;
    hid_t type = H5Dget_type(ds);
    hid_t space = H5Dget_space(ds);
    const hssize_t n = H5Sget_simple_extent_npoints(space);
    if (H5Tis_variable_str(type) <= 0 && n > 0 && n < (1 << 20)) {
        const size_t bytes = static_cast<size_t>(n) * H5Tget_size(type);
        std::string buf(bytes, '\0');
        H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
        const size_t at = bytes > 0 ? (size_t(c.byte()) << 8 | c.byte()) % bytes : 0;
        const std::string patch = c.bytes(c.byte() % 32);
        for (size_t k = 0; k < patch.size() && at + k < bytes; ++k) buf[at + k] = patch[k];
        H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    }
    H5Sclose(space);
    H5Tclose(type);
    H5Dclose(ds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    static const std::string templates = [] {
        const char* t = std::getenv("VTLO_FUZZ_NEXUS");
        if (!t || !*t) {
            std::fprintf(stderr, "nexus_fuzz: VTLO_FUZZ_NEXUS must name the folder of the template files\n");
            std::abort();
        }
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return std::string(t);
    }();
    Cursor c{data, size};
    const bool zebra = (c.byte() & 1) != 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/scan.nxs";
    std::error_code ec;
    std::filesystem::copy_file(templates + (zebra ? "/zebra.nxs" : "/oxn.nxs"), file, ec);
    if (ec) {
        std::fprintf(stderr, "nexus_fuzz: no template in %s\n", templates.c_str());
        std::abort();
    }
    hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    if (f >= 0) {
        std::vector<std::string> paths;
        H5Ovisit2(f, H5_INDEX_NAME, H5_ITER_INC, collect, &paths, H5O_INFO_BASIC);
        for (int op = 0; op < 16 && c.n > 0; ++op) {
            const uint8_t what = c.byte();
            if (paths.empty()) break;
            const std::string& path = paths[c.byte() % paths.size()];
            switch (what % 4) {
                case 0: H5Ldelete(f, path.c_str(), H5P_DEFAULT); break;
                case 1: case 2: replace(f, path, c); break;
                default: overwrite(f, path, c); break;
            }
        }
        H5Fclose(f);
    }
    NEXUS_TYPE nexus;
    // the reasons the programs give for a scan they cannot use read the
    // record a read left, whatever it holds
    // and so does the scan check, asked for everything it checks
    auto reasons = [&nexus] {
        Nexus_Scan_Use use;
        use.rows = Nexus_Rows({1, 2, 3, 4, 5, 6, 7, 8});
        use.steps = Nexus_Rows({4, 8});
        use.scanned_axis_steps = true;
        use.written = Nexus_Written_All;
        use.norm = Nexus_Norm::Monitor_Or_Time;
        use.monitor_floor = 1.0f;
        use.wavelength = use.geometry = true;
        use.nz = 3;
        use.nx = 4;
        const Nexus_Scan_Verdict v = Nexus_Scan_Check(nexus, use);
        // the instrument's wavelength taken in place of the scan's own
        use.wavelength = false;
        use.wavelength_taken = 1.0f;
        use.wavelength_taken_from = "the WAVE of i.instr";
        const Nexus_Scan_Verdict t = Nexus_Scan_Check(nexus, use);
        (void)t;
        use.frames = 1;
        use.norm = Nexus_Norm::Monitor;
        use.nz = use.nx = 0;
        const Nexus_Scan_Verdict w = Nexus_Scan_Check(nexus, use);
        volatile std::size_t n = Nexus_Unclassified_Reason(nexus).size() + Nexus_Angles_Reason(nexus).size() +
                                 Nexus_Monitor_Reason(nexus).size() + v.refusal.size() + v.notes.size() +
                                 w.refusal.size() + w.notes.size();
        (void)n;
    };
    Clear_Error();
    READ_NEXUS(file, nexus, zebra ? "psi-zebra" : "oxn");
    reasons();
    Clear_Error();
    read_nexus(file, nexus);
    reasons();
    Clear_Error();
    read_nexus(file, nexus, std::nullopt, true);
    reasons();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
