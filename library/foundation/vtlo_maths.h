// VTLO_MATHS: the library's numerical routines (comparisons and vector tests,
// determinants, LU decomposition and inversion, small linear systems, sorting,
// location and interpolation, eigenvalues) and the global tolerance.
//
// Reals are float (32-bit) and integers int32_t unless a routine says
// otherwise. Vectors and matrices are passed through the 1-based views of
// vtlo_arrays.h.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "vtlo_arrays.h"
#include "vtlo_globals.h"

namespace vtlo {

// ---------------------------------------------------------------------------
// Global tolerance of the "is integer", "is equal" and "is zero" tests of reals.
extern float Lib_Epsilon;       // default 1.0E-5

float Get_Epsilon();
void Set_Epsilon();             // back to 1.0E-5
void Set_Epsilon(float eps);

// ---------------------------------------------------------------------------
// Comparisons and vector tests
// (equality within Lib_Epsilon, integer and zero tests, cross and triple
// products, collinearity, co-primality, reduction into the cell, traces)

// (end of comparisons and vector tests)
// ---------------------------------------------------------------------------








// ---------------------------------------------------------------------------
// Linear algebra, sorting, interpolation and eigenvalues

// (end of linear algebra, sorting, interpolation and eigenvalues)
// ---------------------------------------------------------------------------

}  // namespace vtlo
