// Multiplicity of a position under the operators of a space group.
#include <algorithm>
#include <vector>

#include "foundation/vtlo_maths.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

int32_t Position_Multiplicity(Vec_View<const float> pos, const SPG_TYPE& spg) {
    const int d = spg.d;
    const int n_ops = std::min<int>(spg.multip, static_cast<int>(spg.op.size()));
    if (n_ops < 2 || d < 2) return 1;
    const int n = d - 1;

    // The augmented point: pos (missing components 0) followed by 1.
    std::vector<float> point(d, 0.0f);
    for (int i = 1; i <= n && i <= pos.size(); ++i) point[i - 1] = pos(i);
    point[n] = 1.0f;

    // Distinct positions found so far, the first one unreduced.
    std::vector<std::vector<float>> found;
    found.reserve(n_ops);
    found.emplace_back(point.begin(), point.begin() + n);

    std::vector<float> image(n), diff(n);
    for (int k = 2; k <= n_ops; ++k) {
        const Rational_Matrix& m = spg.op[k - 1].mat;
        if (m.rows() < d || m.cols() < d) continue;  // malformed operator: nothing to count
        for (int i = 1; i <= n; ++i) {
            float x = 0.0f;
            for (int j = 1; j <= d; ++j) x += Rational_Real(m(i, j)) * point[j - 1];
            image[i - 1] = x;
        }
        image = Reduce_Mod_Lattice(Vec_View<const float>(image));

        bool same = false;
        for (const auto& p : found) {
            for (int i = 0; i < n; ++i) diff[i] = p[i] - image[i];
            if (spg.num_lat > 0 ? In_Group_Lattice(Vec_View<const float>(diff), &spg)
                                : Is_Integer_Vector(Vec_View<const float>(diff))) {
                same = true;
                break;
            }
        }
        if (!same) found.push_back(image);
    }
    return static_cast<int32_t>(found.size());
}

}  // namespace vtlo
