// Kind Q of the copies: single-precision values turned into rationals.
#include "vtlo_pyapi.h"

namespace vtlo::pyapi_detail {

template <>
RATIONAL convert<RATIONAL, float>(float v) {
    return Rational_From_Real(v);
}

}  // namespace vtlo::pyapi_detail
