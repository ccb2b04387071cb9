// The cell record of atoms: allocation, release and the conversions to and
// from an atom list.
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <algorithm>

#include "legacy/atoms/vtlo_atom_typedef.h"

namespace vtlo_legacy {

namespace {

// Runs the allocation; an array whose allocation fails stays absent.
template <class A, class F>
void Try_Allocate(A& array, F&& allocate) {
    // An array that is already allocated keeps its present size; only absent ones are allocated.
    if (array.Allocated()) return;
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        // Both handlers leave the array unallocated, so the remaining arrays can still be tried
        // and later code can recognise the gap with Allocated(). Other exceptions pass through.
        array.Deallocate();
    } catch (const std::length_error&) {
        array.Deallocate();
    }
}

template <class T>
void Clear(Legacy_Alloc_Array<T>& a) {
    // Absent arrays are skipped, so the clearing can follow an allocation that failed.
    if (a.Allocated())
        for (T& v : a.Items()) v = T{};
}
template <class T>
void Clear(Legacy_Alloc_Matrix<T>& a) {
    if (!a.Allocated()) return;
    for (int32_t j = 1; j <= a.Cols(); ++j)
        for (int32_t i = 1; i <= a.Rows(); ++i) a(i, j) = T{};
}
void Clear(Legacy_Alloc_Texts& a) {
    if (!a.Allocated()) return;
    for (int32_t i = 1; i <= a.Size(); ++i) a(i).Clear();
}

}  // namespace

// Sizes the record for n = count_a * count_b atoms and m = max(n, round(0.74048 * (d_max /
// 1.1)^3)) neighbours each. With counts 4 and 2 and d_max 11, n is 8, the estimate 740.48 rounds
// to 740, and m is 740; ddist and ddlab then hold 5920 elements and trans 17760.
void Legacy_Allocate_Atm_Cell(const int32_t& count_a, const int32_t& count_b, const float& d_max,
                              ATM_CELL_TYPE& cell_list) {
    constexpr int64_t Limit = std::numeric_limits<int32_t>::max();
    // One factor is widened first, so the product is formed in 64 bits and cannot overflow before
    // it is tested.
    const int64_t n64 = static_cast<int64_t>(count_a) * count_b;
    const double r = static_cast<double>(d_max) / 1.1;
    const double guess = 0.74048 * r * r * r;
    int64_t m64 = n64;
    // Past 32 bits (or not a number) the size is refused.
    bool fits = n64 >= std::numeric_limits<int32_t>::min() && n64 <= Limit;
    if (fits) {
        // This test has to precede the cast below, since converting a NaN, an infinity or an
        // out-of-range double to an integer is undefined.
        if (!std::isfinite(guess) || std::fabs(guess) > static_cast<double>(Limit)) {
            fits = false;
        } else {
            m64 = std::max(n64, static_cast<int64_t>(std::round(guess)));
        }
    }
    const int64_t nn = std::max<int64_t>(n64, 0), mm = std::max<int64_t>(m64, 0);
    // The order of the tests matters: 3 * nn * mm could overflow even 64 bits, and it is evaluated
    // only once nn * mm is known to fit in 32. A refusal sets nat to 0 and leaves the arrays as
    // they were.
    if (!fits || m64 > Limit || nn * mm > Limit || 3 * nn * mm > Limit) {
        cell_list.nat = 0;
        return;
    }
    const int32_t n = static_cast<int32_t>(n64), m = static_cast<int32_t>(m64);
    Try_Allocate(cell_list.lab, [&] { cell_list.lab.Allocate(n); });
    Try_Allocate(cell_list.xyz, [&] { cell_list.xyz.Allocate(3, n); });
    Try_Allocate(cell_list.charge, [&] { cell_list.charge.Allocate(n); });
    Try_Allocate(cell_list.moment, [&] { cell_list.moment.Allocate(n); });
    Try_Allocate(cell_list.var_free, [&] { cell_list.var_free.Allocate(10, n); });
    Try_Allocate(cell_list.neighb, [&] { cell_list.neighb.Allocate(n); });
    Try_Allocate(cell_list.neighb_atom, [&] { cell_list.neighb_atom.Allocate(m, n); });
    Try_Allocate(cell_list.distance, [&] { cell_list.distance.Allocate(m, n); });
    // trans is flat, so trans_m records the m it was laid out with. The two are set together, and
    // a trans that already existed keeps its old trans_m.
    if (!cell_list.trans.Allocated()) {
        Try_Allocate(cell_list.trans, [&] { cell_list.trans.Allocate(static_cast<int32_t>(3 * nn * mm)); });
        cell_list.trans_m = cell_list.trans.Allocated() ? std::max(m, 0) : 0;
    }
    Try_Allocate(cell_list.ddist, [&] { cell_list.ddist.Allocate(static_cast<int32_t>(nn * mm)); });
    Try_Allocate(cell_list.ddlab, [&] { cell_list.ddlab.Allocate(static_cast<int32_t>(nn * mm)); });
    // nat is set even if some array could not be allocated, so readers must test the arrays
    // themselves, as both conversions below do.
    cell_list.nat = n;
    // Arrays that were already allocated are cleared as well, so no values from earlier use
    // remain.
    Clear(cell_list.lab);
    Clear(cell_list.xyz);
    Clear(cell_list.charge);
    Clear(cell_list.moment);
    Clear(cell_list.var_free);
    Clear(cell_list.neighb);
    Clear(cell_list.neighb_atom);
    Clear(cell_list.distance);
    Clear(cell_list.trans);
    Clear(cell_list.ddist);
    Clear(cell_list.ddlab);
}

