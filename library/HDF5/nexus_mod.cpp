// The scan record, its initialiser, the module's error state, the data-ordering
// rule and the classification of a scan by its moving motors.
#include "HDF5/nexus_mod.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_strings.h"

namespace vtlo {

bool err_nexus = false;
std::string ERR_NEXUS_MESS;
std::string Nexus_Table_Note;

template <class T>
bool Nexus_Array<T>::size_to(std::initializer_list<int64_t> extents, bool zero) {
    if (zero)
        release();
    else
        clear();  // the elements are about to be overwritten: keep the memory
    if (extents.size() < 1 || extents.size() > 3) return false;
    std::array<int64_t, 3> ext{0, 0, 0};
    uint64_t n = 1;
    int d = 0;
    for (int64_t e : extents) {
        int64_t v = e < 0 ? 0 : e;
        ext[static_cast<std::size_t>(d++)] = v;
        if (v != 0 && n > UINT64_MAX / static_cast<uint64_t>(v)) return false;
        n *= static_cast<uint64_t>(v);
    }
    if (!Fits_In_Memory(n, sizeof(T))) return false;
    try {
        if (zero)
            v_.assign(static_cast<std::size_t>(n), T{});
        else
            v_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        release();
        return false;
    } catch (const std::length_error&) {
        release();
        return false;
    }
    rank_ = static_cast<int>(extents.size());
    ext_ = ext;
    allocated_ = true;
    return true;
}

template class Nexus_Array<float>;
template class Nexus_Array<int32_t>;

void INITIALIZE_NEXUS(NEXUS_TYPE& nexus) {
    nexus = NEXUS_TYPE{};
    nexus.geometry = "4C";
}

void INITIALIZE_NEXUS(NEXUS_TYPE& nexus, const std::array<int32_t, 3>& sizes) {
    INITIALIZE_NEXUS(nexus);
    nexus.nz = sizes[0];
    nexus.nx = sizes[1];
    nexus.nframes = sizes[2];
    const int64_t nf = sizes[2];
    nexus.monitor.allocate({nf});
    nexus.timef.allocate({nf});
    nexus.total_counts.allocate({nf});
    nexus.angles.allocate({8, nf});
    nexus.counts.allocate({sizes[0], sizes[1], nf});
}

std::string SET_DATA_ORDERING(std::string_view ordering) {
    std::string r;
    r += ordering.find("top") != std::string_view::npos ? "top" : "bottom";
    r += ordering.find("left") != std::string_view::npos ? "left" : "right";
    r += ordering.find("row") != std::string_view::npos ? "row" : "col";
    r += "major";
    return r;
}

COUNTS_ORIENTATION Counts_Orientation(std::string_view ordering, std::string_view bl_frame) {
    const std::string n = SET_DATA_ORDERING(Lower_Case(ordering));
    COUNTS_ORIENTATION o;
    o.top = n.starts_with("top");
    o.left = n.find("left") != std::string::npos;
    o.z_down = Instrm_Z_Down(bl_frame);
    o.rows = o.top != o.z_down;
    o.cols = o.left == o.z_down;
    return o;
}

namespace {

// start, width and step of the scan from angle row r, in 4-byte reals
void Scan_Range(NEXUS_TYPE& n, int r) {
    const int64_t nf = n.nframes;
    n.scan_start = n.angles(r, 1);
    n.scan_width = n.angles(r, nf) - n.angles(r, 1);
    if (nf > 1) n.scan_step = n.scan_width / static_cast<float>(nf - 1);
}

}  // namespace

void SET_SCAN_TYPE(NEXUS_TYPE& nexus, const std::array<int32_t, 8>& moving) {
    int32_t added = 0;
    for (int32_t m : moving) added += m == 1 ? 1 : 0;
    nexus.nmotors += added;

    const int64_t nf = nexus.nframes;
    // frames 1 and nframes of every row must exist before any is read
    const bool frames_ok = nf >= 1 && nexus.angles.allocated() &&
                           nexus.angles.size() >= static_cast<std::size_t>(8 * nf) && nexus.angles.extent(1) == 8;
    if (!frames_ok) return;
    auto moves = [&](int row) { return moving[static_cast<std::size_t>(row - 1)] == 1; };

    if (nexus.nmotors == 1) {
        static const char* const names[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};
        static const int32_t codes[8] = {4, 3, 2, 1, -1, -1, -1, 1};  // -1: manip unchanged
        int r = 0;
        for (int i = 1; i <= 8 && r == 0; ++i)
            if (moves(i)) r = i;
        if (r == 0) {
            // nmotors was 1 already: only the step is formed again
            if (nf > 1) nexus.scan_step = nexus.scan_width / static_cast<float>(nf - 1);
            return;
        }
        nexus.scan_type = names[r - 1];
        if (codes[r - 1] >= 0) nexus.manip = codes[r - 1];
        Scan_Range(nexus, r);
    } else if (nexus.nmotors == 2) {
        int r = 0;
        if (moves(3) && (moves(4) || moves(8))) {
            nexus.manip = 2;
            nexus.scan_type = "omega";
            r = 3;
        } else if (moves(4) && moves(8)) {
            nexus.manip = 2;
            nexus.scan_type = "canne";
            r = 6;
        } else {
            return;
        }
        Scan_Range(nexus, r);
        // the coupling is the scan's width over gamma's range; a pair in which
        // gamma stands still has no coupling
        if (moves(4)) nexus.fcoupling = nexus.scan_width / (nexus.angles(4, nf) - nexus.angles(4, 1));
        else nexus.fcoupling = 0;
    }
}

}  // namespace vtlo
