// The writer of a NeXus file's objects, shared by the library's NeXus writers
// (nexus_write.cpp) and the programs that write a scan of their own layout
// (Tessaly's merged scan): groups, one-value datasets, texts and arrays,
// written in order through the HDF5 layer (HDF5/vtlo_hdf5.h), every status
// checked.
//
// The first object that fails ends the writing: its path is kept (failed())
// and every later step is skipped, so the caller discards the file and names
// that object. A 4-byte real that is not a finite number is never written: it
// fails its object, and not_finite() says the value (Nexus_First_Not_Finite).
// The writer neither creates, closes nor discards the file, and sets no error
// record: the caller words its own message.
#pragma once

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HDF5/vtlo_hdf5.h"

namespace vtlo {

// The first value of n reals that is not a finite number, said ("nan", "inf
// at value 4 of 21"); empty when every one is.
std::string Nexus_First_Not_Finite(const float* v, std::size_t n);

class Nexus_Object_Writer {
public:
    explicit Nexus_Object_Writer(hid_t file) : file_(file) {}
    bool ok() const { return failed_.empty(); }
    // the path of the object that failed; empty while none has
    const std::string& failed() const { return failed_; }
    // the value that is not a finite number of the object that failed by
    // it; empty when it failed otherwise, or none has
    const std::string& not_finite() const { return not_finite_; }

    void group(const std::string& path) {
        if (!ok()) return;
        H5_Handle g = H5_Create_Group(file_, path);
        if (!g || !H5_Close(g)) failed_ = path;
    }
    void real(const std::string& path, float v) {
        if (finite(path, &v, 1)) check(path, [&] { return H5_Write_One(file_, path, v); });
    }
    void integer(const std::string& path, int32_t v) { check(path, [&] { return H5_Write_One(file_, path, v); }); }
    void text(const std::string& path, std::string_view t) {
        check(path, [&] { return H5_Write_Fixed_Text(file_, path, t); });
    }
    void texts(const std::string& path, const std::vector<std::string>& t) {
        check(path, [&] { return H5_Write_Var_Texts(file_, path, t); });
    }
    void array(const std::string& path, hid_t type, const std::vector<hsize_t>& dims, const void* buf) {
        if (reals_finite(path, type, dims, buf)) check(path, [&] { return H5_Write_Array(file_, path, type, dims, buf); });
    }
    // a chunked array compressed with deflate at level 6
    void packed(const std::string& path, hid_t type, const std::vector<hsize_t>& dims,
                const std::vector<hsize_t>& chunk, const void* buf) {
        if (!reals_finite(path, type, dims, buf)) return;
        check(path, [&] {
            H5_Handle dcpl = H5_Chunked_Deflate(chunk, 6);
            if (!dcpl) return false;
            bool w = H5_Write_Array(file_, path, type, dims, buf, dcpl.get());
            return H5_Close(dcpl) && w;
        });
    }

private:
    template <class F>
    void check(const std::string& path, F&& f) {
        if (ok() && !f()) failed_ = path;
    }
    bool finite(const std::string& path, const float* v, std::size_t n) {
        if (!ok()) return false;
        not_finite_ = Nexus_First_Not_Finite(v, n);
        if (not_finite_.empty()) return true;
        failed_ = path;
        return false;
    }
    bool reals_finite(const std::string& path, hid_t type, const std::vector<hsize_t>& dims, const void* buf) {
        if (H5Tequal(type, H5T_NATIVE_FLOAT) <= 0) return ok();
        std::size_t n = 1;
        for (hsize_t d : dims) n *= static_cast<std::size_t>(d);
        return finite(path, static_cast<const float*>(buf), n);
    }
    hid_t file_;
    std::string failed_;
    std::string not_finite_;
};

}  // namespace vtlo
