// Index sorts, string sorts, the counting sort and the exchanges of the older
// maths module.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Key order: ordinary for integers; for reals a NaN is larger than every
// number and equal to every NaN, so no scan can pass the ends of its range.
inline bool Less(int32_t a, int32_t b) { return a < b; }
inline bool Less(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

constexpr int Stack_Size = 50;
constexpr int Always_As_Written = 4096;  // parts up to this size never leave the quicksort

// Keys whose partitions degenerate (the pivots of median-of-three peel a few
// keys a level off a large part, as on reversed keys) cost the quicksort a
// scan of the part per level. A part of distinct keys has one ascending
// order, whichever sort finds it: once a large part has come out of three
// partitions that each left it 15/16 or more of their keys, its keys are
// sorted by std::sort in a copy, and when no two of them are equal that
// order is the part's result. A part with equal keys goes on with the
// quicksort, untouched, and gets the order its steps give.
constexpr int Degenerate_Levels = 3;

template <class T>
bool Sort_Distinct_Part(const T* a, int32_t* ix, int l, int r) {
    struct Entry {
        T key;
        int32_t index;
    };
    std::vector<Entry> part;
    try {
        part.resize(static_cast<std::size_t>(r - l + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int j = l; j <= r; ++j) part[static_cast<std::size_t>(j - l)] = {a[ix[j]], ix[j]};
    std::sort(part.begin(), part.end(), [](const Entry& x, const Entry& y) { return Less(x.key, y.key); });
    for (std::size_t k = 1; k < part.size(); ++k)
        if (!Less(part[k - 1].key, part[k].key)) return false;  // equal keys (or NaNs)
    for (int j = l; j <= r; ++j) ix[j] = part[static_cast<std::size_t>(j - l)].index;
    return true;
}

// On contiguous storage: keys a[0..n-1], the permutation ix[0..n-1]; both
// are addressed from 1 below.
template <class T>
void Index_Sort_Contiguous(const T* a0, int32_t* ix0, int n) {
    const T* const a = a0 - 1;
    int32_t* const ix = ix0 - 1;
    auto arr = [a](int32_t t) { return a[t]; };
    auto indx = [ix](int j) -> int32_t& { return ix[j]; };
    for (int j = 1; j <= n; ++j) indx(j) = j;
    auto key = [&](int j) { return arr(indx(j)); };
    // The depth beyond which a large part has degenerated and is finished by
    // a sort on the same keys: 2 log2(n) + 16 partition levels.
    int max_depth = 16;
    for (int m = n; m > 1; m >>= 1) max_depth += 2;
    int stack[Stack_Size + 1] = {};
    int level[Stack_Size + 1] = {};
    int lopsided[Stack_Size + 1] = {};  // partitions in a part's past that left it 15/16 of their keys
    int s = 0, l = 1, r = n, depth = 0, bad = 0;
    for (;;) {
        const bool small = r - l < 7;
        bool done = false;
        if (!small && r - l + 1 > Always_As_Written && bad >= Degenerate_Levels) {
            done = Sort_Distinct_Part(a, ix, l, r);
            // equal keys: the parts that come out of this one have them too
            // and are not tried again
            if (!done) bad = std::numeric_limits<int>::min();
        }
        if (done) {
            // the part's keys are distinct and in order
        } else if (!small && r - l + 1 > Always_As_Written && depth > max_depth) {
            std::stable_sort(&indx(l), &indx(r) + 1, [&](int32_t x, int32_t y) { return Less(arr(x), arr(y)); });
        } else if (small) {
            for (int j = l + 1; j <= r; ++j) {
                const int32_t t = indx(j);
                const T v = arr(t);
                int i = j - 1;
                for (; i >= 1; --i) {
                    if (!Less(v, key(i))) break;
                    indx(i + 1) = indx(i);
                }
                indx(i + 1) = t;
            }
        } else {
            const int k = (l + r) / 2;
            std::swap(indx(k), indx(l + 1));
            if (Less(key(r), key(l + 1))) std::swap(indx(l + 1), indx(r));
            if (Less(key(r), key(l))) std::swap(indx(l), indx(r));
            if (Less(key(l), key(l + 1))) std::swap(indx(l), indx(l + 1));
            const int32_t t = indx(l);
            const T v = arr(t);
            int i = l + 1, j = r;
            for (;;) {
                do ++i;
                while (Less(key(i), v));
                do --j;
                while (Less(v, key(j)));
                if (j < i) break;
                std::swap(indx(i), indx(j));
            }
            indx(l) = indx(j);
            indx(j) = t;
            s += 2;
            if (s > Stack_Size) {
                Legacy_Math_Error = true;
                Legacy_Math_Error_Message = " NSTACK too small in SORT";
                return;
            }
            ++depth;
            level[s] = depth;
            // the larger part, pushed, and the smaller one, done next
            const int whole = r - l + 1, larger = std::max(r - i + 1, j - l);
            if (16 * static_cast<int64_t>(larger) >= 15 * static_cast<int64_t>(whole)) ++bad;
            lopsided[s] = bad;
            if (r - i + 1 >= j - l) {
                stack[s - 1] = i;
                stack[s] = r;
                r = j - 1;
            } else {
                stack[s - 1] = l;
                stack[s] = j - 1;
                l = i;
            }
            continue;
        }
        if (s == 0) return;
        r = stack[s];
        l = stack[s - 1];
        depth = level[s];
        bad = lopsided[s];
        s -= 2;
    }
}

template <class T>
void Index_Sort(vtlo::Vec_View<const T> arr, int32_t n_in, vtlo::Vec_View<int32_t> indx) {
    Legacy_Clear_Math_Error();
    const int n = std::min({static_cast<int>(n_in), arr.size(), indx.size()});
    if (n < 1) return;
    if (arr.stride() == 1 && indx.stride() == 1) {
        Index_Sort_Contiguous(arr.data(), indx.data(), n);
        return;
    }
    // strided arrays are sorted through contiguous copies
    const std::vector<T> keys = vtlo::Vec_View<const T>(arr.data(), n, arr.stride()).to_vector();
    std::vector<int32_t> perm(static_cast<std::size_t>(n));
    Index_Sort_Contiguous(keys.data(), perm.data(), n);
    for (int j = 1; j <= n; ++j) indx(j) = perm[static_cast<std::size_t>(j - 1)];
}

// The partition of a(lo..hi) around a copy of a(lo); returns the index
// where the second part begins.
int Partition(vtlo::Fixed_String_Array& a, int lo, int hi) {
    const std::string x = a(static_cast<std::size_t>(lo)).Str();
    auto at = [&](int k) -> std::string_view { return a(static_cast<std::size_t>(k)).View(); };
    int i = lo - 1, j = hi + 1;
    for (;;) {
        do --j;
        while (vtlo::Compare_Padded(at(j), x) > 0);
        do ++i;
        while (vtlo::Compare_Padded(at(i), x) < 0);
        if (i < j) {
            std::swap(a(static_cast<std::size_t>(i)), a(static_cast<std::size_t>(j)));
            continue;
        }
        break;
    }
    return i == j ? i + 1 : i;
}

template <class T>
void Swap_Values(T& a, T& b) {
    const T t = a;
    a = b;
    b = t;
}

}  // namespace

void SORT(vtlo::Vec_View<const int32_t> arr, const int32_t& n, vtlo::Vec_View<int32_t> indx) {
    Index_Sort<int32_t>(arr, n, indx);
}
void Legacy_SORT_R(vtlo::Vec_View<const float> arr, const int32_t& n, vtlo::Vec_View<int32_t> indx) {
    Index_Sort<float>(arr, n, indx);
}

void Legacy_Partition_Strings(vtlo::Fixed_String_Array& a, int32_t& m) {
    const int n = static_cast<int>(a.Size());
    if (n < 1) {
        m = 1;
        return;
    }
    m = Partition(a, 1, n);
}

void Legacy_Sort_Strings(vtlo::Fixed_String_Array& a) {
    // Into the smaller part, looping on the larger, so that the depth stays
    // logarithmic. A sorted array makes every partition split off one element
    // (the pivot is the first one): a large range that lies deeper than
    // 2 log2(n) + 16 levels is finished by a library sort. Texts that compare
    // equal are equal, so the result is the same.
    struct Range {
        int lo, hi, depth;
    };
    const int n = static_cast<int>(a.Size());
    int max_depth = 16;
    for (int m = n; m > 1; m >>= 1) max_depth += 2;
    std::vector<Range> pending;
    int lo = 1, hi = n, depth = 0;
    for (;;) {
        if (hi - lo + 1 < 2) {
            if (pending.empty()) return;
            lo = pending.back().lo;
            hi = pending.back().hi;
            depth = pending.back().depth;
            pending.pop_back();
            continue;
        }
        if (hi - lo + 1 > Always_As_Written && depth > max_depth) {
            std::vector<std::string> part;
            part.reserve(static_cast<std::size_t>(hi - lo + 1));
            for (int k = lo; k <= hi; ++k) part.push_back(a(static_cast<std::size_t>(k)).Str());
            std::sort(part.begin(), part.end(),
                      [](const std::string& x, const std::string& y) { return vtlo::Compare_Padded(x, y) < 0; });
            for (int k = lo; k <= hi; ++k) a(static_cast<std::size_t>(k)) = part[static_cast<std::size_t>(k - lo)];
            hi = lo - 1;  // done: take the next pending range
            continue;
        }
        const int m = Partition(a, lo, hi);
        ++depth;
        if (m - lo <= hi - m + 1) {
            pending.push_back({m, hi, depth});
            hi = m - 1;
        } else {
            pending.push_back({lo, m - 1, depth});
            lo = m;
        }
    }
}

void Legacy_Counting_Sort(vtlo::Vec_View<const int32_t> key, const int32_t& n_in, vtlo::Vec_View<const int32_t> p,
                          vtlo::Vec_View<int32_t> q) {
    const int n = std::min({static_cast<int>(n_in), p.size(), q.size()});
    if (n < 1 || key.size() < 1) return;
    for (int i = 1; i <= n; ++i)
        if (p(i) < 1 || p(i) > key.size()) return;  // a position outside key: nothing is done
    int64_t kmin = key(1), kmax = key(1);
    for (int i = 1; i <= key.size(); ++i) {
        kmin = std::min<int64_t>(kmin, key(i));
        kmax = std::max<int64_t>(kmax, key(i));
    }
    const int64_t spread = kmax - kmin + 1;
    if (spread > 4 * static_cast<int64_t>(n) + 1024) {
        // Keys far apart: the same stable order without a counter per value.
        std::vector<int32_t> order(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = p(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
        for (int i = 1; i <= n; ++i) q(i) = order[static_cast<std::size_t>(i - 1)];
        return;
    }
    std::vector<int32_t> c(static_cast<std::size_t>(spread), 0);
    for (int i = 1; i <= n; ++i) ++c[static_cast<std::size_t>(key(p(i)) - kmin)];
    int32_t sum = 0;
    for (auto& x : c) {
        const int32_t t = x;
        x = sum;
        sum += t;
    }
    for (int i = 1; i <= n; ++i) {
        int32_t& k = c[static_cast<std::size_t>(key(p(i)) - kmin)];
        ++k;
        q(k) = p(i);
    }
}

void Legacy_Swap(std::complex<float>& a, std::complex<float>& b) { Swap_Values(a, b); }
void Legacy_Swap(int32_t& a, int32_t& b) { Swap_Values(a, b); }
void Legacy_Swap(float& a, float& b) { Swap_Values(a, b); }
void Legacy_Swap(double& a, double& b) { Swap_Values(a, b); }

namespace {
template <class T>
void Swap_Vec(vtlo::Vec_View<T> a, vtlo::Vec_View<T> b, const vtlo::Vec_View<const bool>* mask) {
    int n = std::min(a.size(), b.size());
    if (mask) n = std::min(n, mask->size());
    for (int i = 1; i <= n; ++i)
        if (!mask || (*mask)(i)) Swap_Values(a(i), b(i));
}
template <class T>
void Swap_Mat(vtlo::Mat_View<T> a, vtlo::Mat_View<T> b, const vtlo::Mat_View<const bool>* mask) {
    int r = std::min(a.rows(), b.rows()), c = std::min(a.cols(), b.cols());
    if (mask) r = std::min(r, mask->rows()), c = std::min(c, mask->cols());
    for (int j = 1; j <= c; ++j)
        for (int i = 1; i <= r; ++i)
            if (!mask || (*mask)(i, j)) Swap_Values(a(i, j), b(i, j));
}
}  // namespace

void Legacy_Swap(vtlo::Vec_View<std::complex<float>> a, vtlo::Vec_View<std::complex<float>> b) { Swap_Vec(a, b, nullptr); }
void Legacy_Swap(vtlo::Vec_View<int32_t> a, vtlo::Vec_View<int32_t> b) { Swap_Vec(a, b, nullptr); }
void Legacy_Swap(vtlo::Vec_View<float> a, vtlo::Vec_View<float> b) { Swap_Vec(a, b, nullptr); }
void Legacy_Swap(vtlo::Vec_View<double> a, vtlo::Vec_View<double> b) { Swap_Vec(a, b, nullptr); }
void Legacy_Swap(vtlo::Mat_View<std::complex<float>> a, vtlo::Mat_View<std::complex<float>> b) { Swap_Mat(a, b, nullptr); }
void Legacy_Swap(vtlo::Mat_View<int32_t> a, vtlo::Mat_View<int32_t> b) { Swap_Mat(a, b, nullptr); }
void Legacy_Swap(vtlo::Mat_View<float> a, vtlo::Mat_View<float> b) { Swap_Mat(a, b, nullptr); }
void Legacy_Swap(vtlo::Mat_View<double> a, vtlo::Mat_View<double> b) { Swap_Mat(a, b, nullptr); }

void Legacy_Swap(int32_t& a, int32_t& b, const bool& mask) {
    if (mask) Swap_Values(a, b);
}
void Legacy_Swap(float& a, float& b, const bool& mask) {
    if (mask) Swap_Values(a, b);
}
void Legacy_Swap(vtlo::Vec_View<int32_t> a, vtlo::Vec_View<int32_t> b, vtlo::Vec_View<const bool> mask) {
    Swap_Vec(a, b, &mask);
}
void Legacy_Swap(vtlo::Vec_View<float> a, vtlo::Vec_View<float> b, vtlo::Vec_View<const bool> mask) {
    Swap_Vec(a, b, &mask);
}
void Legacy_Swap(vtlo::Mat_View<int32_t> a, vtlo::Mat_View<int32_t> b, vtlo::Mat_View<const bool> mask) {
    Swap_Mat(a, b, &mask);
}
void Legacy_Swap(vtlo::Mat_View<float> a, vtlo::Mat_View<float> b, vtlo::Mat_View<const bool> mask) {
    Swap_Mat(a, b, &mask);
}

}  // namespace vtlo_legacy
