// Kind Q of the copies: single-precision values turned into rationals.
#include "python/api/vtlo_pyapi.h"

namespace vtlo::pyapi_detail {

template <>
RATIONAL convert<RATIONAL, float>(float v) {
    return Rational_From_Real(v);
}

}  // namespace vtlo::pyapi_detail
