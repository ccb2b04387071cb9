// Index sorts, the exchange sort, table location, cubic splines, linear
// interpolation and binomial smoothing.
#include <algorithm>
#include <bit>
#include <type_traits>
#include <cmath>
#include <limits>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_maths_work.h"

namespace vtlo {

namespace {

// A pending range takes two entries, so 25 ranges fit. As the smaller part is sorted first, each
// push at least halves the current range, and a 26th push would need 2^28 elements or more.
constexpr int Nstack = 50;

// Quicksort of positions with a median-of-three pivot, insertion for ranges
// of at most 7 elements and an explicit stack of pending ranges, the smaller
// part always sorted first. val(k) is the key of position k (1-based). The
// median of three leaves value(l+1) <= pivot <= value(ir), which keeps both
// scans inside the range; NaN keys stop the scans, so they stay bounded too.
//
// This pivot placement degrades to quadratic time on some inputs (a reversed
// array among them). Each range therefore carries its partition depth, and a
// range still unsorted after more than 2 log2(n) + 16 levels of partitioning
// is finished by an introsort of its positions (std::sort, NaN keys
// ordered last). Inputs that never reach that depth, the usual case, get
// exactly the positions of the plain quicksort, ties included.
template <class T>
std::vector<int32_t> index_sort(Vec_View<const T> arr, int32_t n_in, const char* msg) {
    // A negative count becomes 0 and one beyond the array is cut to its size, so val never reads
    // outside arr.
    const int n = std::clamp<int32_t>(n_in, 0, arr.size());
    std::vector<int32_t> indx(static_cast<std::size_t>(n));
    if (n == 0) return indx;
    int32_t* ix = indx.data() - 1;  // 1-based
    for (int j = 1; j <= n; ++j) ix[j] = j;
    // contiguous keys read through a plain pointer (the common case)
    const T* base = arr.data();
    const std::ptrdiff_t st = arr.stride();
    auto val = [&](int32_t k) -> T { return base[static_cast<std::ptrdiff_t>(k - 1) * st]; };

    int istack[Nstack + 1] = {};
    int dstack[Nstack + 1] = {};  // partition depth of the pushed ranges
    int jstack = 0, l = 1, ir = n, depth = 0;
    // bit_width(n) is floor(log2(n)) + 1, so 1000 keys give 2 * 10 + 16 = 36 levels.
    const int max_depth = 2 * std::bit_width(static_cast<unsigned>(n)) + 16;
    // std::sort needs a strict weak ordering, which a plain < does not provide once NaN keys are
    // present; treating NaN as larger than every number restores it.
    auto key_less = [&](int32_t a, int32_t b) {
        const T va = val(a), vb = val(b);
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(va)) return false;
            if (std::isnan(vb)) return true;
        }
        return va < vb;
    };
    for (;;) {
        if (ir - l >= 7 && depth > max_depth) {
            std::sort(ix + l, ix + ir + 1, key_less);
            // An empty stack means that no range is pending. Otherwise the upper bound lies on top
            // with the lower bound below it, the order in which the pushes store them.
            if (jstack == 0) return indx;
            ir = istack[jstack];
            l = istack[jstack - 1];
            depth = dstack[jstack];
            jstack -= 2;
        } else if (ir - l < 7) {
            for (int j = l + 1; j <= ir; ++j) {
                const int32_t key = ix[j];
                const T v = val(key);
                int i = j - 1;
                // The scan has no test against l. The key just before a later range is a former
                // pivot or equal to one, and no larger than the keys in the range, so the scan
                // stops there; i >= 1 protects the leftmost range.
                for (; i >= 1; --i) {
                    if (!(val(ix[i]) > v)) break;
                    ix[i + 1] = ix[i];
                }
                ix[i + 1] = key;
            }
            if (jstack == 0) return indx;
            ir = istack[jstack];
            l = istack[jstack - 1];
            depth = dstack[jstack];
            jstack -= 2;
        } else {
            // The three exchanges leave the median at l, the smallest at l + 1 and the largest at
            // ir. Keys 5, 9 and 2 at the first, middle and last position end as pivot 5 with 2 and
            // 9 as the bounds.
            const int k = (l + ir) / 2;
            std::swap(ix[k], ix[l + 1]);
            if (val(ix[l + 1]) > val(ix[ir])) std::swap(ix[l + 1], ix[ir]);
            if (val(ix[l]) > val(ix[ir])) std::swap(ix[l], ix[ir]);
            if (val(ix[l]) < val(ix[l + 1])) std::swap(ix[l], ix[l + 1]);
            int i = l + 1, j = ir;
            const int32_t p = ix[l];
            const T v = val(p);
            for (;;) {
                // Both scans also stop on keys equal to the pivot. This costs some exchanges but
                // keeps the split balanced when many keys are equal.
                do ++i; while (val(ix[i]) < v);
                do --j; while (val(ix[j]) > v);
                if (j < i) break;
                std::swap(ix[i], ix[j]);
            }
            // The pivot goes to slot j, its final place, and belongs to neither remaining part, so
            // every partition shrinks the work.
            ix[l] = ix[j];
            ix[j] = p;
            jstack += 2;
            if (jstack > Nstack) {
                // Positions have only been exchanged so far, so the returned list is still a
                // permutation of 1..n, though not fully sorted.
                Set_Error_Msg(1, msg);
                return indx;
            }
            ++depth;
            dstack[jstack] = depth;
            if (ir - i + 1 >= j - l) {
                istack[jstack] = ir;
                istack[jstack - 1] = i;
                ir = j - 1;
            } else {
                istack[jstack] = j - 1;
                istack[jstack - 1] = l;
                l = i;
            }
        }
    }
}

}  // namespace

