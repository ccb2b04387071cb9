// Resetting one numor record, and clearing the module's error state.
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

void Legacy_Init_Err_Instrm_Data() {
    Instrm_Error = false;
    Instrm_Error_Message.Clear();
}

namespace {

// Every field of the record back to its default (arrays released, the
// single-crystal record's K21 file closed), then the sizes as given and the
// arrays whose two extents are positive.
template <class R>
void reset_record(R& num, std::optional<int32_t> nangles, std::optional<int32_t> npixels,
                  std::optional<int32_t> nframes) {
    num = R{};
    num.nangles = nangles.value_or(0);
    num.npixels = npixels.value_or(0);
    num.nframes = nframes.value_or(0);
    if (!nframes) return;
    if (nangles && num.nangles > 0 && num.nframes > 0) num.tmc_ang = vtlo::Col_Matrix<float>(num.nangles, num.nframes);
    if (npixels && num.npixels > 0 && num.nframes > 0) num.counts = vtlo::Col_Matrix<float>(num.npixels, num.nframes);
}

}  // namespace

void Legacy_Initialize_Sxtal_Numor(SXTAL_NUMOR_TYPE& num, std::optional<int32_t> nangles,
                                   std::optional<int32_t> npixels, std::optional<int32_t> nframes) {
    num.k21.Close();
    reset_record(num, nangles, npixels, nframes);
}

void Legacy_Initialize_Powder_Numor(POWDER_NUMOR_TYPE& num, std::optional<int32_t> nangles,
                                    std::optional<int32_t> npixels, std::optional<int32_t> nframes) {
    reset_record(num, nangles, npixels, nframes);
}

}  // namespace vtlo_legacy
