// The RAII layer over the HDF5 C API shared by every HDF5 user of the suite
// (contract in vtlo_hdf5.h).
#include "HDF5/vtlo_hdf5.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "runtime/vtlo_platform.h"

namespace vtlo {

// Wraps HDF5 identifiers in handles that close themselves, and builds on them the opening,
// measuring and reading of files and datasets. A read first gets the extent, compares the element
// count with what the caller asked for or memory can take, and only then calls H5Dread; numbers
// read singly and strings reach the caller's variable only after full success. Failures come back
// as false, an empty handle or an empty text. H5_Not_Opened_Reason depends on the thread's HDF5
// error stack, so it has to run right after the failed open, before another HDF5 call or the end
// of an H5_Quiet_Errors clears it.
bool H5_Library_Open() {
    static std::once_flag once;
    static bool opened = false;
    // Runs once per process, with concurrent callers waiting for it. A failed start is remembered
    // as well and not tried again.
    std::call_once(once, [] { opened = H5open() >= 0; });
    return opened;
}

H5_Handle& H5_Handle::operator=(H5_Handle&& o) noexcept {
    // Without this test a self-assignment would close the identifier it is about to keep.
    if (this != &o) {
        close();
        id_ = o.id_;
        kind_ = o.kind_;
        // Emptying the source leaves a single owner, so the identifier is not closed twice. The
        // kind travels along because it picks the closing function.
        o.id_ = H5I_INVALID_HID;
    }
    return *this;
}

herr_t H5_Handle::close() {
    // An empty handle counts as closed successfully, so closing twice does no harm.
    if (id_ < 0) return 0;
    herr_t status = -1;
    switch (kind_) {
        case H5_Kind::File: status = H5Fclose(id_); break;
        case H5_Kind::Group: status = H5Gclose(id_); break;
        case H5_Kind::Dataset: status = H5Dclose(id_); break;
        case H5_Kind::Space: status = H5Sclose(id_); break;
        case H5_Kind::Type: status = H5Tclose(id_); break;
        case H5_Kind::Plist: status = H5Pclose(id_); break;
        case H5_Kind::Attribute: status = H5Aclose(id_); break;
    }
    // Cleared even when HDF5 reports a failure, so the destructor or a later call does not try the
    // same identifier again.
    id_ = H5I_INVALID_HID;
    return status;
}

// Ownership passes to the caller, who must close the identifier with the function for its kind.
hid_t H5_Handle::release() {
    hid_t id = id_;
    id_ = H5I_INVALID_HID;
    return id;
}

H5_Quiet_Errors::H5_Quiet_Errors() {
    if (H5Eget_auto2(H5E_DEFAULT, &func_, &data_) < 0) return;
    if (H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) < 0) {
        // Silencing failed, so the saved handler is put back and ok_ stays unset, which makes the
        // destructor do nothing.
        H5Eset_auto2(H5E_DEFAULT, func_, data_);
        return;
    }
    ok_ = true;
}

H5_Quiet_Errors::~H5_Quiet_Errors() {
    if (!ok_) return;
    // Drops the errors gathered while quiet before the caller's handler returns. Their details
    // must therefore be read while this object is alive.
    H5Eclear2(H5E_DEFAULT);
    H5Eset_auto2(H5E_DEFAULT, func_, data_);
}

H5_Handle H5_Open_File_Read(const std::string& path) {
    // A missing path or a directory ends here without calling HDF5, so nothing about it is added
    // to the error stack.
    if (!Is_Regular_File(path)) return H5_Handle();
    return H5_Handle(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5_Kind::File);
}

