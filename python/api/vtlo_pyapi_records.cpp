// The record toolkit of the Python API layer: atoms, reflections, operators
// and groups as dicts and back, and the lists of records.
#include "python/api/vtlo_pyapi.h"

#include "foundation/vtlo_strings.h"

namespace vtlo {

// The caller owns the new atom. Callers use the result without a null test, which holds because
// atom_kind_of yields only kinds that have a case here; a new entry in atom_names needs a case
// too.
std::unique_ptr<ATM_TYPE> Make_Atom(Atm_Kind kind) {
    switch (kind) {
        case Atm_Kind::Atm: return std::make_unique<ATM_TYPE>();
        case Atm_Kind::Atm_Std: return std::make_unique<ATM_STD_TYPE>();
        case Atm_Kind::ModAtm_Std: return std::make_unique<MODATM_STD_TYPE>();
        case Atm_Kind::ModAtm_Ref: return std::make_unique<MODATM_REF_TYPE>();
        case Atm_Kind::Atm_Ref: return std::make_unique<ATM_REF_TYPE>();
    }
    return nullptr;
}

// Asks whether the atom is at least of kind k: dynamic_cast also succeeds for types derived from
// the one named, and Atm is true for every atom. The static_casts in read_atom and Wrap_Atm_Type
// rely on this test having been made first.
bool Is_Atm_Kind(const ATM_TYPE& a, Atm_Kind k) {
    switch (k) {
        case Atm_Kind::Atm: return true;
        case Atm_Kind::Atm_Std: return dynamic_cast<const ATM_STD_TYPE*>(&a) != nullptr;
        case Atm_Kind::ModAtm_Std: return dynamic_cast<const MODATM_STD_TYPE*>(&a) != nullptr;
        case Atm_Kind::ModAtm_Ref: return dynamic_cast<const MODATM_REF_TYPE*>(&a) != nullptr;
        case Atm_Kind::Atm_Ref: return dynamic_cast<const ATM_REF_TYPE*>(&a) != nullptr;
    }
    return false;
}

namespace {

// Limits the array and vector overloads below to int32 and float elements; vectors of bool and of
// RATIONAL have overloads of their own.
template <class T>
inline constexpr bool is_num_v = std::is_same_v<T, int32_t> || std::is_same_v<T, float>;

// Keys written one after the other into a dict; after the first failure
// nothing more is written.
class WRITER {
public:
    // Keeps a reference to the dict, so the dict must outlive the writer. The call operators
    // mirror those of READER, which lets one field template such as atm_level1 serve both
    // directions.
    explicit WRITER(const DICT& d) : d_(d) {}
    bool ok() const { return st_ == 0; }
    int32_t status() const { return st_; }
    // The first failure is kept; a later status, good or bad, does not replace it.
    void take(int32_t st) {
        if (st_ == 0 && st != 0) st_ = st;
    }
    void operator()(std::string_view k, std::string_view text) {
        if (ok()) take(dict_setitem_str_string(d_, k, text));
    }
    void operator()(std::string_view k, const Fixed_String& s) { (*this)(k, s.View()); }
    void operator()(std::string_view k, const std::string& s) { (*this)(k, std::string_view(s)); }
    // Needed for literals: without this overload a const char* would convert to bool, a standard
    // conversion preferred to building a string_view, and "atm_type" would be stored as True.
    void operator()(std::string_view k, const char* s) { (*this)(k, std::string_view(s)); }
    void operator()(std::string_view k, int32_t v) {
        if (ok()) take(dict_setitem_str_int32(d_, k, v));
    }
    void operator()(std::string_view k, float v) {
        if (ok()) take(dict_setitem_str_real32(d_, k, v));
    }
    void operator()(std::string_view k, bool v) {
        if (ok()) take(dict_setitem_str_logical(d_, k, v));
    }
    void object(std::string_view k, const OBJECT& o) {
        if (ok()) take(dict_setitem_str_object(d_, k, o));
    }
    template <class T, int K>
    void array(std::string_view k, const LIBRARY_ARRAY<T, K>& a) {
        // Leaves before the ndarray is made, so a failed writer does no more Python work. A
        // failure to create the array and one to store it end in the same status.
        if (!ok()) return;
        NDARRAY n;
        int32_t st = ndarray_create(n, a);
        if (st == 0) st = dict_setitem_str_object(d_, k, n);
        take(st);
    }
    template <class T, size_t N>
        requires is_num_v<T>
    void operator()(std::string_view k, const std::array<T, N>& a) {
        array(k, LIBRARY_ARRAY<T, 1>::contiguous(a.data(), {static_cast<int64_t>(N)}));
    }
    template <class T, int R, int C>
    void operator()(std::string_view k, const Fixed_Array2<T, R, C>& a) {
        array(k, LIBRARY_ARRAY<T, 2>::contiguous(a.a.data(), {R, C}));
    }
    template <class T>
        requires is_num_v<T>
    void operator()(std::string_view k, const std::vector<T>& a) {
        array(k, LIBRARY_ARRAY<T, 1>::contiguous(a.data(), {static_cast<int64_t>(a.size())}));
    }
    template <class T>
    void operator()(std::string_view k, const Matrix<T>& m) {
        LIBRARY_ARRAY<T, 2> a;
        // Matrix storage is described row by row, unlike the contiguous() layouts used by the
        // other overloads. A 2 x 3 float matrix gets strides {12, 4}: 12 bytes to the next row, 4
        // to the next column.
        a.data = m.data();
        a.extent = {m.rows(), m.cols()};
        a.stride = {static_cast<int64_t>(sizeof(T)) * m.cols(), static_cast<int64_t>(sizeof(T))};
        array(k, a);
    }
    template <class T>
    void operator()(std::string_view k, const Rank3_Array<T>& r) {
        array(k, LIBRARY_ARRAY<T, 3>::contiguous(r.a.data(), {r.n1, r.n2, r.n3}));
    }
    // std::vector<bool> packs its bits and has no data() to describe as an array, so the values go
    // out as a Python list of logicals.
    void operator()(std::string_view k, const std::vector<bool>& v) {
        if (!ok()) return;
        LIST l;
        int32_t st = list_create(l);
        for (size_t i = 0; st == 0 && i < v.size(); ++i) st = list_append_logical(l, v[i]);
        if (st == 0) st = dict_setitem_str_object(d_, k, l);
        take(st);
    }
    // Rational arrays as float32 values.
    template <class A>
    void rational(std::string_view k, const A& a) {
        if (!ok()) return;
        NDARRAY n;
        // The overload chosen by the type of a turns the rationals into floats first; vectors,
        // matrices and rank-3 arrays each have one.
        int32_t st = Rational_Array_To_Ndarray(a, n);
        if (st == 0) st = dict_setitem_str_object(d_, k, n);
        take(st);
    }
    // The step's status, with "<routine>: Wrapping failed" on a failure.
    int32_t finish(std::string_view routine) const {
        // Set on every failure, even when an inner step has already set a text. READER::finish
        // differs: it leaves an existing error alone.
        if (st_ != 0) Set_Error_Flag(-1, std::string(routine) + ": Wrapping failed");
        return st_;
    }

private:
    const DICT& d_;
    int32_t st_ = 0;
};

// Keys read one after the other from a dict; the first failure stops.
class READER {
public:
    // The routine name is copied, so a temporary may be passed. The dict is held by reference and
    // must outlive the reader.
    READER(std::string_view routine, const DICT& d) : routine_(routine), d_(d) {}
    bool ok() const { return st_ == 0; }
    int32_t status() const { return st_; }
    void take(int32_t st) {
        if (st_ == 0 && st != 0) st_ = st;
    }
    std::string_view routine() const { return routine_; }
    const DICT& dict() const { return d_; }

