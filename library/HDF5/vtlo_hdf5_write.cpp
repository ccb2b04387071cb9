// The write routines of the HDF5 layer: creation of files, groups, dataspaces,
// string types, chunked and compressed datasets, whole-dataset writes with
// their statuses, and the output file that is put in place only when whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "HDF5/vtlo_hdf5.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// Wraps HDF5 write calls so that a failed status comes back as false or as a handle that is not
// valid, and builds output files in memory before they reach the disk. Datasets written in one
// call go through H5_Write_Array, which makes the dataspace and the dataset, writes, then closes
// both; the single-value and text writers build on it. H5_Output_File opens a memory file in
// create(), and commit() copies its image through a descriptor into the temporary. The wrappers
// share one call counter, through which a test makes a chosen call fail.
int64_t seam_fail_at = 0;
int64_t seam_calls = 0;
int forced_deflate = -1;

// Counts one call of a write routine; true when the seam makes it fail.
bool Seam_Fails() {
    // Counted before the comparison, so the first call is number 1. Equality makes exactly one
    // call fail: after H5_Fail_Write_Call(3), an H5_Write_One fails in H5_Write, and its two
    // closes still run as calls 4 and 5.
    ++seam_calls;
    return seam_fail_at > 0 && seam_calls == seam_fail_at;
}

}  // namespace

void H5_Fail_Write_Call(int64_t n) {
    seam_fail_at = n > 0 ? n : 0;
    seam_calls = 0;
}

int64_t H5_Write_Calls() { return seam_calls; }

void H5_Force_Deflate_Check(int value) { forced_deflate = value; }

int H5_Deflate_Check() {
    if (forced_deflate >= 0) return forced_deflate;
    if (!H5_Library_Open()) return 1;
    H5_Quiet_Errors quiet;
    // Zero means the filter is absent and a negative value a failed query; both count as not
    // available.
    if (H5Zfilter_avail(H5Z_FILTER_DEFLATE) <= 0) return 1;
    unsigned int config = 0;
    if (H5Zget_filter_info(H5Z_FILTER_DEFLATE, &config) < 0) return 2;
    const unsigned int both = H5Z_FILTER_CONFIG_ENCODE_ENABLED | H5Z_FILTER_CONFIG_DECODE_ENABLED;
    return config == both ? 0 : 2;
}

H5_Handle H5_Create_File(const std::string& path) {
    if (Seam_Fails()) return H5_Handle();
    H5_Handle file;
    // writable for the users the folder lets write
    (void)Open_Shared(path, [&](int*) {
        // The handle carries the outcome out of the lambda, which is why the result of Open_Shared
        // is dropped.
        file = H5_Handle(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5_Kind::File);
        return static_cast<bool>(file);
    });
    return file;
}

H5_Handle H5_Create_Memory_File(const std::string& name) {
    if (Seam_Fails()) return H5_Handle();
    H5_Handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5_Kind::Plist);
    // The memory image grows in steps of 4 MiB (4 << 20 = 4194304 bytes); false turns the backing
    // store off, so closing the file discards its contents.
    if (!fapl || H5Pset_fapl_core(fapl.get(), std::size_t{4} << 20, false) < 0) return H5_Handle();
    return H5_Handle(H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.get()), H5_Kind::File);
}

bool H5_File_Image(hid_t file, std::vector<unsigned char>& image) {
    // The flush brings cached data and metadata into the image before it is measured and copied.
    if (Seam_Fails() || H5Fflush(file, H5F_SCOPE_GLOBAL) < 0) return false;
    // With a null buffer the call only reports the size needed; the second call below must then
    // return that same size.
    const ssize_t size = H5Fget_file_image(file, nullptr, 0);
    if (size <= 0) return false;
    try {
        image.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return false;
    }
    return H5Fget_file_image(file, image.data(), image.size()) == size;
}

H5_Handle H5_Create_Group(hid_t loc, const std::string& name) {
    if (Seam_Fails()) return H5_Handle();
    // With default link properties, missing parent groups are not created: "a/b" fails unless "a"
    // exists.
    return H5_Handle(H5Gcreate2(loc, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5_Kind::Group);
}

H5_Handle H5_Create_Space(const std::vector<hsize_t>& dims) {
    if (Seam_Fails() || dims.empty() || dims.size() > H5S_MAX_RANK) return H5_Handle();
    // No maximum dimensions are given, so they equal the current ones and the dataset cannot be
    // extended later.
    return H5_Handle(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr), H5_Kind::Space);
}

H5_Handle H5_Fixed_String_Type(std::size_t size, bool space_padded) {
    if (Seam_Fails() || size == 0) return H5_Handle();
    // The predefined type is immutable, so size and padding are set on a copy that the handle
    // owns.
    H5_Handle t(H5Tcopy(H5T_C_S1), H5_Kind::Type);
    if (!t || H5Tset_size(t.get(), size) < 0 ||
        H5Tset_strpad(t.get(), space_padded ? H5T_STR_SPACEPAD : H5T_STR_NULLPAD) < 0)
        return H5_Handle();
    return t;
}

H5_Handle H5_Variable_String_Type() {
    if (Seam_Fails()) return H5_Handle();
    H5_Handle t(H5Tcopy(H5T_C_S1), H5_Kind::Type);
    if (!t || H5Tset_size(t.get(), H5T_VARIABLE) < 0 || H5Tset_strpad(t.get(), H5T_STR_NULLPAD) < 0)
        return H5_Handle();
    return t;
}

