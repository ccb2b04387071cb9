// An atom list of the older generation holding the given atoms, for the
// tests of the structure-file writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"

namespace test_support {

inline vtlo_legacy::ATOM_LIST_TYPE Atom_List(const std::vector<vtlo_legacy::ATOM_TYPE>& atoms) {
    vtlo_legacy::ATOM_LIST_TYPE l;
    vtlo_legacy::Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), l);
    for (std::size_t i = 0; i < atoms.size(); ++i) l.atoms(static_cast<int32_t>(i + 1)) = atoms[i];
    return l;
}

}  // namespace test_support