    // The scalar and text overloads hand over to the dict-item getters, which set an error naming
    // the routine and the key. That is why the reader itself adds no text for a single key.
    void operator()(std::string_view k, Fixed_String& s) {
        if (ok()) take(Get_Dict_Item_String(routine_, k, d_, s));
    }
    void operator()(std::string_view k, std::string& s) {
        if (ok()) take(Get_Dict_Item_Alloc_String(routine_, k, d_, s));
    }
    void operator()(std::string_view k, int32_t& v) {
        if (ok()) take(Get_Dict_Item_Int(routine_, k, d_, v));
    }
    void operator()(std::string_view k, float& v) {
        if (ok()) take(Get_Dict_Item_Real(routine_, k, d_, v));
    }
    void operator()(std::string_view k, bool& v) {
        if (ok()) take(Get_Dict_Item_Logical(routine_, k, d_, v));
    }
    template <class T, size_t N>
        requires is_num_v<T>
    void operator()(std::string_view k, std::array<T, N>& a) {
        // Array items take two steps: a typed view of the ndarray, then the transfer from the view
        // into the target. The second runs only after the first succeeded, because v and order are
        // not initialised here.
        if (!ok()) return;
        ARRAY_VIEW<T, 1> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Array<T, T>(routine_, k, v, Vec_View<T>(a)));
    }
    template <class T, int R, int C>
    void operator()(std::string_view k, Fixed_Array2<T, R, C>& a) {
        if (!ok()) return;
        ARRAY_VIEW<T, 2> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        // The order character found with the view is handed on, since a two-dimensional array can
        // lie in memory by rows or by columns. The one-dimensional overloads have no use for it.
        if (ok()) take(Pointer_To_Array<T, T>(routine_, k, v, a.view(), order));
    }
    template <class T>
        requires is_num_v<T>
    void operator()(std::string_view k, std::vector<T>& a) {
        if (!ok()) return;
        ARRAY_VIEW<T, 1> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Alloc_Array<T, T>(routine_, k, v, a));
    }
    template <class T>
    void operator()(std::string_view k, Matrix<T>& a) {
        if (!ok()) return;
        ARRAY_VIEW<T, 2> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Alloc_Array(routine_, k, v, a, order));
    }
    template <class T>
    void operator()(std::string_view k, Rank3_Array<T>& a) {
        if (!ok()) return;
        ARRAY_VIEW<T, 3> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Alloc_Array<T, T>(routine_, k, v, a, order));
    }
    void operator()(std::string_view k, std::vector<RATIONAL>& a) {
        if (!ok()) return;
        // The dict holds rationals as float32 arrays, as WRITER::rational writes them, so the view
        // is of floats and the turn into rationals happens in the transfer.
        ARRAY_VIEW<float, 1> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Alloc_Array_Q1(routine_, k, v, a));
    }
    void operator()(std::string_view k, Rational_Matrix& a) {
        if (!ok()) return;
        ARRAY_VIEW<float, 2> v;
        char order;
        take(Get_Dict_Item_Ndarray(routine_, k, d_, v, order));
        if (ok()) take(Pointer_To_Alloc_Array_Q2(routine_, k, v, a, order));
    }
    // A list item converted by `convert(list)`; the list is released after.
    template <class F>
    void list(std::string_view k, F&& convert) {
        if (!ok()) return;
        LIST l;
        take(Get_Dict_Item_List(routine_, k, d_, l));
        if (ok()) take(convert(l));
    }
    void operator()(std::string_view k, std::vector<bool>& v) {
        list(k, [&](const LIST& l) { return List_To_Array_Logical(routine_, k, l, v); });
    }
    // Step 6 of every conversion: the failure text when no step left a code.
    int32_t finish(std::string_view failure_text) const {
        // A text set by a getter or a nested conversion names the key that failed, so the general
        // one is used only while Lib_Error still holds no code. The status is returned either way.
        if (st_ != 0 && Lib_Error.ierr == 0) Set_Error_Flag(-1, failure_text);
        return st_;
    }

private:
    std::string routine_;
    const DICT& d_;
    int32_t st_ = 0;
};

// "fortran_type" of a dict: 0 and the name without trailing blanks, or the
// read's status with "<routine>: Cannot determine fortran type".
int32_t read_kind(std::string_view routine, const DICT& d, std::string& name) {
    std::string text;
    int32_t st = dict_getitem_str_string(d, text, "fortran_type");
    if (st != 0) {
        Set_Error_Flag(-1, std::string(routine) + ": Cannot determine fortran type");
        return st;
    }
    // Fixed-length names can arrive padded with blanks: "atm_type  " has to match "atm_type". The
    // name is left alone when the read fails.
    name.assign(Trim_Right(text));
    return 0;
}

// Returns -1 so that callers can set the message and leave in a single return.
int32_t refuse_kind(std::string_view message) {
    Set_Error_Flag(-1, message);
    return -1;
}

// The list frame: the length, then `element(i, item)` for each item while the
// status and Lib_Error's code stay 0.
template <class F>
int32_t list_frame(const LIST& list, F&& element, const std::function<void(int32_t)>& allocate = nullptr) {
    // Shared loop of the list conversions. The callers empty their target first and pass an
    // allocate that sizes it, so element can index it from 0 to n - 1.
    int32_t n = 0;
    int32_t st = sequence_len(list, n);
    // An empty list is a success with status 0. Neither allocate nor element runs, so the target
    // stays as the caller left it, which is empty.
    if (st != 0 || n <= 0) return st;
    if (allocate) allocate(n);
    for (int32_t i = 0; i < n && st == 0; ++i) {
        OBJECT item;
        st = sequence_getitem_object(list, item, i);
        if (st != 0) break;
        st = element(i, item, n);
        // An element may return 0 and still have left a code in Lib_Error; that code then becomes
        // the status and ends the loop. For the same reason Lib_Error.ierr has to be 0 on entry,
        // or the loop stops after the first element.
        if (st == 0) st = Lib_Error.ierr;
    }
    return st;
}

