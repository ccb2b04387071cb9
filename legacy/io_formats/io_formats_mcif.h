// Working storage of the magnetic CIF reader (Read_Magnetic_CIF). The scan
// walks the file's lines once, fills the scalar fields of the group from
// single items and collects the rows of the recognised loops here, unparsed;
// the build steps then turn them into the cell and the operators of the
// group (Mcif_Build_Group) and into the atoms with their moments
// (Mcif_Build_Atoms). The storage is rebuilt at every call.
//
// Rows are kept whole, as the file holds them (atom rows left-adjusted), and
// every table grows with its loop: a loop keeps all its rows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace vtlo_legacy::io_formats_detail {

struct MCIF_SCAN_STATE {
    std::vector<std::string> op_rows;    // rows of the operator loop read last
    int32_t op_count_a = 0;              // rows of the "_space_group_symop_magn_operation" family
    int32_t op_count_b = 0;              // rows of the "_space_group_symop.magn_id" family
    bool four_column_ops = false;        // old centring loop without its mxmymz header line
    std::vector<std::string> cent_rows;  // rows of the centring loop
    int32_t cent_count = 0;
    std::vector<std::string> kvec_rows;  // rows of the propagation-vector loop
    int32_t kvec_count = 0;
    bool kxkykz_form = false;            // vectors given as "[kx,ky,kz]"
    std::vector<std::string> irrep_rows;
    int32_t irrep_count = 0;
    // Columns (1-based, 0 absent): id (always 1), dimension, small
    // dimension, direction type, action, modes number, presence.
    std::array<int32_t, 7> irrep_columns{1, 0, 0, 0, 0, 0, 0};
    std::vector<std::string> atype_rows;
    int32_t atype_count = 0;
    std::vector<std::string> constraint_rows;
    int32_t constraint_count = 0;
    std::vector<std::string> atom_rows;  // left-adjusted
    int32_t atom_count = 0;
    // Columns (1-based, 0 absent): label (always 1), type symbol, x, y, z,
    // U iso, B iso, occupancy, multiplicity, Wyckoff letter.
    std::array<int32_t, 10> atom_columns{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::string> moment_rows;
    int32_t moment_count = 0;
    bool spherical_column = false;  // the moment loop has the spherical modulus
    bool symmform_column = false;   // the moment loop has the symmform column
    std::array<float, 6> cell_values{};  // a, b, c, alpha, beta, gamma; 0 until read
    std::array<float, 6> cell_sus{};
};

// The scan of a file's lines (TABs already made blanks): the scalar fields
// of the group from single items and the rows of the recognised loops into
// scan (rebuilt). False after a failure (io_formats_error set).
bool Mcif_Scan(const std::vector<std::string>& lines, MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& mag_group);

// The cell (when the file gave the magnetic cell length a), the operator
// count check, the operator lists with their centrings, the completion of
// the group, the irreducible representations and the propagation vectors,
// in this order. False after a failure (io_formats_error set): the reader
// returns at once.
bool Mcif_Build_Group(const MCIF_SCAN_STATE& scan, std::string_view file_name, LEGACY_CELL_TYPE& cell,
                      MAGNETIC_SPACE_GROUP_TYPE& mag_group);

// The atoms, their moments, moment constraints, atom types and positions in
// the scattering-factor table, in this order. False after a failure
// (io_formats_error set).
bool Mcif_Build_Atoms(const MCIF_SCAN_STATE& scan, const MAGNETIC_SPACE_GROUP_TYPE& mag_group,
                      ATOM_LIST_TYPE& atom_list);

}  // namespace vtlo_legacy::io_formats_detail
