// Readable listing of the group of a propagation vector.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_propagation_vectors.h"
#include "symmetry/vtlo_propagation_work.h"

namespace vtlo {

using kvec_work::Operator_Symbol;
using kvec_work::Times_Rotation;

namespace {

using K3 = std::array<float, 3>;

// Three fields of eight characters, 24 in all; the column arithmetic of the star listing relies on
// this width.
std::string vec(const K3& v) { return Fmt("(3f8.4)", v); }
std::string i3(int32_t n) { return Fmt("(i3)", n); }

// Takes a 1-based position; one outside 1..192 reads as 0, for which Operator_Symbol returns an
// empty text.
int32_t op_at(const GROUP_K_TYPE& gk, int32_t pos) {
    return pos >= 1 && pos <= 192 ? gk.op_num[static_cast<std::size_t>(pos - 1)] : 0;
}

// Serves G_k and G(k,-k) alike, because both occupy op_num without gaps from position 1; only the
// count differs.
void operator_lines(std::ostream& out, const GROUP_K_TYPE& gk, int32_t count) {
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t p = op_at(gk, i);
        out << "    " << i3(i) << " SYMM(" << i3(p) << ") = " << Operator_Symbol(gk.parent, p) << '\n';
    }
}

}  // namespace

void Print_Group_K_Info(const GROUP_K_TYPE& gk, std::ostream& out) {
    const SPG_TYPE& g = gk.parent;
    // Order of the extended little group. The operators leading to the arm of -k form a coset as
    // large as G_k, so 4 operators become 8 when -k is a separate arm of the star.
    const int32_t m = gk.k_equiv_neg ? gk.n_little : (gk.neg_k_in_star ? 2 * gk.n_little : gk.n_little);
    // Widest operator symbol of the parent, used to pad the symbols so that the image vectors line
    // up.
    std::size_t w = 0;
    for (int32_t p = 1; p <= g.multip; ++p) w = std::max(w, Operator_Symbol(g, p).size());
    const K3& k = gk.arms[0];
    const int32_t n_arms = std::clamp<int32_t>(gk.n_arms, 0, 48);

    out << '\n'
        << "      PROPAGATION VECTOR GROUP INFORMATION\n"
        << "      " << std::string(36, '=') << '\n'
        << '\n';
    out << " => The input propagation vector is: K=(" << vec(k) << " )\n";
    if (gk.k_equiv_neg)
        out << " =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n";
    else if (gk.neg_k_in_star)
        out << " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n";
    else
        out << " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n";
    out << " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n";
    out << "    The list of equivalent k-vectors are also given on the right of operators.     \n";
    if (gk.extended) {
        out << " => Numerals of the extended little group operators:  {";
        if (m <= 1) {
            out << i3(op_at(gk, 1)) << "}\n";
        } else {
            for (int32_t i = 1; i <= m; ++i) out << (i > 1 ? "," : "") << i3(op_at(gk, i));
            out << " }\n";
        }
    }
    out << " => The star of K is formed by the following " << i3(gk.n_arms) << " vectors:\n";
    out << '\n';

    const K3 minus_k{-k[0], -k[1], -k[2]};
    for (int32_t j = 1; j <= n_arms; ++j) {
        const K3& arm = gk.arms[static_cast<std::size_t>(j - 1)];
        // Marks the arm equivalent to -k: arm 1 when k is equivalent to -k, and no arm when -k is
        // outside the star.
        const bool eqv = Is_Kvec_Equiv_Pair_In_Group(minus_k, arm, g);
        const std::string label = Padded_Text("k_" + std::to_string(j), 4);
        // Representatives are stored backwards from the end of op_num: arm 1 reads position 192,
        // arm 2 position 191.
        const int32_t rep = op_at(gk, 193 - j);
        out << '\n'
            << (eqv ? "  Eqv. -K: " : std::string(11, ' ')) << label << " = (" << vec(arm) << " )    Op: (" << i3(rep)
            << ") " << Operator_Symbol(g, rep) << '\n';
        // Row 1 is left out because the representative is already on the arm's own line. For arm 1
        // that row is 0, so starting there would end the loop at once.
        for (int32_t r = 2; r <= 48; ++r) {
            const int32_t p = gk.arm_ops[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(j - 1)];
            if (p == 0) break;
            // The image is recomputed from k and not reduced, so it can differ from the arm's
            // vector by a reciprocal-lattice vector, such as (-0.5,0,0) beside (0.5,0,0).
            const K3 h = p <= static_cast<int32_t>(g.op.size()) ? Times_Rotation(k, g.op[static_cast<std::size_t>(p - 1)])
                                                                : K3{};
            // The 49 blanks put "Op:" under that of the arm's line: 11 for the mark, 4 for the
            // label, 4 for " = (", 24 for the vector, 2 for " )" and 4 blanks.
            out << std::string(49, ' ') << "Op: (" << i3(p) << ") " << Fixed_Text(Operator_Symbol(g, p), w)
                << "  -> ( " << vec(h) << " )\n";
        }
    }

    out << '\n' << " => G_k has the following symmetry operators: \n" << '\n';
    operator_lines(out, gk, std::clamp<int32_t>(gk.n_little, 0, 192));
    if (gk.extended) {
        out << '\n' << " => The extended little group G(k,-k) has the following symmetry operators: \n" << '\n';
        // Starts again at position 1, so the operators of G_k are repeated ahead of those that
        // send k to -k.
        operator_lines(out, gk, std::clamp<int32_t>(m, 0, 192));
    }
    // Depends only on the centre and on k against -k, so the note is printed even when -k is
    // another arm of the star.
    if (!gk.k_equiv_neg && g.centred == 1) {
        out << '\n'
            << " => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
            << "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
            << "    vector k=-K should be included in applications where final vector components have \n"
            << "    to be real values.   \n"
            << '\n';
    }
}

}  // namespace vtlo
