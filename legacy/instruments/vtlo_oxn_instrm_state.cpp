// Module state of the older instrument module: the error state, the folders
// and unpack command, the current instrument and orientation; the array
// initialisers of numor records and the orientation setter.
#include <string>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

#ifndef VTLO_OXNDATA_DEFAULT
// Used only when the build defines no folder of its own.
#define VTLO_OXNDATA_DEFAULT "/srv/oxndata/"
#endif

namespace vtlo_legacy {

namespace {

std::string default_root() {
    std::string s = VTLO_OXNDATA_DEFAULT;
    // The empty test comes first because back() on an empty string is undefined. "/data" becomes
    // "/data/", while a path that already ends in either kind of slash is unchanged.
    if (s.empty() || (s.back() != '/' && s.back() != '\\')) s += '/';
    return s;
}

}  // namespace

const std::string& Legacy_Default_OXN_Directory() {
    // Built on the first call, so globals initialised from it, such as OXN_Directory below, get a
    // finished string whatever the order of initialisation across source files.
    static const std::string root = default_root();
    return root;
}

bool Instrm_Error = false;
vtlo::Fixed_String Instrm_Error_Message{Instrm_Message_Length};

// A later call replaces the message of an earlier one, and nothing here lowers the flag again.
void Legacy_Set_Instrm_Error(std::string_view text) {
    Instrm_Error = true;
    Instrm_Error_Message = text;
}

std::string OXN_Directory = Legacy_Default_OXN_Directory();
bool OXN_Dir_Exists = false;
std::string Temp_Directory = Legacy_Default_OXN_Directory();
bool Temp_Dir_Exists = false;
std::string Instrm_Directory;
bool Instrm_Directory_Exists = false;
std::string Instrm_Geometry_Directory;
bool Instrm_Geometry_Directory_Exists = false;
std::string Uncompress_Command;
int32_t Cycle_Year = 0;
int32_t Cycle_Number = 0;

DIFFRACTOMETER_TYPE Current_Instrm;
ORIENTATION_TYPE Current_Orient;
bool Current_Instrm_Set = false;

namespace {

template <class R>
void reset_sizes(R& r, int32_t npixels, int32_t nangles, int32_t nframes) {
    r.npixels = npixels;
    r.nangles = nangles;
    r.nframes = nframes;
    // A table is made only when both its sizes are positive, yet the counts above are stored as
    // given: with 0 pixels and 5 frames, nframes is 5 and counts is left as it was.
    if (nframes > 0) {
        if (nangles > 0) r.tmc_ang = vtlo::Col_Matrix<float>(nangles, nframes, 0.0f);
        if (npixels > 0) r.counts = vtlo::Col_Matrix<float>(npixels, nframes, 0.0f);
    }
}

template <class R>
void init_array(int32_t n, int32_t npixels, int32_t nangles, int32_t nframes, Legacy_Numor_Array<R>& numors) {
    // Every old record goes with its arrays (and a K21 file it held).
    numors.reset();
    // With n below 1 the caller gets an array that is present but holds no records.
    numors.emplace();
    if (n < 1) return;
    numors->resize(static_cast<std::size_t>(n));
    for (R& r : *numors) reset_sizes(r, npixels, nangles, nframes);
}

}  // namespace

void Legacy_Initialize_Powder_Numors(int32_t n, int32_t npixels, int32_t nangles, int32_t nframes,
                                     Legacy_Numor_Array<POWDER_NUMOR_TYPE>& numors) {
    init_array(n, npixels, nangles, nframes, numors);
}

void Legacy_Initialize_Sxtal_Numors(int32_t n, int32_t npixels, int32_t nangles, int32_t nframes,
                                    Legacy_Numor_Array<SXTAL_NUMOR_TYPE>& numors) {
    init_array(n, npixels, nangles, nframes, numors);
}

// Without setting vectors the matrix given is stored as the UB matrix unchanged, beside an
// identity setting.
void Legacy_Set_Current_Orient(float wave, const vtlo::Col_Mat3<float>& u) {
    vtlo::Col_Mat3<float> identity{};
    for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0f;
    Current_Orient.orient_set = true;
    Current_Orient.wave = wave;
    Current_Orient.setting = identity;
    Current_Orient.ub = u;
    // Taken from the stored matrix, so ub has to be assigned first.
    Current_Orient.ubinv = Legacy_Matinv3_R(Current_Orient.ub.view());
}

// Stores the product s * u as the UB matrix. Read_Current_Instrm passes e1, e2 and e3 as the
// columns of s; with e1 = (0,1,0), e2 = (1,0,0) and e3 = (0,0,1) the product is u with its first
// two rows swapped.
void Legacy_Set_Current_Orient(float wave, const vtlo::Col_Mat3<float>& u, const vtlo::Col_Mat3<float>& s) {
    Current_Orient.orient_set = true;
    Current_Orient.wave = wave;
    Current_Orient.setting = s;
    // The product is built apart from ub, so u may itself be Current_Orient.ub.
    vtlo::Col_Mat3<float> p{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k) sum += s(i, k) * u(k, j);
            p(i, j) = sum;
        }
    Current_Orient.ub = p;
    Current_Orient.ubinv = Legacy_Matinv3_R(Current_Orient.ub.view());
}

}  // namespace vtlo_legacy