std::vector<int32_t> SORT_I(Vec_View<const int32_t> arr, int32_t n) {
    // The keys stay in place and the result lists 1-based positions in ascending key order: 30,
    // 10, 20 gives 2, 3, 1. Subtract 1 before using an entry as a zero-based index.
    return index_sort(arr, n, "MATHS@SORT_I: NSTACK too small in SORT_I procedure");
}

std::vector<int32_t> SORT_R(Vec_View<const float> arr, int32_t n) {
    return index_sort(arr, n, "MATHS@SORT_R: NSTACK too small in SORT_R procedure");
}

void Bubble_Sort_I(Vec_View<int32_t> a) { Bubble_Sort_I(a, a.size()); }

void Bubble_Sort_I(Vec_View<int32_t> a, int32_t n_in) {
    const int n = std::min<int32_t>(n_in, a.size());
    if (n < 2) return;
    for (int p = 0; p < n - 1; ++p) {
        bool swapped = false;
        // After each pass the largest remaining value has reached the end, so the next pass can
        // stop one element earlier. A pass without an exchange proves the order and ends the sort.
        for (int i = 1; i <= n - 1 - p; ++i) {
            if (a(i) > a(i + 1)) {
                std::swap(a(i), a(i + 1));
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

// ---------------------------------------------------------------------------

int32_t Locate(Vec_View<const float> xx, float x) { return Locate(xx, x, xx.size()); }

int32_t Locate(Vec_View<const float> xx, float x, int32_t n_in) {
    const int n = std::min<int32_t>(n_in, xx.size());
    if (n < 1) return 0;
    if (x <= xx(1)) return 1;
    if (x >= xx(n)) return n;
    const bool ascnd = xx(1) < xx(n);
    // The limits 0 and n + 1 lie outside the table but are never read, since jm falls strictly
    // between them.
    int jl = 0, ju = n + 1;
    while (ju - jl > 1) {
        const int jm = (jl + ju) / 2;
        // In an ascending table the result satisfies xx(jl) < x <= xx(jl + 1), so an inner node
        // belongs to the interval below it. With 1, 2, 4, 8 the value 5 gives 3 and the value 4
        // gives 2.
        if (ascnd == (xx(jm) < x))
            jl = jm;
        else
            ju = jm;
    }
    return jl;
}

int32_t Locate_I(Vec_View<const int32_t> xx, int32_t x) { return Locate_I(xx, x, xx.size()); }

int32_t Locate_I(Vec_View<const int32_t> xx, int32_t x, int32_t n_in) {
    const int n = std::min<int32_t>(n_in, xx.size());
    if (n < 1) return 0;
    // Values outside the table return 0 here, whereas Locate answers with the first or last index.
    if (x < xx(1) || x > xx(n)) return 0;
    const bool desc = xx(n) <= xx(1);
    int jl = 0, ju = n + 1;
    while (ju - jl > 1) {
        const int jm = (jl + ju) / 2;
        if (desc == (x <= xx(jm)))
            jl = jm;
        else
            ju = jm;
    }
    return jl;
}

// ---------------------------------------------------------------------------
// Cubic splines

namespace {

// The tridiagonal sweep with the start values y2(1), u(1) and the end values
// qn, un. n >= 2.
std::vector<float> spline_y2(Vec_View<const float> x, Vec_View<const float> y, int n, float y21, float u1, float qn,
                             float un) {
    std::vector<float> y2v(static_cast<std::size_t>(n));
    maths_detail::Work_Buf<float, 16> u(static_cast<std::size_t>(n));
    float* y2 = y2v.data() - 1;
    y2[1] = y21;
    u(1) = u1;
    // During this sweep y2 holds elimination factors, not derivatives; the backward loop
    // overwrites them. The x values have to be distinct, as their differences are divisors.
    for (int i = 2; i <= n - 1; ++i) {
        const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u(i) = (6.0f * ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) /
                    (x(i + 1) - x(i - 1)) -
                sig * u(i - 1)) /
               p;
    }
    y2[n] = (un - qn * u(n - 1)) / (qn * y2[n - 1] + 1.0f);
    // Each y2[k] needs the finished y2[k + 1], so the loop must run downwards.
    for (int k = n - 1; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u(k);
    return y2v;
}

int spline_n(Vec_View<const float> x, Vec_View<const float> y, int32_t n) {
    return std::max(0, std::min({n, x.size(), y.size()}));
}

}  // namespace

std::vector<float> Spline_Second_Derivatives(Vec_View<const float> x, Vec_View<const float> y, int32_t n_in) {
    const int n = spline_n(x, y, n_in);
    if (n < 2) return std::vector<float>(static_cast<std::size_t>(n), 0.0f);
    // These start and end values make each outer second derivative minus half of its neighbour.
    // For x = 0, 1, 2 and y = 0, 1, 0 the result is 2, -4, 2.
    return spline_y2(x, y, n, -0.5f, 0.0f, 0.5f, 0.0f);
}

std::vector<float> Spline_Second_Derivatives_Slopes(Vec_View<const float> x, Vec_View<const float> y, int32_t n_in,
                                                    float yp1, float ypn) {
    const int n = spline_n(x, y, n_in);
    if (n < 2) return std::vector<float>(static_cast<std::size_t>(n), 0.0f);
    const float big = std::numeric_limits<float>::max();
    float y21 = 0.0f, u1 = 0.0f, qn = 0.0f, un = 0.0f;
    // Only positive infinity exceeds the largest float, so passing it selects a zero second
    // derivative at that end; any other value is taken as the slope there.
    if (!(yp1 > big)) {
        y21 = -0.5f;
        u1 = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
    }
    if (!(ypn > big)) {
        qn = 0.5f;
        un = (3.0f / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / (x(n) - x(n - 1)));
    }
    return spline_y2(x, y, n, y21, u1, qn, un);
}

namespace {

float spline_at(float x, Vec_View<const float> xa, Vec_View<const float> ya, Vec_View<const float> y2a, int n) {
    int klo = 1, khi = n;
    if (n >= 3) {
        // The bisection never leaves the table, so an x outside it is evaluated with the cubic of
        // the first or last interval. It expects ascending xa.
        while (khi - klo > 1) {
            const int k = (khi + klo) / 2;
            if (xa(k) > x)
                khi = k;
            else
                klo = k;
        }
    }
    const float h = xa(khi) - xa(klo);
    const float a = (xa(khi) - x) / h;
    const float b = (x - xa(klo)) / h;
    // The weights a and b add up to 1, and the cubic terms vanish at both nodes, so the curve
    // passes through the points. With y2 = 2, -4, 2 from x = 0, 1, 2 and y = 0, 1, 0, x = 0.5
    // gives 0.5 + 0.75 / 6 = 0.625.
    return a * ya(klo) + b * ya(khi) + ((a * a * a - a) * y2a(klo) + (b * b * b - b) * y2a(khi)) * (h * h) / 6.0f;
}

}  // namespace

float Spline_Interpolate(float x, Vec_View<const float> xa, Vec_View<const float> ya, Vec_View<const float> y2a,
                         int32_t n_in) {
    const int n = std::max(0, std::min({n_in, xa.size(), ya.size(), y2a.size()}));
    if (n < 1) return 0.0f;
    if (n == 1) return ya(1);
    return spline_at(x, xa, ya, y2a, n);
}

std::vector<float> Spline_First_Derivatives(Vec_View<const float> x, Vec_View<const float> y, int32_t n_in) {
    const int n = spline_n(x, y, n_in);
    std::vector<float> d(static_cast<std::size_t>(n), 0.0f);
    if (n < 2) return d;
    const std::vector<float> y2 = spline_y2(x, y, n, -0.5f, 0.0f, 0.5f, 0.0f);
    for (int i = 1; i <= n; ++i) {
        // The slope is a central difference over half an interval on each side. The last point has
        // no interval after it and borrows the one before; at both ends one sample lies outside
        // the table and is extrapolated.
        const float h = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
        const float lo = spline_at(x(i) - h / 2.0f, x, y, y2, n);
        const float hi = spline_at(x(i) + h / 2.0f, x, y, y2, n);
        d[static_cast<std::size_t>(i - 1)] = (hi - lo) / h;
    }
    return d;
}

float Linear_Interpolate(float x, Vec_View<const float> xx, Vec_View<const float> yy) {
    const int n = std::min(xx.size(), yy.size());
    if (n < 1) return 0.0f;
    if (n == 1) return yy(1);
    // the first interval extended below the table, the last one above it
    const int i = std::min(Locate(xx, x, n), n - 1);
    // A node assigned to the interval below it still gets its own value, because the fraction is
    // then 1.
    return yy(i) + (x - xx(i)) * (yy(i + 1) - yy(i)) / (xx(i + 1) - xx(i));
}

std::vector<float> Binomial_Smooth(Vec_View<const float> y, int32_t n_in, int32_t passes) {
    const int n = std::max(0, std::min(n_in, y.size()));
    std::vector<float> s = y.slice(1, n).to_vector();
    // The edge formulas reach y(6) and y(n - 5), so fewer than 6 points come back unsmoothed.
    if (n < 6 || passes < 1) return s;
    // Near the ends the weights that would fall outside are dropped and the divisor is the sum of
    // the rest: 10 + 5 + 1 = 16, then 26, then 31. A constant series therefore keeps its level.
    s[0] = (10.0f * y(2) + 5.0f * y(3) + y(4)) / 16.0f;
    s[1] = (10.0f * (y(1) + y(3)) + 5.0f * y(4) + y(5)) / 26.0f;
    s[2] = (10.0f * (y(2) + y(4)) + 5.0f * (y(1) + y(5)) + y(6)) / 31.0f;
    // The weights are 1, 5, 10, 0, 10, 5, 1 with sum 32, so the point itself does not contribute.
    // All reads come from y, not s, so values already smoothed do not feed into later ones.
    for (int j = 4; j <= n - 3; ++j)
        s[j - 1] = (y(j - 3) + y(j + 3) + 5.0f * (y(j - 2) + y(j + 2)) + 10.0f * (y(j - 1) + y(j + 1))) / 32.0f;
    s[n - 3] = (10.0f * (y(n - 1) + y(n - 3)) + 5.0f * (y(n) + y(n - 4)) + y(n - 5)) / 31.0f;
    s[n - 2] = (10.0f * (y(n) + y(n - 2)) + 5.0f * y(n - 3) + y(n - 4)) / 26.0f;
    s[n - 1] = (10.0f * y(n - 1) + 5.0f * y(n - 2) + y(n - 3)) / 16.0f;
    return s;
}

}  // namespace vtlo
