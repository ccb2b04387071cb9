// The two entries of the scan reader (READ_NEXUS, read_nexus), the layout
// probe, and the readers of the institute's layout (entry0) and of the ZEBRA
// layout (entry1).
//
// Every dataset is checked against the field it fills before it is read: a
// one-value field takes exactly one element, hkl three, the orientation
// matrix nine, the counts are of rank 3 and sized in 64 bits, their values
// within the 32 bits of a count (reals rounded to the nearest), the table of
// scanned variables agrees with itself and with the counts. A dataset that
// fails its check counts as unreadable. Where each value came from is noted
// in the record's read_facts, for the scan check and its messages.
//
// A failure names the dataset and the file: "<prefix><path> not found in
// <file>" for a required dataset that does not open, "<prefix><path> in
// <file>: <what is wrong>" for one that cannot be used, the prefix being the
// routine's ("read_nexus_oxn: ", "read_nexus_psi_zebra: ").
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

#include "HDF5/nexus_mod.h"
#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

namespace {

void Nexus_Fail(std::string message) {
    err_nexus = true;
    ERR_NEXUS_MESS = std::move(message);
}

// The file a layout reader reads, as its messages name it.
std::string Message_File(const NEXUS_TYPE& n) { return std::string(Trim_Right(n.filename)); }

std::string Not_Found(const std::string& path, const NEXUS_TYPE& n) {
    return path + " not found in " + Message_File(n);
}

std::string Unusable(const std::string& path, const NEXUS_TYPE& n, const std::string& what) {
    return path + " in " + Message_File(n) + ": " + what;
}

// What a dataset holds, by its type class: "integers", "reals", "texts", ...
std::string Stored_Kind(hid_t dset) {
    H5_Handle t = H5_Dataset_Type(dset);
    if (!t) return "values of a type that cannot be read";
    switch (H5Tget_class(t.get())) {
        case H5T_INTEGER: return "integers";
        case H5T_FLOAT: return "reals";
        case H5T_STRING: return "texts";
        case H5T_COMPOUND: return "compound values";
        case H5T_ARRAY: return "arrays";
        case H5T_ENUM: return "enumerated values";
        default: return "values that are neither numbers nor texts";
    }
}

bool Holds_Numbers(hid_t dset) {
    H5_Handle t = H5_Dataset_Type(dset);
    if (!t) return false;
    const H5T_class_t c = H5Tget_class(t.get());
    return c == H5T_INTEGER || c == H5T_FLOAT;
}

std::string Dims_Text(const std::vector<hsize_t>& dims) {
    std::string s;
    for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? " x " : "") + std::to_string(dims[i]);
    return s;
}

