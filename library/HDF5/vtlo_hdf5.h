// A small RAII layer over the HDF5 1.10 C API, shared by every HDF5 user of
// the suite (the NeXus readers and writers, the programs that read or write
// HDF5 directly).
//
// Rules it carries:
// - The HDF5 library is initialised once per process, on first use
//   (H5_Library_Open); library code never calls H5close: HDF5 closes itself at
//   process exit, and closing it earlier would invalidate the objects of other
//   users in the same process (h5py inside a Python interpreter).
// - Every identifier a routine opens is held in an H5_Handle, closed on every
//   path, so a call leaves no identifier open.
// - H5_Quiet_Errors switches HDF5's automatic error printing off for a scope
//   and restores the caller's handler on every return.
// - Sizes read from a file are checked before memory is sized from them
//   (Fits_In_Memory) and before a buffer is read (the Read helpers check the
//   number of elements against what the caller expects).
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// Initialises the HDF5 library once per process (H5open behind
// std::call_once). True when the library is usable.
bool H5_Library_Open();

// The kind of an identifier, which selects its close routine.
enum class H5_Kind { File, Group, Dataset, Space, Type, Plist, Attribute };

// Owns one HDF5 identifier and closes it when it goes out of scope. A negative
// identifier (a failed open) is held as "not valid" and closes nothing.
class H5_Handle {
public:
    H5_Handle() = default;
    H5_Handle(hid_t id, H5_Kind kind) : id_(id), kind_(kind) {}
    ~H5_Handle() { close(); }
    H5_Handle(const H5_Handle&) = delete;
    H5_Handle& operator=(const H5_Handle&) = delete;
    H5_Handle(H5_Handle&& o) noexcept : id_(o.id_), kind_(o.kind_) { o.id_ = H5I_INVALID_HID; }
    H5_Handle& operator=(H5_Handle&& o) noexcept;

    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Closes the identifier now; the status of the close routine (0 when
    // nothing was held).
    herr_t close();
    // Gives up ownership without closing.
    hid_t release();

private:
    hid_t id_ = H5I_INVALID_HID;
    H5_Kind kind_ = H5_Kind::Dataset;
};

// Switches HDF5's automatic error printing off for its lifetime and restores
// the handler it found (H5Eget_auto2 / H5Eset_auto2) when it ends; probe
// errors left on the stack are cleared first. ok() is false when the handler
// could not be saved or switched off (nothing is changed then).
class H5_Quiet_Errors {
public:
    H5_Quiet_Errors();
    ~H5_Quiet_Errors();
    H5_Quiet_Errors(const H5_Quiet_Errors&) = delete;
    H5_Quiet_Errors& operator=(const H5_Quiet_Errors&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    H5E_auto2_t func_ = nullptr;
    void* data_ = nullptr;
};

// Opening. Each returns a handle that is not valid when the open fails.
H5_Handle H5_Open_File_Read(const std::string& path);
H5_Handle H5_Open_Group(hid_t loc, const std::string& path);
H5_Handle H5_Open_Dataset(hid_t loc, const std::string& path);
H5_Handle H5_Dataset_Space(hid_t dset);
H5_Handle H5_Dataset_Type(hid_t dset);

// The extent of a dataset: rank (0 for a scalar), dimensions slowest first,
// and the number of elements. ok false when the dataspace cannot be had.
struct H5_Extent {
    bool ok = false;
    int rank = 0;
    std::vector<hsize_t> dims;
    uint64_t npoints = 0;
};
H5_Extent H5_Get_Extent(hid_t dset);

// True when count elements of elem_size bytes can be asked for: the byte size
// does not overflow and stays below the machine's physical memory, so that a
// hostile extent never reaches the allocator.
bool Fits_In_Memory(uint64_t count, uint64_t elem_size);

// Reads a dataset that holds exactly one element (a scalar or a one-element
// dataspace) through the native 32-bit integer, 32-bit real or 64-bit real
// memory type. False (value untouched) for any other extent or a failed read.
bool H5_Read_One(hid_t dset, int32_t& value);
bool H5_Read_One(hid_t dset, float& value);
bool H5_Read_One(hid_t dset, double& value);

// Reads a dataset of exactly n elements, any shape, in storage order, through
// the given memory type into buf. False when the number of elements differs
// or the read fails.
bool H5_Read_Exact(hid_t dset, hid_t mem_type, void* buf, uint64_t n);

// Reads every element of a string dataset, fixed-length of any size or
// variable-length. A fixed-length element is returned as its stored bytes,
// padding included (NUL or blank padding, as the file has it); a
// variable-length element as its characters. False when the dataset is not of
// string type, its size cannot be had or the read fails.
bool H5_Read_Texts(hid_t dset, std::vector<std::string>& texts);

// The first element of a string dataset, as H5_Read_Texts gives it. False as
// above, and for a dataset without elements.
bool H5_Read_Text(hid_t dset, std::string& text);

}  // namespace vtlo