namespace {

// The most specific entry of the thread's HDF5 error stack (the first of an
// upward walk).
herr_t Most_Specific(unsigned n, const H5E_error2_t* e, void* data) {
    if (n == 0 && e && e->desc) *static_cast<std::string*>(data) = e->desc;
    return 0;
}

// An unsigned number of n bytes (at most 8), least significant first, as the
// superblock writes its addresses.
uint64_t Little_Endian(const unsigned char* p, std::size_t n) {
    uint64_t v = 0;
    // Starts at the last, most significant byte: for the bytes 0x10 0x02, v becomes 0x02 and then
    // 0x0210, which is 528.
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::string H5_Not_Opened_Reason(const std::string& path) {
    std::string hdf5;
    // Comes first because the stack describes the latest HDF5 call only. The rest of the function
    // uses plain file access and leaves HDF5 alone.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, Most_Specific, &hdf5);
    const std::string said = hdf5.empty() ? std::string() : "HDF5 says: " + hdf5;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return said;
    if (size == 0) return "it is empty (0 bytes)";
    std::ifstream in(path, std::ios::binary);
    if (!in) return said;
    // the signature stands at byte 0, 512, 1024, 2048, ... (after a user block)
    static constexpr unsigned char signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    // A file of 600 bytes is tried at 0 and 512 only, as the next position, 1024, would leave no
    // room for a signature.
    for (uint64_t at = 0; at + 8 <= size; at = at == 0 ? 512 : at * 2) {
        std::array<unsigned char, 64> b{};
        // A read that ran past the end leaves the stream in a failed state, in which the next seek
        // would fail too.
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got < 8 || !std::equal(signature, signature + 8, b.begin())) continue;
        // the end-of-file address the superblock gives (versions 0 and 1:
        // after the base and free-space addresses; 2 and 3: after the base
        // and extension addresses), which the file's size must reach: as the
        // HDF5 library writes it, it counts a user block before the
        // superblock too (the whole file's size)
        const unsigned version = got > 8 ? b[8] : 99;
        // The byte giving the width of an address stands at 13 in versions 0 and 1 and at 9 in 2
        // and 3. It is 0 when the file ends before it.
        const std::size_t offsets = version <= 1 ? (got > 13 ? b[13] : 0) : (got > 9 ? b[9] : 0);
        const std::size_t base = version == 0 ? 24 : version == 1 ? 28 : 12;
        // For an unknown version, or a width that cannot fill a uint64_t, the layout cannot be
        // followed, so only HDF5's own words are returned.
        if (version > 3 || offsets == 0 || offsets > 8) return said;
        // Skips two addresses: with 8-byte addresses the end-of-file address starts at 24 + 16 =
        // 40 in version 0 and at 12 + 16 = 28 in version 2.
        const std::size_t eof_at = base + 2 * offsets;
        // The largest layout ends at byte 52 of the 64 asked for, so too few bytes here can only
        // mean that the file stops.
        if (eof_at + offsets > got) return "it is cut short (" + std::to_string(size) + " bytes, within its superblock)";
        const uint64_t eof = Little_Endian(b.data() + eof_at, offsets);
        // Only a shorter file is reported: 1000 bytes against an address of 4096 is cut short,
        // while extra bytes at the end are accepted.
        if (eof > size) return "it is cut short (" + std::to_string(size) + " of its " + std::to_string(eof) + " bytes)";
        return said;
    }
    return "it is no HDF5 file";
}

H5_Handle H5_Open_Group(hid_t loc, const std::string& path) {
    return H5_Handle(H5Gopen2(loc, path.c_str(), H5P_DEFAULT), H5_Kind::Group);
}

H5_Handle H5_Open_Dataset(hid_t loc, const std::string& path) {
    return H5_Handle(H5Dopen2(loc, path.c_str(), H5P_DEFAULT), H5_Kind::Dataset);
}

H5_Handle H5_Dataset_Space(hid_t dset) { return H5_Handle(H5Dget_space(dset), H5_Kind::Space); }

H5_Handle H5_Dataset_Type(hid_t dset) { return H5_Handle(H5Dget_type(dset), H5_Kind::Type); }

H5_Extent H5_Get_Extent(hid_t dset) {
    H5_Extent e;
    H5_Handle space = H5_Dataset_Space(dset);
    if (!space) return e;
    H5S_class_t cls = H5Sget_simple_extent_type(space.get());
    // A null dataspace is a valid answer and not a failure, so callers see ok without any
    // dimensions.
    if (cls == H5S_NULL) {
        e.ok = true;
        return e;  // no elements at all
    }
    if (cls != H5S_SCALAR && cls != H5S_SIMPLE) return e;
    int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank < 0 || rank > H5S_MAX_RANK) return e;
    // A scalar has rank 0: dims stays empty and the product below remains 1, its single element.
    e.dims.assign(static_cast<std::size_t>(rank), 0);
    if (rank > 0 && H5Sget_simple_extent_dims(space.get(), e.dims.data(), nullptr) < 0) return e;
    // the product in 64 bits, refused when it overflows
    uint64_t n = 1;
    for (hsize_t d : e.dims) {
        // Dividing tests for overflow without causing it, and the d != 0 part avoids a division by
        // zero. Sizes 3, 0, 5 give 3, 0, 0.
        if (d != 0 && n > std::numeric_limits<uint64_t>::max() / d) return e;
        n *= d;
    }
    e.rank = rank;
    e.npoints = n;
    e.ok = true;
    return e;
}