std::string Count_Text(uint64_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string Rank_Text(int rank) { return Count_Text(static_cast<uint64_t>(rank < 0 ? 0 : rank), "dimension"); }

// A stored text put into a buffer of n NUL characters: at most n characters
// are taken; the value is the text before the first NUL of the buffer, empty
// when the buffer holds none.
std::string Nul_Rule(const std::string& stored, std::size_t n) {
    std::string buf(n, '\0');
    std::memcpy(buf.data(), stored.data(), std::min(n, stored.size()));
    std::size_t nul = buf.find('\0');
    if (nul == std::string::npos) return std::string();
    return buf.substr(0, nul);
}

// "stored with the filter lzf (32000), which the HDF5 library here cannot
// read" when a filter of the dataset is one this library lacks; empty else.
std::string Filter_Text(hid_t dset) {
    const std::string filter = H5_Missing_Filter(dset);
    return filter.empty() ? std::string()
                          : "stored with the filter " + filter + ", which the HDF5 library here cannot read";
}

// Why a dataset that opened cannot be taken as `values` numbers (0: a text):
// its kind, its shape, a filter this HDF5 library lacks.
std::string Not_Taken(hid_t dset, uint64_t values) {
    const bool text = values == 0;
    H5_Handle t = H5_Dataset_Type(dset);
    if (t) {
        const H5T_class_t c = H5Tget_class(t.get());
        if (text && c != H5T_STRING) return "holds " + Stored_Kind(dset) + ", not a text";
        if (!text && c != H5T_INTEGER && c != H5T_FLOAT)
            return "holds " + Stored_Kind(dset) + ", not " + (values == 1 ? "a number" : "numbers");
    }
    const H5_Extent e = H5_Get_Extent(dset);
    if (e.ok && (text ? e.npoints == 0 : e.npoints != values))
        return "has the shape " + Nexus_Shape_Text(std::vector<uint64_t>(e.dims.begin(), e.dims.end())) + ", not " +
               (text ? std::string("a text") : values == 1 ? std::string("one value")
                                                            : std::to_string(values) + " values");
    if (const std::string filter = Filter_Text(dset); !filter.empty()) return "is " + filter;
    return "cannot be read";
}

// A dataset that opened and is not taken: it counts as missing, and the
// record says so (read_facts.passed_over) with what its field then holds.
void Pass_Over(NEXUS_TYPE& n, const std::string& path, hid_t dset, uint64_t values, const std::string& keeps) {
    n.read_facts.passed_over.push_back({path, Not_Taken(dset, values), "taken as missing, " + keeps});
}

// The dataset at path, or at alt when path does not open; the path opened
// in `used`.
H5_Handle Open_Either(hid_t file, const std::string& path, const std::string& alt, std::string& used) {
    used = path;
    H5_Handle d = H5_Open_Dataset(file, path);
    if (!d && !alt.empty()) {
        used = alt;
        d = H5_Open_Dataset(file, alt);
    }
    return d;
}

// One value at path (or alt); a dataset that opens and does not read is
// passed over, keeps saying what the field then holds.
template <class T>
bool Read_One_At(hid_t file, NEXUS_TYPE& n, const std::string& path, T& value, const std::string& keeps,
                 const std::string& alt = std::string()) {
    std::string used;
    H5_Handle d = Open_Either(file, path, alt, used);
    if (!d) return false;
    if (H5_Read_One(d.get(), value)) return true;
    Pass_Over(n, used, d.get(), 1, keeps);
    return false;
}

bool Read_Text_At(hid_t file, NEXUS_TYPE& n, const std::string& path, std::size_t size, std::string& value,
                  const std::string& keeps) {
    H5_Handle d = H5_Open_Dataset(file, path);
    if (!d) return false;
    std::string stored;
    if (!H5_Read_Text(d.get(), stored)) {
        Pass_Over(n, path, d.get(), 0, keeps);
        return false;
    }
    value = Nul_Rule(stored, size);
    return true;
}

// Exactly count reals of any shape, in storage order.
bool Read_Reals_At(hid_t file, NEXUS_TYPE& n, const std::string& path, float* v, uint64_t count,
                   const std::string& keeps, const std::string& alt = std::string()) {
    std::string used;
    H5_Handle d = Open_Either(file, path, alt, used);
    if (!d) return false;
    if (H5_Read_Exact(d.get(), H5T_NATIVE_FLOAT, v, count)) return true;
    Pass_Over(n, used, d.get(), count, keeps);
    return false;
}

void Fill_Row(NEXUS_TYPE& n, int row, float value) {
    for (int64_t f = 1; f <= n.nframes; ++f) n.angles(row, f) = value;
}

// True when the counts are stored as the scans of the institute are: 32-bit
// integers of this machine's byte order, one chunk per frame ([1][nx][nz]),
// deflate the only filter. Such frames can be inflated straight into place.
bool Deflated_Frames(hid_t dset, uint64_t nx, uint64_t nz) {
    H5_Handle dcpl(H5Dget_create_plist(dset), H5_Kind::Plist);
    if (!dcpl || H5Pget_layout(dcpl.get()) != H5D_CHUNKED) return false;
    hsize_t chunk[3] = {0, 0, 0};
    if (H5Pget_chunk(dcpl.get(), 3, chunk) != 3 || chunk[0] != 1 || chunk[1] != nx || chunk[2] != nz) return false;
    if (H5Pget_nfilters(dcpl.get()) != 1) return false;
    unsigned flags = 0, config = 0;
    unsigned values[8] = {};
    std::size_t nvalues = 8;
    char name[32] = {};
    if (H5Pget_filter2(dcpl.get(), 0, &flags, &nvalues, values, sizeof name, name, &config) != H5Z_FILTER_DEFLATE)
        return false;
    H5_Handle ftype = H5_Dataset_Type(dset);
    return ftype && H5Tequal(ftype.get(), H5T_NATIVE_INT32) > 0;
}

// One zlib stream that inflates to exactly `bytes` bytes at dest.
bool Inflate_Frame(const unsigned char* packed, std::size_t size, unsigned char* dest, std::size_t bytes) {
    if (size > UINT_MAX || bytes > UINT_MAX) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<unsigned char*>(packed);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = dest;
    zs.avail_out = static_cast<uInt>(bytes);
    const int rc = inflate(&zs, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && zs.avail_out == 0;
    inflateEnd(&zs);
    return ok;
}

// Time zlib takes to inflate one byte of a frame of counts on one thread of
// this machine (1.6 to 2.1 ns measured, on frames of 32 x 32 to 640 x 256
// Poisson counts deflated at level 6): the frames of a batch are inflated on
// several threads only when they are worth it (runtime/vtlo_threads.h), that
// is frames of about 10 MB and more per thread; the numors of a few frames of
// a small detector are read on this thread alone.
constexpr double Inflate_Ns_Per_Byte = 2.0;

// Reads the frames of a dataset that Deflated_Frames accepts: the stored
// chunks are read in batches (HDF5 is called from this thread only) and
// inflated on the threads their size repays, each frame straight into its
// place in dest, without HDF5's chunk cache and its copy. False on anything unusual (a chunk
// not written, a filter skipped, a stream that does not give one frame
// exactly): the caller then reads the dataset through H5Dread, which has the
// last word on such data.
bool Read_Deflated_Frames(hid_t dset, int32_t* dest, uint64_t nf, uint64_t frame_values) {
    const std::size_t frame_bytes = static_cast<std::size_t>(frame_values) * sizeof(int32_t);
    // A batch holds the stored chunks of as many frames as fit in this many
    // bytes (a few batches for a scan of the institute, so the threads are
    // started a few times per scan, and the stored bytes held at once stay
    // small beside the counts). The buffer is sized once for a batch and its
    // last chunk; its pages are touched only as far as the chunks fill it.
    constexpr std::size_t batch_bytes = std::size_t{16} << 20;
    using Bytes = std::vector<unsigned char, Nexus_Default_Init_Allocator<unsigned char>>;
    Bytes packed;
    std::vector<std::size_t> start;  // frame f0 + k is packed[start[k], start[k + 1])
    try {
        packed.reserve(std::min<uint64_t>(batch_bytes, nf * frame_bytes) + frame_bytes + 1024);
        for (uint64_t f0 = 0; f0 < nf;) {
            start.assign(1, 0);
            packed.clear();
            uint64_t f = f0;
            while (f < nf && (f == f0 || start.back() < batch_bytes)) {
                hsize_t offset[3] = {static_cast<hsize_t>(f), 0, 0};
                hsize_t size = 0;
                if (H5Dget_chunk_storage_size(dset, offset, &size) < 0 || size == 0 ||
                    !Fits_In_Memory(start.back() + size, 1))
                    return false;
                const std::size_t at = start.back();
                packed.resize(at + static_cast<std::size_t>(size));
                uint32_t mask = 0;
                if (H5Dread_chunk(dset, H5P_DEFAULT, offset, &mask, packed.data() + at) < 0 || mask != 0)
                    return false;
                start.push_back(packed.size());
                ++f;
            }
            const int64_t nb = static_cast<int64_t>(f - f0);
            const int team =
                Team_Size(nb, static_cast<double>(nb) * static_cast<double>(frame_bytes) * Inflate_Ns_Per_Byte);
            int failed = 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) reduction(| : failed) if (team > 1)
            for (int64_t k = 0; k < nb; ++k) {
                const std::size_t i = static_cast<std::size_t>(k);
                unsigned char* out =
                    reinterpret_cast<unsigned char*>(dest + (f0 + static_cast<uint64_t>(k)) * frame_values);
                if (!Inflate_Frame(packed.data() + start[i], start[i + 1] - start[i], out, frame_bytes)) failed |= 1;
            }
            if (failed != 0) return false;
            f0 = f;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// True when a 32-bit integer holds every value of the dataset's type: signed
// integers of at most 32 bits, unsigned ones of at most 16.
bool Int32_Exact(hid_t dset) {
    H5_Handle t = H5_Dataset_Type(dset);
    if (!t || H5Tget_class(t.get()) != H5T_INTEGER) return false;
    const std::size_t size = H5Tget_size(t.get());
    const H5T_sign_t sign = H5Tget_sign(t.get());
    return (sign == H5T_SGN_2 && size <= 4) || (sign == H5T_SGN_NONE && size <= 2);
}

// A stored value as a message names it: a whole number in full, any other
// in the fewest digits that give it back.
std::string Stored_Value_Text(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e18)
        return std::to_string(static_cast<int64_t>(v));
    char buf[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (!std::isfinite(v) || std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

std::string Pixel_Text(uint64_t i, uint64_t nz, uint64_t nx) {
    return "pixel z = " + std::to_string(i % nz + 1) + ", x = " + std::to_string(i / nz % nx + 1) + " of frame " +
           std::to_string(i / (nz * nx) + 1);
}

// The frames of counts of a wider type than the counts' (Read_Wide_Counts),
// one at a time, and the first value no count holds.
template <class T>
struct Wide_Frames {
    std::vector<T> frame;
    int64_t beyond = 0;      // values no 32-bit count holds
    uint64_t first = 0;      // the first of them, in storage order
    std::string value;       // its value as stored
    bool not_a_number = false;

    // Takes the values of frame f into the counts; a real is rounded to the
    // nearest count and counted in facts.
    void Take(uint64_t f, uint64_t nz, int32_t* out, Nexus_Read_Facts& facts) {
        for (std::size_t k = 0; k < frame.size(); ++k) {
            const T v = frame[k];
            int64_t whole = 0;
            bool fits = false;
            if constexpr (std::is_floating_point_v<T>) {
                const double r = std::round(v);
                fits = std::isfinite(v) && r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX);
                if (fits) {
                    whole = static_cast<int64_t>(r);
                    if (r != v && facts.rounded++ == 0) {
                        facts.rounded_z = static_cast<int32_t>(k % nz + 1);
                        facts.rounded_x = static_cast<int32_t>(k / nz + 1);
                        facts.rounded_frame = static_cast<int32_t>(f + 1);
                        facts.rounded_value = v;
                    }
                }
            } else {
                fits = std::is_signed_v<T> ? v >= INT32_MIN && v <= INT32_MAX : v <= static_cast<T>(INT32_MAX);
                whole = fits ? static_cast<int64_t>(v) : 0;
            }
            if (!fits && beyond++ == 0) {
                first = f * frame.size() + k;
                if constexpr (std::is_floating_point_v<T>) {
                    value = Stored_Value_Text(v);
                    not_a_number = !std::isfinite(v);
                } else {
                    value = std::to_string(v);
                }
            }
            out[f * frame.size() + k] = static_cast<int32_t>(whole);
        }
    }
};

// Counts of a type a 32-bit integer does not hold whole (unsigned integers of
// 32 bits, integers of 64, reals): read frame by frame in a type that holds
// every stored value (64-bit integers, doubles), each value checked before it
// becomes a count. A value beyond the counts' 32 bits, or a real that is not
// a number, refuses the counts (the first such pixel and frame, its value and
// how many there are); a real with a fraction is rounded to the nearest count,
// halves away from 0, and counted in read_facts. Empty when the counts were
// read.
template <class T>
std::string Read_Wide_Counts(hid_t dset, hid_t mem, NEXUS_TYPE& n) {
    const uint64_t nz = static_cast<uint64_t>(n.nz), nx = static_cast<uint64_t>(n.nx);
    const uint64_t nf = static_cast<uint64_t>(n.nframes), frame = nz * nx;
    if (!Fits_In_Memory(frame, sizeof(T))) return "a frame of more values than the memory holds";
    Wide_Frames<T> w;
    try {
        w.frame.resize(static_cast<std::size_t>(frame));
    } catch (const std::exception&) {
        return "a frame of more values than the memory holds";
    }
    H5_Handle fspace = H5_Dataset_Space(dset);
    const hsize_t mdims[1] = {static_cast<hsize_t>(frame)};
    H5_Handle mspace(H5Screate_simple(1, mdims, nullptr), H5_Kind::Space);
    if (!fspace || !mspace) return "its extents cannot be read";
    for (uint64_t f = 0; f < nf; ++f) {
        const hsize_t start[3] = {static_cast<hsize_t>(f), 0, 0};
        const hsize_t count[3] = {1, static_cast<hsize_t>(nx), static_cast<hsize_t>(nz)};
        if (H5Sselect_hyperslab(fspace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0 ||
            H5Dread(dset, mem, mspace.get(), fspace.get(), H5P_DEFAULT, w.frame.data()) < 0) {
            std::fill(n.counts.data(), n.counts.data() + n.counts.size(), 0);
            const std::string filter = Filter_Text(dset);
            return filter.empty() ? "its values cannot be read as counts" : filter;
        }
        w.Take(f, nz, n.counts.data(), n.read_facts);
    }
    if (w.beyond == 0) return std::string();
    std::fill(n.counts.data(), n.counts.data() + n.counts.size(), 0);
    return Pixel_Text(w.first, nz, nx) + " holds " + w.value +
           (w.not_a_number ? ", not a count" : ", beyond the counts' range 0 to " + std::to_string(INT32_MAX)) +
           " (" + Count_Text(static_cast<uint64_t>(w.beyond), "such pixel") + ")";
}

std::string Read_Wide_Counts(hid_t dset, NEXUS_TYPE& n) {
    H5_Handle type = H5_Dataset_Type(dset);
    if (!type) return "its type cannot be read";
    if (H5Tget_class(type.get()) == H5T_FLOAT) return Read_Wide_Counts<double>(dset, H5T_NATIVE_DOUBLE, n);
    if (H5Tget_sign(type.get()) == H5T_SGN_NONE) return Read_Wide_Counts<uint64_t>(dset, H5T_NATIVE_UINT64, n);
    return Read_Wide_Counts<int64_t>(dset, H5T_NATIVE_INT64, n);
}

// Reads a counts dataset into the record: rank 3, extents [frames][x][z],
// each within 32 bits and the pixels of a frame too, straight into the
// record's buffer, whose (z, x, frame) order with z fastest is the file's
// storage order: frame by frame inflated in place when the file is laid out
// so, otherwise one H5Dread; counts of a wider type or reals through
// Read_Wide_Counts; values that are no numbers (texts, booleans) are
// refused before any is read. Sets nz, nx, nframes once the extents are known, and the
// counts' extents in read_facts. Empty when the counts were read, else what
// is wrong with the dataset.
std::string Read_Counts(hid_t dset, NEXUS_TYPE& n) {
    H5_Extent e = H5_Get_Extent(dset);
    if (!e.ok) return "its extents cannot be read";
    n.read_facts.counts_dims.assign(e.dims.begin(), e.dims.end());
    if (e.rank != 3) return Rank_Text(e.rank) + ", not 3 (frames, x, z)";
    const uint64_t limit = static_cast<uint64_t>(INT32_MAX);
    const uint64_t nf = e.dims[0], nx = e.dims[1], nz = e.dims[2];
    if (nf > limit || nx > limit || nz > limit)
        return "extents " + Dims_Text(e.dims) + " (frames, x, z): one exceeds " + std::to_string(limit);
    if (nx != 0 && nz > limit / nx)  // npixels must hold nz * nx
        return "extents " + Dims_Text(e.dims) + " (frames, x, z): a frame of more than " + std::to_string(limit) +
               " pixels";
    n.nframes = static_cast<int32_t>(nf);
    n.nx = static_cast<int32_t>(nx);
    n.nz = static_cast<int32_t>(nz);
    // texts, or booleans (an enumeration, which HDF5 would convert into 0
    // and 1: a mask stored in the counts' place), are no counts
    if (!Holds_Numbers(dset)) return "holds " + Stored_Kind(dset) + ", not counts";
    if (!n.counts.allocate_for_read({n.nz, n.nx, n.nframes}))
        return "extents " + Dims_Text(e.dims) + " (frames, x, z): more counts than the memory holds";
    if (n.counts.size() == 0) return std::string();
    if (Deflated_Frames(dset, nx, nz) && Read_Deflated_Frames(dset, n.counts.data(), nf, nx * nz))
        return std::string();
    if (!Int32_Exact(dset)) return Read_Wide_Counts(dset, n);
    if (H5Dread(dset, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, n.counts.data()) < 0) {
        // the values are not to be used, but they are not left undefined either
        std::fill(n.counts.data(), n.counts.data() + n.counts.size(), 0);
        const std::string filter = Filter_Text(dset);
        return filter.empty() ? "its values cannot be read as 32-bit integers" : filter;
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// The institute's layout.

const char* const Row_Name[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};

const char* const Motor_Suffix[8] = {"/phi/value", "/chi/value",   "/omega/value", "/gamma/value",
                                     "/psi/value", "/canne/value", "/nu/value",    "/2theta/value"};

// The presence flag of an angle row (const for a const record).
template <class Record>
auto Row_Flag(Record& n, int row) -> decltype(&n.is_phi) {
    switch (row) {
        case 1: return &n.is_phi;
        case 2: return &n.is_chi;
        case 3: return &n.is_omega;
        case 4: return &n.is_gamma;
        case 5: return &n.is_psi;
        case 6: return &n.is_canne;
        case 7: return &n.is_nu;
        default: return &n.is_tth;
    }
}

// Angle row of a variable name (lower case, trailing blanks removed), 0 when
// it is no angle.
int Angle_Row(const std::string& name) {
    if (name == "phi") return 1;
    if (name == "chi") return 2;
    if (name == "omega" || name == "a3") return 3;
    if (name == "gamma") return 4;
    if (name == "psi") return 5;
    if (name == "canne" || name == "canne-ech") return 6;
    if (name == "nu") return 7;
    if (name == "2theta" || name == "analyser") return 8;
    return 0;
}

// A variable name as the table holds it: the stored characters up to a NUL,
// at most 20 of them.
std::string Variable_Name(const std::string& stored) {
    std::string s = stored.substr(0, stored.find('\0'));
    if (s.size() > 20) s.resize(20);
    return std::string(Trim_Right(Lower_Case(s)));
}

const char* const Table_Names = "entry0/data_scan/scanned_variables/variables_names/name";
const char* const Table_Flags = "entry0/data_scan/scanned_variables/variables_names/scanned";
const char* const Table_Data = "entry0/data_scan/scanned_variables/data";

// Why the three datasets of a table of scanned variables cannot be read
// together; empty when they were read into names, flags and data.
// table_frames: the frame extent of the data as stored, when it has two.
std::string Read_Table(const NEXUS_TYPE& n, hid_t names_ds, hid_t flags_ds, hid_t data_ds,
                       std::vector<std::string>& names, std::vector<int32_t>& flags, std::vector<float>& data,
                       int64_t& table_frames) {
    const uint64_t nf = static_cast<uint64_t>(n.nframes);
    H5_Extent en = H5_Get_Extent(names_ds);
    H5_Extent ef = H5_Get_Extent(flags_ds);
    H5_Extent ed = H5_Get_Extent(data_ds);
    if (ed.ok && ed.rank == 2) table_frames = static_cast<int64_t>(ed.dims[1]);
    if (!en.ok) return Unusable(Table_Names, n, "its extent cannot be read");
    if (!ef.ok) return Unusable(Table_Flags, n, "its extent cannot be read");
    if (!ed.ok) return Unusable(Table_Data, n, "its extents cannot be read");
    if (en.rank != 1) return Unusable(Table_Names, n, Rank_Text(en.rank) + ", not 1 (variables)");
    if (ef.rank != 1) return Unusable(Table_Flags, n, Rank_Text(ef.rank) + ", not 1 (variables)");
    if (ed.rank != 2) return Unusable(Table_Data, n, Rank_Text(ed.rank) + ", not 2 (variables, frames)");
    const uint64_t nvar = en.dims[0];
    if (ef.dims[0] != nvar)
        return Unusable(Table_Flags, n, Count_Text(ef.dims[0], "value") + " for " + Count_Text(nvar, "name"));
    if (ed.dims[0] != nvar || ed.dims[1] != nf) {
        // a table of the right variables whose frames are not the counts':
        // the counts' shape is said too, for either may be the one at fault
        const std::vector<uint64_t>& cd = n.read_facts.counts_dims;
        const std::string counts =
            ed.dims[0] == nvar && !cd.empty()
                ? " (" + n.read_facts.counts_path + ", of shape " + Nexus_Shape_Text(cd) + ")"
                : std::string();
        return Unusable(Table_Data, n,
                        "extents " + Dims_Text(ed.dims) + ", not " + Count_Text(nvar, "variable") + " x " +
                            Count_Text(nf, "frame") + " of the counts" + counts);
    }
    if (!Fits_In_Memory(nvar, sizeof(int32_t)) || !Fits_In_Memory(ed.npoints, sizeof(float)))
        return Unusable(Table_Data, n, "more values than the memory holds");
    // a read that fails for a filter this HDF5 library lacks says so
    auto unread = [&n](const char* path, hid_t ds, const std::string& what) {
        const std::string filter = Filter_Text(ds);
        return Unusable(path, n, filter.empty() ? what : filter);
    };
    if (!H5_Read_Texts(names_ds, names) || names.size() != nvar)
        return unread(Table_Names, names_ds, "holds " + Stored_Kind(names_ds) + ", not texts");
    try {
        flags.resize(static_cast<std::size_t>(nvar));
        data.resize(static_cast<std::size_t>(ed.npoints));
    } catch (const std::exception&) {
        return Unusable(Table_Data, n, "more values than the memory holds");
    }
    if (!H5_Read_Exact(flags_ds, H5T_NATIVE_INT32, flags.data(), nvar))
        return unread(Table_Flags, flags_ds, "holds " + Stored_Kind(flags_ds) + " that cannot be read as integers");
    if (!H5_Read_Exact(data_ds, H5T_NATIVE_FLOAT, data.data(), ed.npoints))
        return unread(Table_Data, data_ds, "holds " + Stored_Kind(data_ds) + " that cannot be read as reals");
    return std::string();
}

// The table of scanned variables: the angle rows, monitor, time and totals,
// the fixed positions of the motors not logged, and the classification. A
// table that cannot be read is no error: its reason is kept in
// Nexus_Table_Note.
void Read_Scan_Table(hid_t file, NEXUS_TYPE& n, const std::string& address, hid_t names_ds, hid_t flags_ds,
                     hid_t data_ds) {
    const int64_t nf = n.nframes;
    std::vector<std::string> names;
    std::vector<int32_t> flags;
    std::vector<float> data;
    Nexus_Table_Note = Read_Table(n, names_ds, flags_ds, data_ds, names, flags, data, n.read_facts.table_frames);
    const bool ok = Nexus_Table_Note.empty();
    std::array<int32_t, 8> motors{};
    if (!n.angles.allocate({8, nf}) || !ok) return;

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = Variable_Name(names[i]);
        const std::size_t column = i * static_cast<std::size_t>(nf);  // value(f, i) = data[column + f - 1]
        const Nexus_Source source{Table_Data, static_cast<int32_t>(i + 1), name};
        int row = Angle_Row(name);
        if (row > 0) {
            for (int64_t f = 1; f <= nf; ++f) n.angles(row, f) = data[column + static_cast<std::size_t>(f - 1)];
            *Row_Flag(n, row) = true;
            n.read_facts.angles[static_cast<std::size_t>(row - 1)] = source;
            if (Nexus_Row_Moves(n, row)) motors[static_cast<std::size_t>(row - 1)] = 1;
            continue;
        }
        Nexus_Array<float>* target = nullptr;
        bool* flag = nullptr;
        Nexus_Source* where = nullptr;
        if (name == "monitor1" || name == "monitor_1") {
            target = &n.monitor;
            flag = &n.is_monitor;
            where = &n.read_facts.monitor;
        } else if (name == "acquisitionspy") {
            target = &n.timef;
            flag = &n.is_timef;
            where = &n.read_facts.time;
        } else if (name == "detector" || name == "multi") {
            target = &n.total_counts;
            flag = &n.is_total_counts;
            where = &n.read_facts.total;
        }
        if (target == nullptr || !target->allocate_for_read({nf})) continue;
        for (int64_t f = 1; f <= nf; ++f) (*target)(f) = data[column + static_cast<std::size_t>(f - 1)];
        *flag = true;
        if (where != nullptr) *where = source;
    }

    // fixed positions of the motors the table did not log; canne only when
    // neither canne nor omega is known at that point
    for (int row = 1; row <= 8; ++row) {
        if (*Row_Flag(n, row)) continue;
        if (row == 6 && (n.is_canne || n.is_omega)) continue;
        float v = 0;
        if (!Read_One_At(file, n, address + Motor_Suffix[row - 1], v, std::string(Row_Name[row - 1]) + " is 0"))
            continue;
        *Row_Flag(n, row) = true;
        Fill_Row(n, row, v);
        n.read_facts.angles[static_cast<std::size_t>(row - 1)] = {address + Motor_Suffix[row - 1], 0,
                                                                   Row_Name[row - 1]};
    }

    SET_SCAN_TYPE(n, motors);
}

// The scan of a virtual detector: its gap, the detector's fixed gamma and nu,
// and the single monitor value.
void Read_Virtual_Detector(hid_t file, NEXUS_TYPE& n, const std::string& address) {
    const std::size_t passed = n.read_facts.passed_over.size();
    if (!Read_One_At(file, n, address + "/Detector/virtual_cgap", n.virtual_cgap,
                     "no virtual detector: no angles and no monitor", address + "/Det1/virtual_cgap")) {
        // the gap passed over is said with the missing table it stands for
        if (n.read_facts.passed_over.size() > passed) {
            const Nexus_Passed_Over& p = n.read_facts.passed_over.back();
            Nexus_Table_Note += " (and " + p.path + " " + p.why + ": taken as missing)";
        }
        return;
    }
    n.is_virtual = true;
    if (n.angles.allocate({8, n.nframes})) {
        float gamma = 0;
        const std::string gpath = address + (n.instrument_name == "calbrin" ? "/2theta/value" : "/gamma/value");
        if (Read_One_At(file, n, gpath, gamma, "gamma and nu are 0")) {
            Fill_Row(n, 4, gamma);
            n.read_facts.angles[3] = {gpath, 0, n.instrument_name == "calbrin" ? "2theta" : "gamma"};
            float nu = 0;
            if (Read_One_At(file, n, address + "/nu/value", nu, "nu is 0"))
                n.read_facts.angles[6] = {address + "/nu/value", 0, "nu"};
            else nu = 0;
            Fill_Row(n, 7, nu);
        }
    }
    float mon = 0;
    if (Read_One_At(file, n, "entry0/monitor_norm", mon, "no monitor") && n.monitor.allocate({1})) {
        n.monitor(1) = mon;
        n.is_monitor = true;
        n.read_facts.monitor = {"entry0/monitor_norm", 0, "monitor"};
    }
}

// ---------------------------------------------------------------------------
// The entries.

enum class Entry { Library, Tarvo };

void Read_Entry(Entry entry, std::string_view filename, NEXUS_TYPE& nexus, std::optional<std::string_view> source,
                std::optional<bool> raw) {
    // the record is reset, but the memory of its counts is kept for the new
    // counts (a program reading scan after scan reuses one buffer)
    Nexus_Array<int32_t> spare = std::move(nexus.counts);
    spare.clear();
    err_nexus = false;
    Nexus_Table_Note.clear();
    INITIALIZE_NEXUS(nexus);
    nexus.counts = std::move(spare);
    const std::string name(Trim_Right(filename));
    // A name that is no readable file (a folder, a pipe) is said to be what
    // it is; nothing is read from it.
    if (const std::string problem = Input_File_Problem(name); !problem.empty()) {
        Nexus_Fail("read_nexus: file " + name + " " + problem);
        return;
    }
    nexus.filename = std::string(filename);
    nexus.filcod = Nexus_File_Code(filename);
    if (!H5_Library_Open()) {
        Nexus_Fail("read_nexus: error opening hdf5 fortran interface");
        return;
    }
    // the caller's error handler comes back on every return
    H5_Quiet_Errors quiet;
    H5_Handle file;
    if (quiet.ok()) file = H5_Open_File_Read(name);
    if (!file) {
        // why, where the open was tried: an empty file, one that is no HDF5
        // file, one cut short (half a copy), or HDF5's own reason
        const std::string why = quiet.ok() ? H5_Not_Opened_Reason(name) : std::string();
        Nexus_Fail("read_nexus: error opening nexus file: " + name + (why.empty() ? "" : ": " + why));
        return;
    }
    if (entry == Entry::Library) {
        std::string layout = source ? std::string(*source) : std::string("oxn");
        if (Trim_Right(layout) != "oxn") {
            Nexus_Fail("read_nexus: unknown source " + std::string(Trim_Right(layout)) + " for " + name);
            return;
        }
        READ_NEXUS_OXN(file.get(), nexus, raw);
        nexus.source = layout;
    } else {
        nexus.source = source ? std::string(*source) : get_nexus_source(file.get());
        const std::string layout(Trim_Right(nexus.source));
        if (layout == "oxn") {
            READ_NEXUS_OXN(file.get(), nexus, raw);
        } else if (layout == "psi-zebra") {
            READ_NEXUS_ZEBRA(file.get(), nexus);
        } else if (source) {
            Nexus_Fail("read_nexus: unknown source " + std::string(layout) + " for " + name);
            return;
        } else {
            Nexus_Fail("read_nexus: unknown source: entry0 not found in " + name + " (nor entry1/ZEBRA)");
            return;
        }
    }
    nexus.npixels = static_cast<int32_t>(static_cast<int64_t>(nexus.nz) * nexus.nx);
    nexus.read_facts.table_note = Nexus_Table_Note;
}

}  // namespace

std::string Nexus_File_Code(std::string_view filename) {
    const std::string base(Trim_Right(Path_Filename(Trim_Right(filename))));
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

bool Nexus_Row_Moves(const NEXUS_TYPE& n, int row) {
    if (n.nframes < 1) return false;
    return std::fabs(n.angles(row, n.nframes) - n.angles(row, 1)) > 0.01f;
}

std::string Nexus_Same_File_Code(const std::vector<std::string>& scans) {
    std::map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < scans.size(); ++k) {
        const std::string code = Nexus_File_Code(scans[k]);
        const auto [it, fresh] = seen.emplace(code, k);
        if (!fresh)
            return "Scans " + std::string(Trim_Right(scans[it->second])) + " and " + std::string(Trim_Right(scans[k])) +
                   " have the same file code " + code;
    }
    return std::string();
}

void READ_NEXUS(std::string_view filename, NEXUS_TYPE& nexus, std::optional<std::string_view> source,
                std::optional<bool> raw) {
    Read_Entry(Entry::Library, filename, nexus, source, raw);
}

void read_nexus(std::string_view filename, NEXUS_TYPE& nexus, std::optional<std::string_view> source,
                std::optional<bool> raw) {
    Read_Entry(Entry::Tarvo, filename, nexus, source, raw);
}

std::string get_nexus_source(hid_t file) {
    if (H5_Open_Group(file, "entry0")) return "oxn";
    if (H5_Open_Group(file, "entry1") && H5_Open_Group(file, "entry1/ZEBRA")) return "psi-zebra";
    return "unknown";
}

void READ_NEXUS_OXN(hid_t file, NEXUS_TYPE& n, std::optional<bool> raw) {
    // 1. the instrument group
    std::string address;
    {
        H5_Handle d = H5_Open_Dataset(file, "entry0/instrument/name");
        if (d) {
            std::string stored;
            bool ok = H5_Read_Text(d.get(), stored);
            const std::string kind = ok ? std::string() : Stored_Kind(d.get());
            if (d.close() < 0 && ok) {
                Nexus_Fail("read_nexus_oxn: " + Unusable("entry0/instrument/name", n, "it cannot be closed"));
                return;
            }
            if (!ok) {
                Nexus_Fail("read_nexus_oxn: " + Unusable("entry0/instrument/name", n,
                                                         "holds " + kind + ", not the instrument's name as a text"));
                return;
            }
            n.instrument_name = Lower_Case(Nul_Rule(stored, 20));
            address = "entry0/instrument";
        } else if (H5_Open_Dataset(file, "entry0/CALBRN/name")) {
            n.instrument_name = "calbrin";
            address = "entry0/CALBRN";
        } else if (H5_Open_Dataset(file, "entry0/K12/name")) {
            n.instrument_name = "k12";
            address = "entry0/K12";
        } else if (!H5_Open_Group(file, "entry0")) {
            Nexus_Fail("read_nexus_oxn: " + Not_Found("entry0", n));
            return;
        } else {
            Nexus_Fail("read_nexus_oxn: " + Not_Found("entry0/instrument/name", n) +
                       " (nor entry0/CALBRN/name, entry0/K12/name)");
            return;
        }
    }

    // 2. header values; each that is missing or unreadable keeps its field
    Read_One_At(file, n, "entry0/run_number", n.numor, "the run number is 0");
    if (Read_One_At(file, n, "entry0/wavelength", n.wave, "the wavelength is 0"))
        n.read_facts.wave_path = "entry0/wavelength";
    Read_Text_At(file, n, "entry0/user/name", 80, n.user, "the user is empty");
    Read_Text_At(file, n, "entry0/user/namelocalcontact", 80, n.local_contact, "the local contact is empty");
    Read_Text_At(file, n, "entry0/end_time", 80, n.end_time, "the end time is empty");
    Read_Text_At(file, n, "entry0/experiment_identifier", 80, n.experiment_id, "the experiment is empty");
    Read_One_At(file, n, "entry0/sample/setpoint_temperature", n.setp_temp, "the set-point temperature is 0",
                "entry0/sample/setp_temperature");
    Read_One_At(file, n, "entry0/sample/regulation_temperature", n.reg_temp, "the regulation temperature is 0",
                "entry0/sample/reg_temperature");
    Read_One_At(file, n, "entry0/sample/temperature", n.temperature, "the temperature is 0");
    Read_One_At(file, n, "entry0/sample/field", n.magnetic_field, "the field is 0");

    // 3. geometry: read as a real, so that a mode of 0.5, NaN or 2^32 is no
    // geometry and its value is named as stored (as an integer it read as 0,
    // -2147483648 and 2147483647)
    double mode = 0;
    if (Read_One_At(file, n, address + "/SingleCrystalSettings/mode", mode, "the geometry is 4C")) {
        const bool whole = std::isfinite(mode) && mode == std::floor(mode) && std::fabs(mode) < 9.0e18;
        n.geometry = !whole ? "??" : mode == 0 ? "NB" : mode == 1 ? "4C" : mode == 2 ? "MT" : "??";
        n.read_facts.mode_path = address + "/SingleCrystalSettings/mode";
        n.read_facts.mode_value = whole ? std::to_string(static_cast<long long>(mode)) : Fmt_Short(mode);
    }

    // 4. data ordering: all 30 characters of the buffer, lower-cased
    {
        std::string used;
        H5_Handle d = Open_Either(file, address + "/Detector/data_ordering", address + "/Det1/data_ordering", used);
        std::string stored;
        if (d && !H5_Read_Text(d.get(), stored)) {
            Pass_Over(n, used, d.get(), 0, "the data ordering is unknown");
            n.data_ordering = "unknown";
        } else if (d) {
            std::string buf(30, '\0');
            std::memcpy(buf.data(), stored.data(), std::min<std::size_t>(30, stored.size()));
            n.data_ordering = SET_DATA_ORDERING(Lower_Case(buf));
        } else {
            n.data_ordering = "unknown";
        }
    }

    // 5. reflection and 6. orientation matrix
    {
        std::array<float, 3> hkl{};
        if (Read_Reals_At(file, n, address + "/SingleCrystalSettings/actual_reflection", hkl.data(), 3,
                          "h, k, l are 0 0 0", address + "/SingleCrystalSettings/reflection"))
            n.hkl = hkl;
        std::array<float, 9> u{};
        if (Read_Reals_At(file, n, address + "/SingleCrystalSettings/orientation_matrix", u.data(), 9,
                          "no UB matrix")) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) n.ub[i][j] = u[static_cast<std::size_t>(3 * i + j)];
            n.is_ub = true;
        }
    }

    // 7. counts
    {
        // The raw counts are data_raw for K21 and raw_data for the other
        // instruments; a file that holds only the other name (raw scans of
        // the 256 x 640 detector stored as data_raw) is read from that.
        const char* const counts = "entry0/data_scan/detector_data/data";
        const char* const raw_k21 = "entry0/data_scan/detector_data/data_raw";
        const char* const raw_other = "entry0/data_scan/detector_data/raw_data";
        const bool k21 = n.instrument_name.find("21") != std::string::npos;
        const std::string first = !raw.has_value() ? counts : k21 ? raw_k21 : raw_other;
        const std::string second = !raw.has_value() ? std::string() : k21 ? raw_other : raw_k21;
        std::string path = first;
        H5_Handle d = H5_Open_Dataset(file, first);
        if (!d && !second.empty()) {
            d = H5_Open_Dataset(file, second);
            path = second;
        }
        if (!d) {
            Nexus_Fail("read_nexus_oxn: " + Not_Found(first, n) + (second.empty() ? "" : " (nor " + second + ")"));
            return;
        }
        n.read_facts.counts_path = path;
        std::string problem = Read_Counts(d.get(), n);
        if (d.close() < 0 && problem.empty()) problem = "it cannot be closed after reading";
        if (!problem.empty()) {
            Nexus_Fail("read_nexus_oxn: " + Unusable(path, n, problem));
            return;
        }
    }

    // 8. the table of scanned variables, or a virtual detector
    H5_Handle names = H5_Open_Dataset(file, Table_Names);
    H5_Handle flags = H5_Open_Dataset(file, Table_Flags);
    H5_Handle data = H5_Open_Dataset(file, Table_Data);
    if (names && flags && data) {
        Read_Scan_Table(file, n, address, names.get(), flags.get(), data.get());
    } else {
        Nexus_Table_Note = Not_Found(!names ? Table_Names : !flags ? Table_Flags : Table_Data, n);
        Read_Virtual_Detector(file, n, address);
    }
}

void READ_NEXUS_ZEBRA(hid_t file, NEXUS_TYPE& n) {
    n.instrument_name = "zebra";
    if (Read_One_At(file, n, "entry1/ZEBRA/monochromator/wavelength", n.wave, "the wavelength is 0"))
        n.read_facts.wave_path = "entry1/ZEBRA/monochromator/wavelength";
    Read_Text_At(file, n, "entry1/user/name", 80, n.user, "the user is empty");
    Read_Text_At(file, n, "entry1/end_time", 80, n.end_time, "the end time is empty");
    {
        std::string mode;
        if (Read_Text_At(file, n, "entry1/zebra_mode", 80, mode, "the geometry is 4C")) {
            n.geometry = Trim_Both(mode) == "nb" ? "NB" : "??";
            n.read_facts.mode_path = "entry1/zebra_mode";
            n.read_facts.mode_value = std::string(Trim_Both(mode));
        }
    }
    Read_One_At(file, n, "entry1/sample/h", n.hkl[0], "h is 0");
    Read_One_At(file, n, "entry1/sample/k", n.hkl[1], "k is 0");
    Read_One_At(file, n, "entry1/sample/l", n.hkl[2], "l is 0");
    {
        std::array<float, 9> u{};
        if (Read_Reals_At(file, n, "entry1/sample/UB", u.data(), 9, "no UB matrix")) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) n.ub[i][j] = u[static_cast<std::size_t>(3 * i + j)];
            n.is_ub = true;
        }
    }
    {
        const std::string path = "entry1/ZEBRA/area_detector2/data";
        H5_Handle d = H5_Open_Dataset(file, path);
        if (!d) {
            Nexus_Fail("read_nexus_psi_zebra: " + Not_Found(path, n));
            return;
        }
        n.read_facts.counts_path = path;
        std::string problem = Read_Counts(d.get(), n);
        if (d.close() < 0 && problem.empty()) problem = "it cannot be closed after reading";
        if (!problem.empty()) {
            Nexus_Fail("read_nexus_psi_zebra: " + Unusable(path, n, problem));
            return;
        }
    }
    if (!n.angles.allocate({8, n.nframes})) return;
    std::array<int32_t, 8> motors{};
    struct Motor {
        const char* path;
        int row;
        bool NEXUS_TYPE::*flag;
    };
    static const Motor list[5] = {{"entry1/sample/phi", 1, &NEXUS_TYPE::is_phi},
                                  {"entry1/sample/chi", 2, &NEXUS_TYPE::is_chi},
                                  {"entry1/sample/rotation_angle", 3, &NEXUS_TYPE::is_omega},
                                  {"entry1/ZEBRA/area_detector2/polar_angle", 4, &NEXUS_TYPE::is_gamma},
                                  {"entry1/ZEBRA/area_detector2/tilt_angle", 7, &NEXUS_TYPE::is_nu}};
    for (const Motor& m : list) {
        H5_Handle d = H5_Open_Dataset(file, m.path);
        if (!d) continue;
        const std::string keeps = std::string(Row_Name[m.row - 1]) + " is 0";
        H5_Extent e = H5_Get_Extent(d.get());
        if (!e.ok || e.npoints == 0 || !Fits_In_Memory(e.npoints, sizeof(float))) {
            Pass_Over(n, m.path, d.get(), 1, keeps);
            continue;
        }
        if (e.npoints == 1) {
            float v = 0;
            if (!H5_Read_One(d.get(), v)) {
                Pass_Over(n, m.path, d.get(), 1, keeps);
                continue;
            }
            Fill_Row(n, m.row, v);
        } else {
            // the first values fill the first frames; frames beyond stay 0
            std::vector<float> v;
            try {
                v.resize(static_cast<std::size_t>(e.npoints));
            } catch (const std::exception&) {
                continue;
            }
            if (!H5_Read_Exact(d.get(), H5T_NATIVE_FLOAT, v.data(), e.npoints)) {
                Pass_Over(n, m.path, d.get(), e.npoints, keeps);
                continue;
            }
            const int64_t k = std::min<int64_t>(static_cast<int64_t>(e.npoints), n.nframes);
            for (int64_t f = 1; f <= k; ++f) n.angles(m.row, f) = v[static_cast<std::size_t>(f - 1)];
            if (static_cast<int64_t>(e.npoints) != n.nframes) {
                // another count of values than frames: said, with what fills the row
                const std::string frames = std::to_string(n.nframes), taken = std::to_string(k);
                n.read_facts.passed_over.push_back(
                    {m.path,
                     "has the shape " + Nexus_Shape_Text(std::vector<uint64_t>(e.dims.begin(), e.dims.end())) +
                         ", not one value or the " + frames + " frames of the counts",
                     k < n.nframes ? "its " + taken + " values fill frames 1 to " + taken + ", the others are 0"
                                   : "its first " + taken + " values fill the frames"});
            }
        }
        n.*m.flag = true;
        n.read_facts.angles[static_cast<std::size_t>(m.row - 1)] = {m.path, 0, Row_Name[m.row - 1], e.npoints != 1};
        if (Nexus_Row_Moves(n, m.row)) motors[static_cast<std::size_t>(m.row - 1)] = 1;
    }
    SET_SCAN_TYPE(n, motors);
}

std::string Nexus_Unclassified_Reason(const NEXUS_TYPE& n) {
    if (!Trim_Right(n.scan_type).empty()) return std::string();
    if (!Nexus_Table_Note.empty())
        return std::string(n.is_virtual ? "a virtual-detector scan, " : "") + "no scanned variables: " +
               Nexus_Table_Note;
    if (n.nframes < 1) return "no frames";
    if (n.nframes == 1) return "one frame, so no motor moves";
    if (!n.angles.allocated() || n.angles.extent(1) < 8 || n.angles.extent(2) < n.nframes) return "no angles";
    static const char* const row_name[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};
    std::vector<std::string> moving;
    bool any = false;
    for (int row = 1; row <= 8; ++row) {
        if (!*Row_Flag(n, row)) continue;
        any = true;
        for (int64_t f : {int64_t{1}, static_cast<int64_t>(n.nframes)}) {
            const float v = n.angles(row, f);
            if (!std::isfinite(v))
                return std::string(row_name[row - 1]) + " is " + (std::isnan(v) ? "NaN" : "infinite") +
                       " in frame " + std::to_string(f) + " of " + std::to_string(n.nframes);
        }
        if (Nexus_Row_Moves(n, row)) moving.push_back(row_name[row - 1]);
    }
    if (!any)
        return "no motor among the scanned variables (phi, chi, omega or a3, gamma, psi, canne, nu, 2theta)";
    if (moving.empty()) return "no motor moves by more than 0.01 degrees from the first frame to the last";
    if (moving.size() == 1) return moving[0] + " moves, but gives no scan type";
    if (moving.size() == 2) return moving[0] + " and " + moving[1] + " move together";
    std::string list;
    for (const std::string& name : moving) list += (list.empty() ? "" : ", ") + name;
    return std::to_string(moving.size()) + " motors move: " + list;
}

std::string Nexus_Angles_Reason(const NEXUS_TYPE& n) {
    if (n.angles.allocated() && n.angles.extent(1) >= 8 && n.angles.extent(2) >= n.nframes) return std::string();
    if (!Nexus_Table_Note.empty()) return "no scanned variables: " + Nexus_Table_Note;
    return "no angles";
}

std::string Nexus_Monitor_Reason(const NEXUS_TYPE& n) {
    if (n.monitor.allocated() && n.monitor.size() >= 1) return std::string();
    if (n.is_virtual) {
        for (const Nexus_Passed_Over& p : n.read_facts.passed_over)
            if (p.path == "entry0/monitor_norm") return p.path + " " + p.why + ": taken as missing";
        return Not_Found("entry0/monitor_norm", n);
    }
    if (!Nexus_Table_Note.empty()) return "no scanned variables: " + Nexus_Table_Note;
    if (Trim_Right(n.source) == "psi-zebra") return "the ZEBRA layout holds no monitor";
    const std::string file = Message_File(n);
    return std::string(Table_Names) + (file.empty() ? "" : " of " + file) + " holds no Monitor1 or monitor_1";
}

}  // namespace vtlo