// The record instances: the item as a dict, and on the first item the kind.
template <class Kind, class F>
int32_t record_frame(std::string_view instance, const LIST& list, Kind&& make_kind, F&& convert) {
    // Set once the first item has fixed the kind. It lives outside the element lambda so that it
    // lasts through the whole list.
    bool made = false;
    return list_frame(list, [&](int32_t i, const OBJECT& item, int32_t n) {
        DICT d;
        int32_t st = cast_dict(d, item);
        if (st != 0) return st;
        // Only the first item's fortran_type picks the kind, and make_kind allocates all n targets
        // from it. Later items are not compared with the first here; convert checks each name by
        // its own rules.
        if (!made) {
            std::string name;
            st = read_kind(instance, d, name);
            if (st != 0) return st;
            if (!make_kind(name, n)) return refuse_kind(std::string(instance) + ": Wrong fortran type");
            made = true;
        }
        return convert(i, d);
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists to arrays

int32_t List_To_Array_Logical(std::string_view, std::string_view, const LIST& list, std::vector<bool>& dest) {
    // Swapping with an empty vector frees the old storage, so an empty or unreadable list leaves
    // dest empty.
    std::vector<bool>().swap(dest);
    return list_frame(
        list,
        [&](int32_t i, const OBJECT& item, int32_t) {
            // Read through a plain bool because the elements of a vector<bool> are proxies, which
            // cannot bind to a bool reference.
            bool v = false;
            int32_t st = cast_logical(v, item);
            if (st == 0) dest[static_cast<size_t>(i)] = v;
            return st;
        },
        [&](int32_t n) { dest.assign(static_cast<size_t>(n), false); });
}

// Every text ends up at least length characters long, padded with blanks on the right. With length
// 20, "Fe1" gets 17 blanks. A longer text is shortened only when cut is set; without it a text of
// 100 characters stays whole at length 80.
int32_t List_To_Array_String(std::string_view, std::string_view, const LIST& list, std::vector<std::string>& dest,
                             size_t length, bool cut) {
    std::vector<std::string>().swap(dest);
    return list_frame(
        list,
        [&](int32_t i, const OBJECT& item, int32_t) {
            std::string v;
            int32_t st = cast_string(v, item);
            if (st == 0) {
                if (cut && v.size() > length) v.resize(length);
                if (v.size() < length) v.resize(length, ' ');
                dest[static_cast<size_t>(i)] = std::move(v);
            }
            // After a failure the entries not yet reached keep the blanks they were allocated
            // with.
            return st;
        },
        [&](int32_t n) { dest.assign(static_cast<size_t>(n), std::string(length, ' ')); });
}

// A separate overload because a packed vector<bool> cannot be viewed as a span of bool.
int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, const std::vector<bool>& array,
                              const LIST& list) {
    for (bool v : array) {
        int32_t st = list_append_logical(list, v);
        if (st != 0) {
            Set_Error_Flag(-1, std::string(routine) + ": Error building list " + std::string(name));
            return st;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Atoms

namespace {

// One link of an else-if chain that compares k with the member's own name and passes that member
// to the visitor. The key in the dict and the C++ member must therefore be spelled alike. Each
// chain opens with an empty if (false), so that the first F has an if to attach its else to.
#define F(m) else if (k == #m) v(k, a.m)

// A is const when V is a WRITER and not const when it is a READER, so one table describes both
// directions. A new member needs its name in the key list and an F in the chain: a key without a
// matching F is skipped without an error.
template <class A, class V>
void atm_level1(A& a, V& v) {
    for (std::string_view k : {"active", "atminfo", "charge", "chemsymb", "ind_ff", "lab", "magnetic", "mom", "moment",
                               "mult", "occ", "sfacsymb", "thtype", "u", "utype", "u_iso", "varf", "wyck", "x", "z"}) {
        // Tested before each key, so the walk ends at the first failure.
        if (!v.ok()) return;
        if (false) {
        }
        F(active); F(atminfo); F(charge); F(chemsymb); F(ind_ff); F(lab); F(magnetic); F(mom); F(moment); F(mult);
        F(occ); F(sfacsymb); F(thtype); F(u); F(utype); F(u_iso); F(varf); F(wyck); F(x); F(z);
    }
}

// Keys added by ATM_STD_TYPE. The caller must have made sure that the atom is one before casting
// to it.
template <class A, class V>
void atm_level2(A& a, V& v) {
    for (std::string_view k : {"moment_std", "occ_std", "u_iso_std", "u_std", "x_std"}) {
        if (!v.ok()) return;
        if (false) {
        }
        F(moment_std); F(occ_std); F(u_iso_std); F(u_std); F(x_std);
    }
}

// The key list comes from the caller because reading and writing visit the same keys in different
// orders ("moms" comes before "n_bc" in one and after "n_uc" in the other). The order decides
// which key fails first and how a new dict is laid out.
template <class A, class V>
void modatm_std_level(A& a, V& v, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (!v.ok()) return;
        if (false) {
        }
        F(bcs); F(bcs_std); F(dcs); F(dcs_std); F(mcs); F(mcs_std); F(moms); F(n_bc); F(n_dc); F(n_mc); F(n_oc);
        F(n_uc); F(ocs); F(ocs_std); F(pbc_q); F(pdc_q); F(pmc_q); F(poc_q); F(puc_q); F(ucs); F(ucs_std); F(us);
        F(xs);
    }
}

// Works like modatm_std_level, for the l_ and m_ members of MODATM_REF_TYPE; here too the lists
// for reading and writing differ only in order.
template <class A, class V>
void modatm_ref_level(A& a, V& v, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (!v.ok()) return;
        if (false) {
        }
        F(l_bcs); F(l_dcs); F(l_mcs); F(l_occ); F(l_ocs); F(l_u); F(l_ucs); F(l_u_iso); F(l_x); F(m_bcs); F(m_dcs);
        F(m_mcs); F(m_occ); F(m_ocs); F(m_u_iso); F(m_u); F(m_ucs); F(m_x);
    }
}

template <class A, class V>
void atm_ref_level(A& a, V& v, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (!v.ok()) return;
        if (false) {
        }
        F(l_moment); F(l_u); F(l_occ); F(l_u_iso); F(l_x); F(m_moment); F(m_occ); F(m_u); F(m_u_iso); F(m_x);
    }
}

// Takes a part of the keys at a time: the cell conversions call it once before and once after the
// string lists "ddlab" and "lab", which have to go through a list conversion and so have no F
// here.
template <class C, class V>
void cell_fields(C& a, V& v, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys) {
        if (!v.ok()) return;
        if (false) {
        }
        F(charge); F(ddist); F(distance); F(moment); F(nat); F(ndist); F(neighb); F(neighb_atom); F(trans);
        F(var_free); F(xyz);
    }
}

#undef F

// These are the names Wrap_Atm_Type writes as fortran_type. They are compared exactly, case
// included, so a spelling changed in one place must be changed in the other.
const std::pair<const char*, Atm_Kind> atom_names[] = {{"atm_type", Atm_Kind::Atm},
                                                       {"atm_std_type", Atm_Kind::Atm_Std},
                                                       {"modatm_std_type", Atm_Kind::ModAtm_Std},
                                                       {"atm_ref_type", Atm_Kind::Atm_Ref},
                                                       {"modatm_ref_type", Atm_Kind::ModAtm_Ref}};

// On a false return kind is untouched, and the callers have not initialised it, so they leave
// without using it.
bool atom_kind_of(std::string_view name, Atm_Kind& kind) {
    for (const auto& [n, k] : atom_names)
        if (name == n) {
            kind = k;
            return true;
        }
    return false;
}

// The keys of the atom's own kind (levels 1 to 4).
void read_atom(const DICT& d, ATM_TYPE& a, READER& r) {
    // What is read depends on the type of the object, not on the fortran_type in the dict. Each
    // level is cast only after Is_Atm_Kind has confirmed it.
    atm_level1(a, r);
    if (r.ok() && Is_Atm_Kind(a, Atm_Kind::Atm_Std)) atm_level2(static_cast<ATM_STD_TYPE&>(a), r);
    if (!r.ok()) return;
    if (Is_Atm_Kind(a, Atm_Kind::ModAtm_Std)) {
        modatm_std_level(static_cast<MODATM_STD_TYPE&>(a), r,
                         {"bcs", "bcs_std", "dcs", "dcs_std", "mcs", "mcs_std", "moms", "n_bc", "n_dc", "n_mc", "n_oc",
                          "n_uc", "ocs", "ocs_std", "pbc_q", "pdc_q", "pmc_q", "poc_q", "puc_q", "ucs", "ucs_std", "us",
                          "xs"});
    } else if (Is_Atm_Kind(a, Atm_Kind::Atm_Ref)) {
        atm_ref_level(static_cast<ATM_REF_TYPE&>(a), r,
                      {"l_moment", "l_occ", "l_u_iso", "l_u", "l_x", "m_moment", "m_occ", "m_u_iso", "m_u", "m_x"});
    }
    // A separate test, not an else: an atom that answers to both ModAtm_Std and ModAtm_Ref needs
    // the keys of both levels.
    if (r.ok() && Is_Atm_Kind(a, Atm_Kind::ModAtm_Ref))
        modatm_ref_level(static_cast<MODATM_REF_TYPE&>(a), r,
                         {"l_bcs", "l_dcs", "l_mcs", "l_occ", "l_ocs", "l_u", "l_ucs", "l_u_iso", "l_x", "m_bcs",
                          "m_dcs", "m_mcs", "m_occ", "m_ocs", "m_u", "m_ucs", "m_u_iso", "m_x"});
    (void)d;
}

}  // namespace

// Writes level by level, and each deeper level first overwrites fortran_type, so the last name
// written is that of the most derived kind. For this the tests must run from the general kind to
// the special one.
int32_t Wrap_Atm_Type(const ATM_TYPE& a, const DICT& d) {
    WRITER w(d);
    w("fortran_type", "atm_type");
    atm_level1(a, w);
    if (Is_Atm_Kind(a, Atm_Kind::Atm_Std)) {
        w("fortran_type", "atm_std_type");
        atm_level2(static_cast<const ATM_STD_TYPE&>(a), w);
    }
    if (Is_Atm_Kind(a, Atm_Kind::ModAtm_Std)) {
        w("fortran_type", "modatm_std_type");
        modatm_std_level(static_cast<const MODATM_STD_TYPE&>(a), w,
                         {"bcs", "bcs_std", "dcs", "dcs_std", "mcs", "mcs_std", "n_bc", "n_dc", "n_mc", "n_oc", "n_uc",
                          "moms", "ocs", "ocs_std", "pbc_q", "pdc_q", "pmc_q", "poc_q", "puc_q", "ucs", "ucs_std", "us",
                          "xs"});
    }
    if (Is_Atm_Kind(a, Atm_Kind::ModAtm_Ref)) {
        w("fortran_type", "modatm_ref_type");
        modatm_ref_level(static_cast<const MODATM_REF_TYPE&>(a), w,
                         {"l_bcs", "l_dcs", "l_mcs", "l_occ", "l_ocs", "l_u", "l_ucs", "l_u_iso", "l_x", "m_bcs",
                          "m_dcs", "m_mcs", "m_occ", "m_ocs", "m_u_iso", "m_u", "m_ucs", "m_x"});
    } else if (Is_Atm_Kind(a, Atm_Kind::Atm_Ref)) {
        // Reached only when the atom is no MODATM_REF_TYPE, so the two refinement names cannot
        // overwrite each other.
        w("fortran_type", "atm_ref_type");
        atm_ref_level(static_cast<const ATM_REF_TYPE&>(a), w,
                      {"l_moment", "l_u", "l_occ", "l_u_iso", "l_x", "m_moment", "m_occ", "m_u", "m_u_iso", "m_x"});
    }
    return w.finish("Wrap_Atm_Type");
}

// The scalars go in first, then the atoms as a list of dicts under "atom". With natoms 10 and 4
// atoms stored, the list gets 4 entries while "natoms" still says 10.
int32_t Wrap_Atlist_Type(const ATLIST_TYPE& list, const DICT& d) {
    WRITER w(d);
    w("fortran_type", "atlist_type");
    w("natoms", list.natoms);
    w("mcomp", list.mcomp);
    w("symm_checked", list.symm_checked);
    w("active", list.active);
    w("iph", list.iph);
    if (w.ok()) {
        LIST atoms;
        int32_t st = list_create(atoms);
        // only the atoms that exist, however large natoms is
        const int32_t n = std::min<int64_t>(list.natoms, static_cast<int64_t>(list.atom.size()));
        for (int32_t i = 0; st == 0 && i < n; ++i) {
            DICT ad;
            st = dict_create(ad);
            // A slot without an atom gives an empty dict, so entry i of the list keeps belonging
            // to atom i.
            if (st == 0 && list.atom[static_cast<size_t>(i)]) st = Wrap_Atm_Type(*list.atom[static_cast<size_t>(i)], ad);
            if (st == 0) st = list_append_object(atoms, ad);
        }
        // Taken before the list is stored: after a failed element w.object does nothing, so a
        // half-built list does not get into the dict.
        w.take(st);
        w.object("atom", atoms);
    }
    return w.finish("Wrap_Atlist_Type");
}

int32_t Wrap_Atm_Cell_Type(const ATM_CELL_TYPE& c, const DICT& d) {
    WRITER w(d);
    w("fortran_type", "atm_cell_type");
    cell_fields(c, w, {"charge", "ddist"});
    // The two string lists share one loop. The break keeps a failed writer from building a list it
    // would not store.
    for (auto [key, texts] : {std::pair<const char*, const std::vector<std::string>*>{"ddlab", &c.ddlab},
                              {"lab", &c.lab}}) {
        if (!w.ok()) break;
        LIST l;
        int32_t st = list_create(l);
        if (st == 0) st = Array_To_List_String("Wrap_Atm_Cell_Type", key, *texts, l);
        w.take(st);
        w.object(key, l);
    }
    cell_fields(c, w, {"distance", "moment", "nat", "ndist", "neighb", "neighb_atom", "trans", "var_free", "xyz"});
    return w.finish("Wrap_Atm_Cell_Type");
}

// Creates an atom of the kind the dict names. The holder is empty when the name cannot be read or
// is unknown; when a later key fails, it keeps the partly filled atom, so the status has to be
// checked before use.
int32_t Unwrap_Atm_Type(const DICT& d, std::unique_ptr<ATM_TYPE>& holder) {
    holder.reset();
    std::string name;
    int32_t st = read_kind("Unwrap_Atm_Type", d, name);
    if (st != 0) return st;
    Atm_Kind kind;
    if (!atom_kind_of(name, kind)) return refuse_kind("Unwrap_Atm_Type: Unknown fortran type");
    holder = Make_Atom(kind);
    READER r("Unwrap_Atm_Type", d);
    read_atom(d, *holder, r);
    return r.finish("UnWrap_Atm_Type: Unwrapping failed");
}

// Fills an atom that already exists, whose type decides which keys are read. The name in the dict
// only has to be a known one: an "atm_std_type" dict read into a plain ATM_TYPE gives the first
// level and leaves the _std keys unread.
int32_t Unwrap_Atm_Type(const DICT& d, ATM_TYPE& atom) {
    atom.reset();
    std::string name;
    int32_t st = read_kind("Unwrap_Atm_Type", d, name);
    if (st != 0) return st;
    Atm_Kind kind;
    if (!atom_kind_of(name, kind)) return refuse_kind("Unwrap_Atm_Type: Unknown fortran type");
    READER r("Unwrap_Atm_Type", d);
    read_atom(d, atom, r);
    return r.finish("UnWrap_Atm_Type: Unwrapping failed");
}

int32_t List_To_Array_Atm_Type(std::string_view, std::string_view, const LIST& list,
                               std::vector<std::unique_ptr<ATM_TYPE>>& dest) {
    std::vector<std::unique_ptr<ATM_TYPE>>().swap(dest);
    return record_frame(
        "List_To_Array_Atm_Type", list,
        [&](std::string_view name, int32_t n) {
            Atm_Kind kind;
            if (!atom_kind_of(name, kind)) return false;
            dest.resize(static_cast<size_t>(n));
            // Each slot needs an object of its own before the items are read, because
            // Unwrap_Atm_Type is given the dereferenced pointer. All slots get the kind of the
            // first item, so a mixed list is read by the first item's keys.
            for (auto& a : dest) a = Make_Atom(kind);
            return true;
        },
        [&](int32_t i, const DICT& d) { return Unwrap_Atm_Type(d, *dest[static_cast<size_t>(i)]); });
}

int32_t Unwrap_Atlist_Type(const DICT& d, ATLIST_TYPE& list) {
    // Everything is reset first, so after a refused name the caller has an empty list and not the
    // previous content.
    list = ATLIST_TYPE();
    std::string name;
    int32_t st = read_kind("Unwrap_Atlist_Type", d, name);
    if (st != 0) return st;
    if (name != "atlist_type") return refuse_kind("Unwrap_Atlist_Type: Unknown fortran type");
    READER r("Unwrap_Atlist_Type", d);
    r("active", list.active);
    r.list("atom", [&](const LIST& l) { return List_To_Array_Atm_Type("Unwrap_Atlist_Type", "atom", l, list.atom); });
    r("iph", list.iph);
    r("mcomp", list.mcomp);
    // Taken as the dict states it, not counted from the atoms read. The two may differ, which is
    // why Wrap_Atlist_Type takes the smaller of natoms and the stored size.
    r("natoms", list.natoms);
    r("symm_checked", list.symm_checked);
    return r.finish("UnWrap_Atlist_Type: Unwrapping failed");
}

int32_t Unwrap_Atm_Cell_Type(const DICT& d, ATM_CELL_TYPE& c) {
    // every array released; nat and ndist kept until they are read
    ATM_CELL_TYPE fresh;
    fresh.nat = c.nat;
    fresh.ndist = c.ndist;
    // If the name is then refused, the arrays are empty while nat and ndist still show their
    // former values.
    c = std::move(fresh);
    std::string name;
    int32_t st = read_kind("Unwrap_Atm_Cell_Type", d, name);
    if (st != 0) return st;
    if (name != "atm_cell_type") return refuse_kind("Unwrap_Atm_Cell_Type: Unknown fortran type");
    READER r("Unwrap_Atm_Cell_Type", d);
    cell_fields(c, r, {"charge", "ddist"});
    // Labels are brought to a width of 20 by padding with blanks.
    r.list("ddlab", [&](const LIST& l) { return List_To_Array_String("Unwrap_Atm_Cell_Type", "ddlab", l, c.ddlab, 20); });
    r.list("lab", [&](const LIST& l) { return List_To_Array_String("Unwrap_Atm_Cell_Type", "lab", l, c.lab, 20); });
    cell_fields(c, r, {"distance", "moment", "nat", "ndist", "neighb", "neighb_atom", "trans", "var_free", "xyz"});
    return r.finish("Unwrap_Atm_Cell_Type: Unwrapping failed");
}

// ---------------------------------------------------------------------------
// Reflections

namespace {

void wrap_refl_base(const REFL_TYPE& r, WRITER& w) {
    w("fortran_type", "refl_type");
    w("h", r.h);
    w("imag", r.imag);
    w("mult", r.mult);
    w("pcoeff", r.pcoeff);
    w("s", r.s);
}

// The base writes its own fortran_type first, and the name is overwritten here once the base keys
// are in.
void wrap_srefl(const SREFL_TYPE& r, WRITER& w) {
    wrap_refl_base(r, w);
    if (!w.ok()) return;
    w("fortran_type", "srefl_type");
    w("a", r.a);
    w("b", r.b);
    w("fc", r.fc);
    w("fo", r.fo);
    w("iph", r.iph);
    w("phase", r.phase);
    w("sfo", r.sfo);
    w("w", r.w);
}

// The name check and the keys of REFL_TYPE; the caller reads the rest.
bool refl_name_ok(std::string_view name) { return name == "refl_type" || name == "srefl_type"; }

void read_refl_base(REFL_TYPE& r, READER& rd) {
    rd("h", r.h);
    rd("imag", r.imag);
    rd("mult", r.mult);
    rd("pcoeff", r.pcoeff);
    rd("s", r.s);
}

// Base keys first, as in wrap_srefl, so a dict that lacks several keys reports a base key before
// one of these.
void read_srefl(SREFL_TYPE& r, READER& rd) {
    read_refl_base(r, rd);
    rd("a", r.a);
    rd("b", r.b);
    rd("fc", r.fc);
    rd("fo", r.fo);
    rd("iph", r.iph);
    rd("phase", r.phase);
    rd("sfo", r.sfo);
    rd("w", r.w);
}

// Reads into an element whose type R is already fixed. Either reflection name is accepted: a
// "srefl_type" dict can fill a REFL_TYPE, and its further keys are not looked at, while filling an
// SREFL_TYPE needs all of the keys read by read_srefl.
template <class R, class Read>
int32_t unwrap_refl_element(const DICT& d, R& r, Read&& read) {
    r = R();
    std::string name;
    int32_t st = read_kind("Unwrap_Refl_Type", d, name);
    if (st != 0) return st;
    if (!refl_name_ok(name)) return refuse_kind("Unwrap_Refl_Type: Unknown fortran type");
    READER rd("Unwrap_Refl_Type", d);
    read(r, rd);
    return rd.finish("UnWrap_Refl_Type: Unwrapping failed");
}

}  // namespace

int32_t Wrap_Refl_Type(const REFL_TYPE& r, const DICT& d) {
    WRITER w(d);
    wrap_refl_base(r, w);
    return w.finish("Wrap_Refl_Type");
}
int32_t Wrap_Refl_Type(const SREFL_TYPE& r, const DICT& d) {
    WRITER w(d);
    wrap_srefl(r, w);
    return w.finish("Wrap_Refl_Type");
}
// Written through the SREFL_TYPE overload, so the dict carries the name "srefl_type" and only that
// type's keys.
int32_t Wrap_Refl_Type(const MREFL_TYPE& r, const DICT& d) { return Wrap_Refl_Type(static_cast<const SREFL_TYPE&>(r), d); }

int32_t Wrap_Reflist_Type(const REFLIST_TYPE& list, const DICT& d) {
    WRITER w(d);
    w("fortran_type", "reflist_type");
    w("nref", list.nref);
    if (w.ok()) {
        LIST refs;
        int32_t st = list_create(refs);
        // only the reflections that exist, however large nref is
        const int32_t n = std::min(list.nref, list.size());
        // Reflections are numbered from 1, hence the loop from 1 to n inclusive.
        for (int32_t i = 1; st == 0 && i <= n; ++i) {
            DICT rd;
            st = dict_create(rd);
            if (st == 0) {
                // The most derived kind is asked for first; mref and sref give null when the
                // element is not of their kind, and the plain reference is the last resort.
                if (const MREFL_TYPE* m = list.mref(i)) st = Wrap_Refl_Type(*m, rd);
                else if (const SREFL_TYPE* s = list.sref(i)) st = Wrap_Refl_Type(*s, rd);
                else st = Wrap_Refl_Type(list.ref(i), rd);
            }
            if (st == 0) st = list_append_object(refs, rd);
        }
        w.take(st);
        w.object("ref", refs);
    }
    return w.finish("Wrap_Reflist_Type");
}

// The holder is emptied first, and the alternative named by the dict is then built in place and
// filled through the returned reference. An unknown name leaves it at monostate; a key that fails
// later leaves a partly read reflection in it.
int32_t Unwrap_Refl_Type(const DICT& d, REFL_HOLDER& holder) {
    holder = std::monostate();
    std::string name;
    int32_t st = read_kind("Unwrap_Refl_Type", d, name);
    if (st != 0) return st;
    READER rd("Unwrap_Refl_Type", d);
    if (name == "refl_type") {
        read_refl_base(holder.emplace<REFL_TYPE>(), rd);
    } else if (name == "srefl_type") {
        read_srefl(holder.emplace<SREFL_TYPE>(), rd);
    } else {
        return refuse_kind("Unwrap_Refl_Type: Unknown fortran type");
    }
    return rd.finish("UnWrap_Refl_Type: Unwrapping failed");
}

int32_t Unwrap_Refl_Type(const DICT& d, REFL_TYPE& r) {
    return unwrap_refl_element(d, r, [](REFL_TYPE& x, READER& rd) { read_refl_base(x, rd); });
}
int32_t Unwrap_Refl_Type(const DICT& d, SREFL_TYPE& r) {
    return unwrap_refl_element(d, r, [](SREFL_TYPE& x, READER& rd) { read_srefl(x, rd); });
}

int32_t List_To_Array_Refl_Type(std::string_view, std::string_view, const LIST& list, REFLIST_TYPE& dest) {
    // Empties the list first, so an empty Python list does not leave the earlier reflections
    // behind.
    Allocate_Reflection_List(0, dest, "Refl");
    return record_frame(
        "List_To_Array_Refl_Type", list,
        [&](std::string_view name, int32_t n) {
            if (!refl_name_ok(name)) return false;
            // All n elements are allocated as one kind, chosen by the first item's name. The
            // convert step below then asks the list, not the dict, which kind it holds.
            Allocate_Reflection_List(n, dest, name == "refl_type" ? "Refl" : "SRefl");
            return true;
        },
        [&](int32_t i, const DICT& d) {
            // The items count from 0 and the reflections from 1, so item 0 fills reflection 1.
            if (SREFL_TYPE* s = dest.sref(i + 1)) return Unwrap_Refl_Type(d, *s);
            return Unwrap_Refl_Type(d, dest.ref(i + 1));
        });
}

int32_t Unwrap_Reflist_Type(const DICT& d, REFLIST_TYPE& list) {
    Allocate_Reflection_List(0, list, "Refl");
    std::string name;
    int32_t st = read_kind("Unwrap_Reflist_Type", d, name);
    if (st != 0) return st;
    if (name != "reflist_type") return refuse_kind("Unwrap_Reflist_Type: Unknown fortran type");
    READER r("Unwrap_Reflist_Type", d);
    // Held in a local because the conversion of "ref" allocates the list anew; the value is put
    // back after it.
    int32_t nref = 0;
    r("nref", nref);
    // Set here as well, so that the list has its nref even when the "ref" step fails before its
    // conversion runs.
    list.nref = nref;
    r.list("ref", [&](const LIST& l) {
        int32_t s = List_To_Array_Refl_Type("Unwrap_Reflist_Type", "ref", l, list);
        list.nref = nref;  // taken as the dict gives it
        return s;
    });
    return r.finish("UnWrap_Reflist_Type: Unwrapping failed");
}

// ---------------------------------------------------------------------------
// Operators and groups

int32_t Rational_Array_To_Ndarray(const std::vector<RATIONAL>& a, NDARRAY& out) {
    // The floats are gathered in a temporary of the same length, then described to ndarray_create
    // as a contiguous one-dimensional array; an empty vector gives shape (0,).
    std::vector<float> work(a.size());
    for (size_t i = 0; i < a.size(); ++i) work[i] = Rational_Real(a[i]);
    return ndarray_create(out, LIBRARY_ARRAY<float, 1>::contiguous(work.data(), {static_cast<int64_t>(work.size())}));
}

int32_t Rational_Array_To_Ndarray(const Rational_Matrix& a, NDARRAY& out) {
    std::vector<float> work(static_cast<size_t>(a.rows()) * static_cast<size_t>(a.cols()));
    // Fills the buffer column by column, the order contiguous() describes. For a 2 x 3 matrix
    // a(2,1) goes to index 1, a(1,2) to index 2 and a(2,3) to index 5. The matrix is indexed from
    // 1, hence the subtractions.
    for (int j = 1; j <= a.cols(); ++j)
        for (int i = 1; i <= a.rows(); ++i)
            work[static_cast<size_t>(i - 1) + static_cast<size_t>(a.rows()) * static_cast<size_t>(j - 1)] =
                Rational_Real(a(i, j));
    return ndarray_create(out, LIBRARY_ARRAY<float, 2>::contiguous(work.data(), {a.rows(), a.cols()}));
}

int32_t Rational_Array_To_Ndarray(const Rank3_Array<RATIONAL>& a, NDARRAY& out) {
    // The elements are converted in storage order without rearranging, so the array's own layout
    // has to match the contiguous one given below; WRITER describes Rank3_Array the same way.
    std::vector<float> work(a.a.size());
    for (size_t i = 0; i < a.a.size(); ++i) work[i] = Rational_Real(a.a[i]);
    return ndarray_create(out, LIBRARY_ARRAY<float, 3>::contiguous(work.data(), {a.n1, a.n2, a.n3}));
}

namespace {
void wrap_oper(const SYMM_OPER_TYPE& op, WRITER& w) {
    w("fortran_type", "symm_oper_type");
    w("time_inv", op.time_inv);
    w("dt", op.dt);
    w.rational("mat", op.mat);
}

// Gives exactly one character, a blank for an empty text, so "spg_lat" always has length 1 and
// "shu_lat" length 2. from_char undoes it: a blank becomes the empty text again.
std::string one_char(const std::string& s) { return s.empty() ? std::string(" ") : s.substr(0, 1); }
std::string from_char(const Fixed_String& s) { return std::string(Trim_Right(s.View())); }
}  // namespace

int32_t Wrap_Symm_Oper_Type(const SYMM_OPER_TYPE& op, const DICT& d) {
    WRITER w(d);
    wrap_oper(op, w);
    return w.finish("Wrap_Symm_Oper_Type");
}

// The operator is reset first and the name must match exactly. The matrix arrives as floats and is
// turned back into rationals by the Rational_Matrix overload of the reader.
int32_t Unwrap_Symm_Oper_Type(const DICT& d, SYMM_OPER_TYPE& op) {
    op = SYMM_OPER_TYPE();
    std::string name;
    int32_t st = read_kind("Unwrap_Symm_Oper_Type", d, name);
    if (st != 0) return st;
    if (name != "symm_oper_type") return refuse_kind("Unwrap_Symm_Oper_type: Wrong fortran type");
    READER r("Unwrap_Symm_Oper_Type", d);
    r("time_inv", op.time_inv);
    r("dt", op.dt);
    r("mat", op.mat);
    return r.finish("Unwrap_Symm_Oper_Type: Unwrapping failed");
}

int32_t List_To_Array_Symm_Oper_Type(std::string_view, std::string_view, const LIST& list,
                                     std::vector<SYMM_OPER_TYPE>& dest) {
    // Uses list_frame, not record_frame: there is just one operator type, so no kind has to be
    // chosen from the first item, and each dict has its own name checked by Unwrap_Symm_Oper_Type.
    std::vector<SYMM_OPER_TYPE>().swap(dest);
    return list_frame(
        list,
        [&](int32_t i, const OBJECT& item, int32_t) {
            DICT d;
            int32_t st = cast_dict(d, item);
            if (st != 0) return st;
            return Unwrap_Symm_Oper_Type(d, dest[static_cast<size_t>(i)]);
        },
        [&](int32_t n) { dest.assign(static_cast<size_t>(n), SYMM_OPER_TYPE()); });
}

// Writes the keys of a plain group, then those of a space group if it is one, then those of a
// superspace group. As with the atoms, fortran_type is replaced at each stage, so the final name
// is that of the deepest stage written.
int32_t Wrap_Group_Type(const GROUP_TYPE& g, const DICT& d) {
    WRITER w(d);
    w("fortran_type", "group_type");
    w("multip", g.multip);
    w("d", g.d);
    w("inv", g.inv);
    if (w.ok()) {
        LIST ops;
        int32_t st = list_create(ops);
        for (size_t i = 0; st == 0 && i < g.op.size(); ++i) {
            DICT od;
            st = dict_create(od);
            if (st == 0) st = Wrap_Symm_Oper_Type(g.op[i], od);
            if (st == 0) st = list_append_object(ops, od);
        }
        // The status is taken before the store, so operators from a loop that broke off are not
        // put in the dict.
        w.take(st);
        w.object("op", ops);
    }
    if (w.ok()) {
        LIST symbols;
        int32_t st = list_create(symbols);
        // Symbols are written without trailing blanks; Unwrap_Spg_Type pads them to 80 again when
        // reading.
        for (size_t i = 0; st == 0 && i < g.symb_op.size(); ++i) st = list_append_string(symbols, Trim_Right(g.symb_op[i]));
        w.take(st);
        w.object("symb_op", symbols);
    }
    // Null for a group that is no SPG_TYPE; the dict then ends with the keys above and the name
    // "group_type".
    if (const SPG_TYPE* s = Is_SPG(g); s && w.ok()) {
        w("magnetic", s->magnetic);
        w("standard_setting", s->standard_setting);
        for (auto [k, v] : {std::pair<const char*, int32_t>{"numspg", s->numspg}, {"numshu", s->numshu},
                            {"numops", s->numops}, {"centred", s->centred}, {"anticentred", s->anticentred},
                            {"mag_type", s->mag_type}, {"num_lat", s->num_lat}, {"num_alat", s->num_alat},
                            {"parent_num", s->parent_num}, {"bravais_num", s->bravais_num}})
            w(k, v);
        w("spg_lat", one_char(s->spg_lat));
        // Two characters in one text, where position matters: "P" and an empty second entry give
        // "P ", which Unwrap_Spg_Type splits back into "P" and "".
        w("shu_lat", one_char(s->shu_lat[0]) + one_char(s->shu_lat[1]));
        for (auto [k, v] : {std::pair<const char*, const std::string*>{"init_label", &s->init_label},
                            {"parent_spg", &s->parent_spg}, {"tfrom_parent", &s->tfrom_parent},
                            {"centre", &s->centre}, {"spg_symb", &s->spg_symb}, {"bns_num", &s->bns_num},
                            {"og_num", &s->og_num}, {"bns_symb", &s->bns_symb}, {"og_symb", &s->og_symb},
                            {"hall", &s->hall}, {"uni", &s->uni}, {"uni_num", &s->uni_num},
                            {"crystalsys", &s->crystalsys}, {"pg", &s->pg}, {"mag_pg", &s->mag_pg},
                            {"laue", &s->laue}, {"setting", &s->setting}, {"mat2std", &s->mat2std},
                            {"mat2std_shu", &s->mat2std_shu}, {"generators_list", &s->generators_list}})
            w(k, *v);
        w.rational("centre_coord", s->centre_coord);
        w.rational("anticentre_coord", s->anticentre_coord);  // unset: shape (0,)
        w.rational("lat_tr", s->lat_tr);
        w.rational("alat_tr", s->alat_tr);
        // Written only after the space-group keys, so a dict whose writing failed among them does
        // not yet carry this name.
        w("fortran_type", "spg_type");
        // Both the type and the reported kind name must agree. A group that has the type but
        // reports another kind name keeps "spg_type" and gets none of the keys below.
        if (const SUPERSPACEGROUP_TYPE* q = Is_Superspace(g); q && Group_Kind_Name(g) == "superspacegroup_type") {
            w("ssg_symb", q->ssg_symb);
            w("ssg_bravais", q->ssg_bravais);
            w("ssg_nlabel", q->ssg_nlabel);
            w("nk", q->nk);
            w("nq", q->nq);
            w("kv", q->kv);
            w("kv_std", q->kv_std);
            w("sintlim", q->sintlim);
            w("nharm", q->nharm);
            w("q_coeff", q->q_coeff);
            w("rot", q->rot);
            w("m", q->m);
            w("ep", q->ep);
            w("t", q->t);
            w("ti", q->ti);
            w("fortran_type", "superspacegroup_type");
        }
    }
    return w.finish("Wrap_Group_Type");
}

// The object created follows the dict's name, and "group_type" is not accepted. The holder stays
// empty after an unreadable or refused name, but keeps a partly filled group when a later key
// fails.
int32_t Unwrap_Spg_Type(const DICT& d, std::unique_ptr<SPG_TYPE>& holder) {
    holder.reset();
    std::string name;
    int32_t st = read_kind("Unwrap_Spg_Type", d, name);
    if (st != 0) return st;
    if (name == "spg_type") holder = std::make_unique<SPG_TYPE>();
    else if (name == "superspacegroup_type") holder = std::make_unique<SUPERSPACEGROUP_TYPE>();
    else return refuse_kind("Unwrap_Spg_Type: Wrong fortran type");
    SPG_TYPE& s = *holder;
    READER r("Unwrap_Spg_Type", d);
    r("multip", s.multip);
    r("d", s.d);
    r("inv", s.inv);
    // The whole list is converted into s.op; each operator reports its own error, which the finish
    // at the end then leaves in place.
    r.list("op", [&](const LIST& l) { return List_To_Array_Symm_Oper_Type("Unwrap_Spg_Type", "op", l, s.op); });
    r.list("symb_op",
           [&](const LIST& l) { return List_To_Array_String("Unwrap_Spg_Type", "symb_op", l, s.symb_op, 80, false); });
    r("magnetic", s.magnetic);
    r("standard_setting", s.standard_setting);
    for (auto [k, v] : {std::pair<const char*, int32_t*>{"numspg", &s.numspg}, {"numshu", &s.numshu},
                        {"numops", &s.numops}, {"centred", &s.centred}, {"anticentred", &s.anticentred},
                        {"mag_type", &s.mag_type}, {"num_lat", &s.num_lat}, {"num_alat", &s.num_alat},
                        {"parent_num", &s.parent_num}, {"bravais_num", &s.bravais_num}})
        r(k, *v);
    // Buffers as wide as the texts Wrap_Group_Type writes: one character for spg_lat and two for
    // shu_lat.
    Fixed_String lat(1), shu(2);
    r("spg_lat", lat);
    // Copied only after a good read, so a failure does not replace the member with the content of
    // an unfilled buffer.
    if (r.ok()) s.spg_lat = from_char(lat);
    r("shu_lat", shu);
    if (r.ok()) {
        // The first character goes to entry 0 and the second to entry 1, with a blank turned into
        // an empty text.
        s.shu_lat[0] = from_char(Fixed_String(1, shu.View().substr(0, 1)));
        s.shu_lat[1] = from_char(Fixed_String(1, shu.View().substr(1, 1)));
    }
    for (auto [k, v] : {std::pair<const char*, std::string*>{"init_label", &s.init_label},
                        {"parent_spg", &s.parent_spg}, {"tfrom_parent", &s.tfrom_parent}, {"centre", &s.centre},
                        {"spg_symb", &s.spg_symb}, {"bns_num", &s.bns_num}, {"og_num", &s.og_num},
                        {"bns_symb", &s.bns_symb}, {"og_symb", &s.og_symb}, {"hall", &s.hall}, {"uni", &s.uni},
                        {"uni_num", &s.uni_num}, {"crystalsys", &s.crystalsys}, {"pg", &s.pg},
                        {"mag_pg", &s.mag_pg}, {"laue", &s.laue}, {"setting", &s.setting},
                        {"mat2std", &s.mat2std}, {"mat2std_shu", &s.mat2std_shu},
                        {"generators_list", &s.generators_list}})
        r(k, *v);
    // The centring and lattice arrays come back from float32 through the rational overloads of the
    // reader, the reverse of w.rational in Wrap_Group_Type.
    r("centre_coord", s.centre_coord);
    r("anticentre_coord", s.anticentre_coord);
    r("lat_tr", s.lat_tr);
    r("alat_tr", s.alat_tr);
    return r.finish("Unwrap_Spg_Type: Unwrapping failed");
}

}  // namespace vtlo