bool Fits_In_Memory(uint64_t count, uint64_t elem_size) {
    if (elem_size == 0) return true;
    // For 2^61 elements of 8 bytes the product would wrap to 0 and seem to fit; the division
    // refuses it.
    if (count > std::numeric_limits<uint64_t>::max() / elem_size) return false;
    uint64_t bytes = count * elem_size;
    if (bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) {
        // Compares with the installed memory, not with what is free at the moment. When sysconf
        // cannot tell, this limit is skipped.
        uint64_t phys = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
        if (bytes > phys) return false;
    }
    return true;
}

namespace {

// Any rank will do as long as there is one element, so a 1 by 1 dataset is read like a scalar.
// mem_type must describe T, since HDF5 writes that many bytes into v.
template <class T>
bool Read_One_As(hid_t dset, hid_t mem_type, T& value) {
    H5_Extent e = H5_Get_Extent(dset);
    if (!e.ok || e.npoints != 1) return false;
    T v{};
    if (H5Dread(dset, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, &v) < 0) return false;
    value = v;
    return true;
}

}  // namespace

bool H5_Read_One(hid_t dset, int32_t& value) { return Read_One_As(dset, H5T_NATIVE_INT32, value); }
bool H5_Read_One(hid_t dset, float& value) { return Read_One_As(dset, H5T_NATIVE_FLOAT, value); }
bool H5_Read_One(hid_t dset, double& value) { return Read_One_As(dset, H5T_NATIVE_DOUBLE, value); }

// Checks the total and not the shape: a 2 by 3 dataset passes for n = 6. buf must hold n elements
// of mem_type and is left alone when n is 0; after a failed read its contents are not to be used.
bool H5_Read_Exact(hid_t dset, hid_t mem_type, void* buf, uint64_t n) {
    H5_Extent e = H5_Get_Extent(dset);
    if (!e.ok || e.npoints != n) return false;
    if (n == 0) return true;
    return H5Dread(dset, mem_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf) >= 0;
}

