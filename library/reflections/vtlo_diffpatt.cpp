// Diffraction-pattern records: sizing and trimming.
#include "reflections/vtlo_diffpatt.h"

#include <typeinfo>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

namespace vtlo {

namespace {

// Swapping with an empty temporary frees the old buffer before the new one is allocated, so
// shrinking a pattern keeps no spare capacity. Pointers into the old array become invalid.
template <class T>
void fresh(std::vector<T>& a, int32_t n, T value) {
    std::vector<T>().swap(a);
    a.assign(static_cast<std::size_t>(n), value);
}

template <class T>
void release(std::vector<T>& a) {
    std::vector<T>().swap(a);
}

}  // namespace

void Allocate_Pattern(DIFFPAT_TYPE& pattern, std::optional<int32_t> npoints) {
    Clear_Error();
    // Without npoints the record's own num_points is used, so a default-constructed record, with
    // 0, fails the check below.
    const int32_t n = npoints.value_or(pattern.num_points);
    if (n < 1) {
        Set_Error(1, "Allocate_Pattern@DIFFPATT: Failed the attempt to allocate a DiffPat_Type!");
        return;
    }
    // Stored only after the check, so a refused size leaves the record unchanged.
    pattern.num_points = n;
    fresh(pattern.x, n, 0.0f);
    fresh(pattern.y, n, 0.0f);
    fresh(pattern.sigma, n, 0.0f);
    // The cast also matches DIFFPAT_G_TYPE, which derives from DIFFPAT_E_TYPE.
    if (auto* e = dynamic_cast<DIFFPAT_E_TYPE*>(&pattern)) {
        fresh(e->rietv_curve_a, n, 0.0f);
        fresh(e->rietv_curve_b, n, 0.0f);
        fresh(e->point_status, n, 1);
        fresh(e->contributions, n, 0);
        e->x_in_use = e->y_in_use = e->sigma_in_use = true;
        e->curve_a_in_use = e->curve_b_in_use = e->status_in_use = true;
    }
    // typeid matches the exact kind only; a type derived from DIFFPAT_G_TYPE would keep its
    // switches.
    if (typeid(pattern) == typeid(DIFFPAT_G_TYPE)) {
        auto& g = static_cast<DIFFPAT_G_TYPE&>(pattern);
        g.graph_switch_1 = g.graph_switch_2 = g.graph_switch_3 = g.graph_switch_4 = 0;
    }
}

void Init_Pattern(DIFFPAT_TYPE& pattern, std::string_view mode) {
    // Five characters tell the modes apart: "dataset" gives "DATAS", while "data set" gives "DATA
    // " and, once trimmed, "DATA".
    std::string word = Upper_Case(Trim_Left(mode).substr(0, 5));
    word.resize(Len_Trim(word));

    auto* e = dynamic_cast<DIFFPAT_E_TYPE*>(&pattern);
    const bool exact_e = typeid(pattern) == typeid(DIFFPAT_E_TYPE);
    auto* g = typeid(pattern) == typeid(DIFFPAT_G_TYPE) ? static_cast<DIFFPAT_G_TYPE*>(&pattern) : nullptr;
    // Dereferences e unchecked, so call it only where e, exact_e or g has been tested.
    auto drop_curves = [&] {
        release(e->rietv_curve_a);
        release(e->rietv_curve_b);
        e->curve_a_in_use = e->curve_b_in_use = false;
    };
    if (word == "DATA") {
        // num_points stays as it was, but the writers count points by the shortest of x, y and
        // sigma, here 0.
        release(pattern.sigma);
        if (e) {
            e->sigma_in_use = false;
            drop_curves();
            release(e->point_status);
            e->status_in_use = false;
        }
    } else if (word == "DATAS") {
        // Unlike DATA, sigma is kept, so a plain pattern is left untouched.
        if (e) {
            drop_curves();
            release(e->point_status);
            e->status_in_use = false;
        }
    } else if (word == "RIETV") {
        if (e) {
            release(e->point_status);
            e->status_in_use = false;
        }
    } else if (word == "GRAPH") {
        if (exact_e) drop_curves();
        if (g) {
            drop_curves();
            g->graph_switch_2 = 0;
            g->graph_switch_4 = 0;
        }
    }
}

}  // namespace vtlo