H5_Handle H5_Chunked_Deflate(const std::vector<hsize_t>& chunk, unsigned level) {
    if (Seam_Fails() || chunk.empty() || chunk.size() > H5S_MAX_RANK) return H5_Handle();
    H5_Handle p(H5Pcreate(H5P_DATASET_CREATE), H5_Kind::Plist);
    // HDF5 requires the chunk rank to equal the rank of the dataset that uses this list, and
    // rejects a deflate level above 9.
    if (!p || H5Pset_chunk(p.get(), static_cast<int>(chunk.size()), chunk.data()) < 0 ||
        H5Pset_deflate(p.get(), level) < 0)
        return H5_Handle();
    return p;
}

H5_Handle H5_Create_Dataset(hid_t loc, const std::string& name, hid_t type, hid_t space, hid_t dcpl) {
    if (Seam_Fails()) return H5_Handle();
    return H5_Handle(H5Dcreate2(loc, name.c_str(), type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT), H5_Kind::Dataset);
}

bool H5_Write(hid_t dset, hid_t mem_type, const void* buf) {
    if (Seam_Fails()) return false;
    // H5S_ALL on both sides selects the full extent, so buf must hold every element of the
    // dataset.
    return H5Dwrite(dset, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) >= 0;
}

bool H5_Close(H5_Handle& h) {
    // The seam only changes the reported result; the identifier is closed either way.
    const bool fail = Seam_Fails();
    const bool ok = h.close() >= 0;
    return ok && !fail;
}

// The same type describes the file and buf, so nothing is converted. A successful call counts as
// five seam calls. On an early return the handle destructors close what was opened, uncounted.
bool H5_Write_Array(hid_t loc, const std::string& name, hid_t type, const std::vector<hsize_t>& dims,
                    const void* buf, hid_t dcpl) {
    H5_Handle space = H5_Create_Space(dims);
    if (!space) return false;
    H5_Handle d = H5_Create_Dataset(loc, name, type, space.get(), dcpl);
    if (!d) return false;
    bool ok = H5_Write(d.get(), type, buf);
    // The close stands left of && so that it runs even after a failed write.
    ok = H5_Close(d) && ok;
    return H5_Close(space) && ok;
}

bool H5_Write_One(hid_t loc, const std::string& name, float value) {
    return H5_Write_Array(loc, name, H5T_NATIVE_FLOAT, {1}, &value);
}

bool H5_Write_One(hid_t loc, const std::string& name, int32_t value) {
    return H5_Write_Array(loc, name, H5T_NATIVE_INT32, {1}, &value);
}

bool H5_Write_Fixed_Text(hid_t loc, const std::string& name, std::string_view text) {
    // "mm  " gives n = 2 and a space-padded type of size 2; "" and "   " give n = 0 and take the
    // single-NUL form.
    const std::size_t n = Len_Trim(text);
    // a string type of size 0 does not exist: the empty text is one NUL
    const std::string stored = n > 0 ? std::string(text.substr(0, n)) : std::string(1, '\0');
    H5_Handle type = H5_Fixed_String_Type(stored.size(), n > 0);
    if (!type) return false;
    bool ok = H5_Write_Array(loc, name, type.get(), {1}, stored.data());
    return H5_Close(type) && ok;
}

bool H5_Write_Var_Texts(hid_t loc, const std::string& name, const std::vector<std::string>& texts) {
    if (texts.empty()) return false;
    // HDF5 takes variable-length strings as an array of char pointers. These borrow from texts,
    // which must stay unchanged until the write returns; a text with an embedded NUL is stored
    // only up to it.
    std::vector<const char*> ptrs;
    ptrs.reserve(texts.size());
    for (const std::string& t : texts) ptrs.push_back(t.c_str());
    H5_Handle type = H5_Variable_String_Type();
    if (!type) return false;
    bool ok = H5_Write_Array(loc, name, type.get(), {static_cast<hsize_t>(texts.size())}, ptrs.data());
    return H5_Close(type) && ok;
}

// ---------------------------------------------------------------------------
// The output file.

bool H5_Output_File::create(const std::string& target) {
    // Drops whatever an earlier create left, so one object can serve several files in turn.
    discard();
    reason_.clear();
    if (target.empty() || Path_Filename(target).empty()) return false;
    out_.emplace(target);
    if (!out_->ok()) {
        reason_ = out_->reason();
        discard();
        return false;
    }
    out_->Open_With([this](const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0;
    });
    if (fd_ < 0 || !H5_Library_Open()) {
        discard();
        return false;
    }
    file_ = H5_Create_Memory_File(out_->path());
    if (!file_) {
        discard();
        return false;
    }
    return true;
}

bool H5_Output_File::commit(Result_Set* set) {
    std::vector<unsigned char> image;
    // The image must be taken before the close below, which frees the memory file.
    bool ok = file_ && fd_ >= 0 && H5_File_Image(file_.get(), image);
    ok = H5_Close(file_) && ok;
    if (ok && !Write_All(fd_, image.data(), image.size())) {
        ok = false;
        // errno is read straight after the failed write, before the close can overwrite it.
        reason_ = System_Reason(errno);
    }
    const int fd = fd_;
    // Cleared before the close so that discard() cannot close the same descriptor number twice.
    fd_ = -1;
    ok = ::close(fd) == 0 && ok;
    // The result is passed on even when ok is false, so the Result_File or the set learns of the
    // failure. A write error recorded above takes precedence over their reason.
    ok = out_ && (set ? set->Add(std::move(*out_), ok) : out_->Commit(ok));
    if (!ok && reason_.empty()) reason_ = set ? set->failed_reason() : out_ ? out_->reason() : std::string();
    out_.reset();
    if (!ok) {
        discard();
        return false;
    }
    return true;
}

// Each member is left empty, so repeated calls, including the one from the destructor, do nothing
// more.
void H5_Output_File::discard() {
    file_.close();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.reset();
}

}  // namespace vtlo
