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
// - Writers check every status. The write routines below return a handle that
//   is not valid, or false, on failure; each counts as one call of the test
//   seam (H5_Fail_Write_Call). H5_Output_File writes a file under a temporary
//   name and puts it in place only when it was written and closed whole.
#pragma once

#include <hdf5.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_result_file.h"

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

// Opening. Each returns a handle that is not valid when the open fails. A
// file is opened for reading only when it is a regular file: a pipe or a
// device, from which the library would wait for bytes that may never come,
// is not opened.
H5_Handle H5_Open_File_Read(const std::string& path);
// Why a file that H5_Open_File_Read could not open was not opened, for the
// message that names it, said right after the open (under H5_Quiet_Errors,
// whose stack then holds HDF5's reason): "it is empty (0 bytes)", "it is no
// HDF5 file" (no HDF5 signature where the format puts one), "it is cut short
// (2048 of its 4096 bytes)" (shorter than its superblock's end-of-file
// address: a copy or a transfer cut), else HDF5's own reason ("HDF5 says:
// unable to lock file, ..."); "" when nothing tells.
std::string H5_Not_Opened_Reason(const std::string& path);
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

// The first filter of a dataset's pipeline that this HDF5 library cannot
// apply in reading (not registered, or registered without its decoder: lzf,
// LZ4, Blosc, ... without their plug-ins), named as the file names it with
// its number: "lzf (32000)", "32000" for a filter the file gives no name.
// Empty when the dataset has no such filter (or its creation properties
// cannot be had). A chunk the writer stored unfiltered still reads; this
// names why a read failed.
std::string H5_Missing_Filter(hid_t dset);

// ---------------------------------------------------------------------------
// Writing.

// Whether the deflate filter can be used for writing: 0 when it is available
// and configured for both encoding and decoding, 1 when it is not available,
// 2 when it is available but not configured for both directions.
int H5_Deflate_Check();

// Creation. Each returns a handle that is not valid when the call fails.
H5_Handle H5_Create_File(const std::string& path);  // truncates an existing file
// A file held in memory by HDF5 (the core driver, nothing written to disk);
// its image is taken with H5_File_Image before it is closed.
H5_Handle H5_Create_Memory_File(const std::string& name);
bool H5_File_Image(hid_t file, std::vector<unsigned char>& image);
H5_Handle H5_Create_Group(hid_t loc, const std::string& name);
// A simple dataspace of the given dimensions, slowest first.
H5_Handle H5_Create_Space(const std::vector<hsize_t>& dims);
// A fixed-length string type of size bytes (at least 1), derived from the
// one-character string type: space-padded, or null-padded.
H5_Handle H5_Fixed_String_Type(std::size_t size, bool space_padded);
// A variable-length, null-padded string type.
H5_Handle H5_Variable_String_Type();
// A dataset-creation list: chunks of the given dimensions and the deflate
// filter at the given level.
H5_Handle H5_Chunked_Deflate(const std::vector<hsize_t>& chunk, unsigned level);
H5_Handle H5_Create_Dataset(hid_t loc, const std::string& name, hid_t type, hid_t space,
                            hid_t dcpl = H5P_DEFAULT);
// Writes the whole dataset from buf, laid out in the memory type.
bool H5_Write(hid_t dset, hid_t mem_type, const void* buf);
// Closes the handle (always) and tells whether the close succeeded.
bool H5_Close(H5_Handle& h);

// Whole datasets in one call each (created, written, closed, every status
// checked): a one-element one-dimensional dataset of a native 32-bit real or
// integer; a fixed text, stored as a one-element dataset of a space-padded
// string type of the text's length without trailing blanks (an empty text as
// one NUL character in a null-padded string of size 1); variable-length
// texts, one per element; a real array of the given dimensions.
bool H5_Write_One(hid_t loc, const std::string& name, float value);
bool H5_Write_One(hid_t loc, const std::string& name, int32_t value);
bool H5_Write_Fixed_Text(hid_t loc, const std::string& name, std::string_view text);
bool H5_Write_Var_Texts(hid_t loc, const std::string& name, const std::vector<std::string>& texts);
bool H5_Write_Array(hid_t loc, const std::string& name, hid_t type, const std::vector<hsize_t>& dims,
                    const void* buf, hid_t dcpl = H5P_DEFAULT);

// A new HDF5 file that appears under its name only when it was written and
// closed whole. create() makes the target's Result_File (a temporary file
// beside the target) and opens an HDF5 file that HDF5 holds
// in memory; commit() closes every part of it, takes the file's image and
// writes it to the temporary itself (every write and the close checked), then
// renames the temporary over the target, or, given a Result_Set, hands it to
// the set, which puts it in place with the run's other results. So HDF5
// never writes to the disk, and a disk that runs full is a failed write of
// this class, not a failed flush inside HDF5. Without a successful commit the temporary is removed (also by
// the destructor), and an existing file of the target's name stays as it
// was. Every object opened in the file must be closed before commit().
class H5_Output_File {
public:
    H5_Output_File() = default;
    ~H5_Output_File() { discard(); }
    H5_Output_File(const H5_Output_File&) = delete;
    H5_Output_File& operator=(const H5_Output_File&) = delete;

    bool create(const std::string& target);
    hid_t get() const { return file_.get(); }
    bool commit(Result_Set* set = nullptr);
    // Closes the file and removes the temporary; nothing is left behind.
    void discard();
    // Why the last create or commit failed, in the system's words where it
    // gives them (Result_File::reason); "" when not told.
    const std::string& reason() const { return reason_; }

private:
    H5_Handle file_;
    int fd_ = -1;
    std::optional<Result_File> out_;
    std::string reason_;
};

// Test seam of the write routines above: with n > 0 the n-th call from now on
// fails (a close is still made, and reported as failed); n = 0 turns it off.
// H5_Write_Calls is the number of calls since the seam was last set.
void H5_Fail_Write_Call(int64_t n);
int64_t H5_Write_Calls();
// Test seam of H5_Deflate_Check: a value >= 0 is returned in place of the
// library's answer; -1 asks the library again.
void H5_Force_Deflate_Check(int value);

}  // namespace vtlo
