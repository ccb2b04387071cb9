// Helpers shared by the sources of the cell-metrics module.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

namespace vtlo_legacy::cell_detail {

// A frame code as the set-up settles it: one of the five codes, and whether
// the text given was an invalid pair (then the code is "CA").
struct Frame_Code {
    std::string code;
    bool invalid = false;
};
Frame_Code Settle_Frame_Code(std::optional<std::string_view> code);

// Sets Cell_Error and Cell_Error_Message.
void Set_Cell_Error(std::string_view text);

// 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg, in float, left to right.
float Volume_Radicand(float ca, float cb, float cg);

// The s.u. of the volume vol of the cell with these parameters and s.u.
float Volume_Su(const Legacy_Cell_Vec3& cell, const Legacy_Cell_Vec3& ang, const Legacy_Cell_Vec3& scell,
                const Legacy_Cell_Vec3& sang, float vol);

// A zone vector negated when two of its components are negative, or one with
// the other two zero.
std::array<int32_t, 3> Zone_Sign_Convention(std::array<int32_t, 3> v);

// t . g . t^T: the metric of the basis whose rows t holds, (t . g) first.
Legacy_Cell_Mat3 Row_Metric(const Legacy_Cell_Mat3& t, const Legacy_Cell_Mat3& g);

// Lengths and angles of a metric tensor (square roots of the diagonal; the
// arc cosines of G(2,3)/(b c), G(1,3)/(a c), G(1,2)/(a b)).
void Metric_Params(const Legacy_Cell_Mat3& g, Legacy_Cell_Vec3& cellv, Legacy_Cell_Vec3& angl);

// The basis-change search: integer matrices with elements -2..2 of
// determinant +1 in the fixed order, each applied to g and set up; the first
// whose parameters differ from target's by a sum below tol is written to
// mat and true is returned. last, when given, receives every candidate of
// determinant +1 examined.
bool Search_Transformation(const Legacy_Cell_Mat3& g, const LEGACY_CELL_TYPE& target, float tol,
                           Legacy_Cell_Mat3& mat, Legacy_Cell_Mat3* last);

}  // namespace vtlo_legacy::cell_detail
