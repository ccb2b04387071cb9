// Module state of the structure geometry: the error state and the point
// lists' lifecycle.
#include <new>

#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

// Keeps one error flag and message that the module's calculations share, and creates, clears and
// releases the arrays of a point list. The flag stays set until Reset_Geom_Calc_Error runs, so a
// caller resets it before a calculation and tests it afterwards.
bool Geom_Calc_Error = false;
vtlo::Fixed_String Geom_Calc_Message{150};

void Reset_Geom_Calc_Error() {
    Geom_Calc_Error = false;
    Geom_Calc_Message.Clear();
}

void Geom_Calc_Set_Error(std::string_view text) {
    Geom_Calc_Message = text;
    Geom_Calc_Error = true;
}

void Make_Point_List(int32_t n, POINT_LIST_TYPE& list, int32_t& status) {
    if (n < 1) {
        status = 1;
        return;
    }
    status = 0;
    // One failed allocation marks the status but does not stop the others, so on -1 part of the
    // list may still be usable.
    const auto fail = [&status] {
        if (status == 0) status = -1;
    };
    // Only absent arrays are created: one already present keeps its size whatever n is, and is
    // merely cleared below. Call Free_Point_List first to change the size.
    if (!list.Labels) {
        try {
            list.Labels.emplace(static_cast<std::size_t>(n), 20);
        } catch (const std::bad_alloc&) {
            list.Labels.reset();
            fail();
        }
    }
    if (!list.Tags) {
        try {
            list.Tags.emplace(static_cast<std::size_t>(n), 0);
        } catch (const std::bad_alloc&) {
            list.Tags.reset();
            fail();
        }
    }
    if (!list.Coords) {
        try {
            list.Coords.emplace(3, n);
        } catch (const std::bad_alloc&) {
            list.Coords.reset();
            fail();
        }
    }
    if (list.Labels)
        for (auto& label : *list.Labels) label.Clear();
    list.Num_Points = 0;
    if (list.Tags)
        for (auto& tag : *list.Tags) tag = 0;
    if (list.Coords)
        for (std::size_t k = 0; k < list.Coords->size(); ++k) list.Coords->data()[k] = 0.0f;
}

void Free_Point_List(POINT_LIST_TYPE& list) {
    list.Labels.reset();
    list.Tags.reset();
    list.Coords.reset();
}

}  // namespace vtlo_legacy