void Legacy_Free_Atm_Cell(ATM_CELL_TYPE& c) {
    if (c.lab.Allocated()) c.lab.Deallocate();
    if (c.xyz.Allocated()) c.xyz.Deallocate();
    if (c.charge.Allocated()) c.charge.Deallocate();
    if (c.moment.Allocated()) c.moment.Deallocate();
    if (c.var_free.Allocated()) c.var_free.Deallocate();
    if (c.neighb.Allocated()) c.neighb.Deallocate();
    if (c.neighb_atom.Allocated()) c.neighb_atom.Deallocate();
    if (c.distance.Allocated()) c.distance.Deallocate();
    if (c.trans.Allocated()) c.trans.Deallocate();
    // The layout size goes back to 0 with trans, so it never describes an array that is gone.
    c.trans_m = 0;
    if (c.ddist.Allocated()) c.ddist.Deallocate();
    if (c.ddlab.Allocated()) c.ddlab.Deallocate();
}

void Legacy_Atom_List_To_Atm_Cell(const ATOM_LIST_TYPE& atom_list, ATM_CELL_TYPE& c) {
    c.nat = atom_list.num_atoms;
    // Only the atoms that both arrays hold are copied.
    int32_t n = atom_list.atoms.Allocated() ? std::min(atom_list.num_atoms, atom_list.atoms.Size()) : 0;
    // The smallest extent bounds the loop: with 10 atoms in the list, lab sized 8 and xyz with 6
    // columns, 6 atoms are copied while nat is still 10.
    n = std::min({n, c.lab.Allocated() ? c.lab.Size() : 0, c.xyz.Allocated() ? c.xyz.Cols() : 0,
                  c.var_free.Allocated() ? c.var_free.Cols() : 0});
    for (int32_t k = 1; k <= n; ++k) {
        const ATOM_TYPE& a = atom_list.atoms(k);
        c.lab(k) = a.label.View();
        for (int32_t i = 1; i <= 3; ++i) c.xyz(i, k) = a.x[static_cast<std::size_t>(i - 1)];
        for (int32_t i = 1; i <= 10; ++i) c.var_free(i, k) = a.var_free[static_cast<std::size_t>(i - 1)];
    }
}

void Legacy_Atm_Cell_To_Atom_List(const ATM_CELL_TYPE& c, ATOM_LIST_TYPE& atom_list) {
    atom_list.num_atoms = c.nat;
    int32_t n = atom_list.atoms.Allocated() ? std::min(c.nat, atom_list.atoms.Size()) : 0;
    // Charge and moment join the limit here because the loop reads both for each atom.
    n = std::min({n, c.lab.Allocated() ? c.lab.Size() : 0, c.xyz.Allocated() ? c.xyz.Cols() : 0,
                  c.var_free.Allocated() ? c.var_free.Cols() : 0, c.charge.Allocated() ? c.charge.Size() : 0,
                  c.moment.Allocated() ? c.moment.Size() : 0});
    for (int32_t k = 1; k <= n; ++k) {
        ATOM_TYPE& a = atom_list.atoms(k);
        a.label = c.lab(k).View();
        // The symbol is simply the first two characters of the label, so "Fe_1" gives "Fe".
        a.chem_symb = c.lab(k).View().substr(0, 2);
        for (int32_t i = 1; i <= 3; ++i) a.x[static_cast<std::size_t>(i - 1)] = c.xyz(i, k);
        // These fields get fixed values instead of values from the cell record. Fields not
        // assigned in this loop keep what the list's atom already held.
        a.occ = 1;
        a.biso = 0;
        a.mult = 1;
        a.species_code = 0;
        for (int32_t i = 1; i <= 10; ++i) a.var_free[static_cast<std::size_t>(i - 1)] = c.var_free(i, k);
        a.charge = c.charge(k);
        a.moment = c.moment(k);
    }
}

}  // namespace vtlo_legacy