namespace {

// Reads the string elements of a dataset, all of them or only the first.
bool Read_Strings(hid_t dset, bool first_only, std::vector<std::string>& texts) {
    H5_Handle ftype = H5_Dataset_Type(dset);
    if (!ftype || H5Tget_class(ftype.get()) != H5T_STRING) return false;
    H5_Handle space = H5_Dataset_Space(dset);
    H5_Extent e = H5_Get_Extent(dset);
    if (!space || !e.ok) return false;
    uint64_t n = e.npoints;
    // the first element alone: one element at the origin of the file's
    // dataspace, read into a one-element memory space
    H5_Handle fsel, msel;
    // With one element or none, the whole dataset is already what was asked for and no selection
    // is needed.
    if (first_only && n > 1) {
        fsel = H5_Dataset_Space(dset);
        // One start of 0 and one count of 1 per dimension; n > 1 guarantees a rank of at least 1.
        std::vector<hsize_t> start(static_cast<std::size_t>(e.rank), 0), count(static_cast<std::size_t>(e.rank), 1);
        if (!fsel ||
            H5Sselect_hyperslab(fsel.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0)
            return false;
        hsize_t one = 1;
        msel = H5_Handle(H5Screate_simple(1, &one, nullptr), H5_Kind::Space);
        if (!msel) return false;
        n = 1;
    }
    const hid_t fs = fsel ? fsel.get() : H5S_ALL;
    const hid_t ms = msel ? msel.get() : H5S_ALL;
    // The reclaim needs a real dataspace and cannot take H5S_ALL, hence a separate variable.
    const hid_t mem_space = msel ? msel.get() : space.get();  // describes the buffer
    std::vector<std::string> out;
    try {
        htri_t is_var = H5Tis_variable_str(ftype.get());
        if (is_var < 0) return false;
        if (n == 0) {
            texts.clear();
            return true;
        }
        if (is_var > 0) {
            // Only the table of pointers can be checked beforehand, because the string lengths are
            // unknown until HDF5 has read them.
            if (!Fits_In_Memory(n, sizeof(char*))) return false;
            H5_Handle mtype(H5Tcopy(H5T_C_S1), H5_Kind::Type);
            if (!mtype || H5Tset_size(mtype.get(), H5T_VARIABLE) < 0) return false;
            H5T_cset_t cset = H5Tget_cset(ftype.get());
            // HDF5 does not convert between ASCII and UTF-8, so the memory type takes over the
            // file's character set.
            if (cset >= 0) H5Tset_cset(mtype.get(), cset);
            // Starting from null lets the reclaim pass over the elements a failed read never
            // filled.
            std::vector<char*> ptrs(static_cast<std::size_t>(n), nullptr);
            // the strings belong to HDF5 until reclaimed, on every path (a
            // read that fails part way may have filled some of them)
            struct Reclaim {
                hid_t t, s;
                std::vector<char*>& p;
                // Declared after mtype and ptrs, the guard is destroyed before them, while the
                // type and the pointers it uses still exist.
                ~Reclaim() { H5Dvlen_reclaim(t, s, H5P_DEFAULT, p.data()); }
            } reclaim{mtype.get(), mem_space, ptrs};
            if (H5Dread(dset, mtype.get(), ms, fs, H5P_DEFAULT, ptrs.data()) < 0) return false;
            out.reserve(static_cast<std::size_t>(n));
            for (char* p : ptrs) out.emplace_back(p != nullptr ? p : "");
        } else {
            std::size_t size = H5Tget_size(ftype.get());
            if (size == 0) return false;
            if (!Fits_In_Memory(n, size)) return false;
            H5_Handle mtype(H5Tcopy(ftype.get()), H5_Kind::Type);
            if (!mtype) return false;
            std::vector<char> buf(static_cast<std::size_t>(n) * size);
            if (H5Dread(dset, mtype.get(), ms, fs, H5P_DEFAULT, buf.data()) < 0) return false;
            out.reserve(static_cast<std::size_t>(n));
            // Takes the full width, padding included: "abc" in a 10-byte field gives a string of
            // 10 characters, which the caller has to trim.
            for (std::size_t i = 0; i < n; ++i) out.emplace_back(buf.data() + i * size, size);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // Reached only when all strings were read, so a failure leaves the caller's texts as they
    // were.
    texts = std::move(out);
    return true;
}

}  // namespace

bool H5_Read_Texts(hid_t dset, std::vector<std::string>& texts) { return Read_Strings(dset, false, texts); }

// Names the first filter of the dataset that cannot decode here. Empty text means that none was
// found, or that the filter list could not be read.
std::string H5_Missing_Filter(hid_t dset) {
    H5_Handle dcpl(H5Dget_create_plist(dset), H5_Kind::Plist);
    if (!dcpl) return std::string();
    const int n = H5Pget_nfilters(dcpl.get());
    for (int i = 0; i < n; ++i) {
        unsigned flags = 0, config = 0;
        unsigned values[16] = {};
        // In and out: HDF5 replaces it with the number of values the filter has, so it is set
        // afresh for each filter.
        std::size_t nvalues = 16;
        char name[80] = {};
        const H5Z_filter_t id =
            H5Pget_filter2(dcpl.get(), static_cast<unsigned>(i), &flags, &nvalues, values, sizeof name, name, &config);
        if (id < 0) continue;
        unsigned info = 0;
        // Being registered is not enough, since a filter may be built for one direction only;
        // reading needs the decoder.
        const bool decodes = H5Zfilter_avail(id) > 0 && H5Zget_filter_info(id, &info) >= 0 &&
                             (info & H5Z_FILTER_CONFIG_DECODE_ENABLED) != 0;
        if (decodes) continue;
        // the name as the file gives it, its printable characters only
        std::string shown;
        // Spaces are dropped along with control characters, and the size bound covers a name that
        // fills the buffer without a closing zero.
        for (std::size_t k = 0; k < sizeof name && name[k] != '\0'; ++k)
            if (name[k] > ' ' && name[k] < 127) shown += name[k];
        const std::string number = std::to_string(static_cast<long>(id));
        return shown.empty() ? number : shown + " (" + number + ")";
    }
    return std::string();
}

// An empty dataset reads successfully but yields no string, so it gives false here, with text
// unchanged.
bool H5_Read_Text(hid_t dset, std::string& text) {
    std::vector<std::string> first;
    if (!Read_Strings(dset, true, first) || first.empty()) return false;
    text = std::move(first.front());
    return true;
}

}  // namespace vtlo
