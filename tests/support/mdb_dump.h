// The whole published magnetic database as tab-separated lines, read through
// its accessors only: what the reader tests compare with the expected values
// of the synthetic fixture (tools/make_magnetic_fixture.py writes the same
// layout) and what the dump tool prints for the Python checks.
//
//   P  table n label text  mat(1,1) mat(1,2) ... mat(3,3)          point operators
//   G  g bns1 bns2 bns_num uni bns_symb og1 og2 og3 og_num og_symb type nops nwyck nlat og_nlat
//   T  g bnsog_mat(1,1) (1,2) ... (3,3) orig1 orig2 orig3 den      type 4 only
//   W  g s npos mult letter                                         shared sites
//   O  g B|O j point trn1 trn2 trn3 den tinv                        operators
//   L  g B|O v num1 num2 num3 den                                   lattice vectors
//   X  g B|O s k trn1 trn2 trn3 den xyz(1,1) (1,2) .. (3,3) mom(1,1) .. (3,3)
//
// Matrices are written row by row; the OG description (O) only for type 4.
#pragma once

#include <ostream>
#include <string>

#include "symmetry/vtlo_magnetic_database.h"

namespace vtlo_test {

inline void Mdb_Dump(std::ostream& out) {
    using namespace vtlo;
    const char T = '\t';
    for (int hex = 0; hex <= 1; ++hex) {
        const int count = hex ? Mdb_Num_Hex : Mdb_Num_Nonhex;
        for (int n = 1; n <= count; ++n) {
            out << 'P' << T << (hex ? "hex" : "nonhex") << T << n << T << (hex ? mdb_hex_label(n) : mdb_nonhex_label(n))
                << T << (hex ? mdb_hex_text(n) : mdb_nonhex_text(n));
            for (int i = 1; i <= 3; ++i)
                for (int c = 1; c <= 3; ++c) out << T << (hex ? mdb_hex_mat(i, c, n) : mdb_nonhex_mat(i, c, n));
            out << '\n';
        }
    }
    for (int g = 1; g <= Mdb_Num_Groups; ++g) {
        const int type = mdb_mag_type(g);
        out << 'G' << T << g << T << mdb_bns_num_parts(1, g) << T << mdb_bns_num_parts(2, g) << T << mdb_bns_num(g)
            << T << mdb_uni_symb(g) << T << mdb_bns_symb(g) << T << mdb_og_num_parts(1, g) << T
            << mdb_og_num_parts(2, g) << T << mdb_og_num_parts(3, g) << T << mdb_og_num(g) << T << mdb_og_symb(g)
            << T << type << T << mdb_nops(g) << T << mdb_nwyck(g) << T << mdb_nlat(g) << T << mdb_og_nlat(g) << '\n';
        if (type == 4) {
            out << 'T' << T << g;
            for (int i = 1; i <= 3; ++i)
                for (int c = 1; c <= 3; ++c) out << T << mdb_bnsog_mat(i, c, g);
            for (int m = 1; m <= 3; ++m) out << T << mdb_bnsog_orig(m, g);
            out << T << mdb_bnsog_den(g) << '\n';
        }
        for (int s = 1; s <= mdb_nwyck(g); ++s)
            out << 'W' << T << g << T << s << T << mdb_wyck_npos(s, g) << T << mdb_wyck_mult(s, g) << T
                << mdb_wyck_letter(s, g) << '\n';
        for (int og = 0; og <= (type == 4 ? 1 : 0); ++og) {
            const char d = og ? 'O' : 'B';
            for (int j = 1; j <= mdb_nops(g); ++j) {
                out << 'O' << T << g << T << d << T << j << T << (og ? mdb_og_op_point(j, g) : mdb_op_point(j, g));
                for (int m = 1; m <= 3; ++m) out << T << (og ? mdb_og_op_trn(m, j, g) : mdb_op_trn(m, j, g));
                out << T << (og ? mdb_og_op_den(j, g) : mdb_op_den(j, g)) << T
                    << (og ? mdb_og_op_tinv(j, g) : mdb_op_tinv(j, g)) << '\n';
            }
            const int nlat = og ? mdb_og_nlat(g) : mdb_nlat(g);
            for (int v = 1; v <= nlat; ++v) {
                out << 'L' << T << g << T << d << T << v;
                for (int m = 1; m <= 3; ++m) out << T << (og ? mdb_og_lat_num(m, v, g) : mdb_lat_num(m, v, g));
                out << T << (og ? mdb_og_lat_den(v, g) : mdb_lat_den(v, g)) << '\n';
            }
            for (int s = 1; s <= mdb_nwyck(g); ++s) {
                for (int k = 1; k <= mdb_wyck_npos(s, g); ++k) {
                    out << 'X' << T << g << T << d << T << s << T << k;
                    for (int m = 1; m <= 3; ++m)
                        out << T << (og ? mdb_og_wyck_trn(m, k, s, g) : mdb_wyck_trn(m, k, s, g));
                    out << T << (og ? mdb_og_wyck_den(k, s, g) : mdb_wyck_den(k, s, g));
                    for (int i = 1; i <= 3; ++i)
                        for (int c = 1; c <= 3; ++c)
                            out << T << (og ? mdb_og_wyck_xyz(i, c, k, s, g) : mdb_wyck_xyz(i, c, k, s, g));
                    for (int i = 1; i <= 3; ++i)
                        for (int c = 1; c <= 3; ++c)
                            out << T << (og ? mdb_og_wyck_mom(i, c, k, s, g) : mdb_wyck_mom(i, c, k, s, g));
                    out << '\n';
                }
            }
        }
    }
}

}  // namespace vtlo_test
