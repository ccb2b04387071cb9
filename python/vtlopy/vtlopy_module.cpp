// Method tables and extension-module objects.
#include "python/vtlopy/vtlopy_mod.h"

namespace vtlo {

// A second call changes nothing, so the first capacity stays even when a larger one is asked for.
// A negative num_methods counts as 0, after which add_method refuses every entry.
void PYTHONMETHODTABLE::init(int32_t num_methods) {
    if (initialised_) return;
    initialised_ = true;
    num_methods_ = std::max<int32_t>(num_methods, 0);
    method_count_ = 0;
    // One entry more than the capacity: the interpreter reads the table up to the first null
    // ml_name, and add_method never writes the last entry. With num_methods 3, entries 0 to 2 can
    // be filled and entry 3 stays the end mark.
    methods_ = std::make_unique<PyMethodDef[]>(static_cast<size_t>(num_methods_) + 1);
    for (int32_t i = 0; i <= num_methods_; ++i) methods_[static_cast<size_t>(i)] = PyMethodDef{nullptr, nullptr, 0, nullptr};
    strings_ = std::make_unique<STRINGS[]>(static_cast<size_t>(num_methods_));
}

int32_t PYTHONMETHODTABLE::add_method(std::string_view name, std::string_view doc, int32_t flags, PyCFunction fn) {
    if (!initialised_ || method_count_ >= num_methods_) {
        raise_exception(ImportError, "vtlopy: Could not add method. Increase num_methods in PythonMethodTable%init");
        return -1;
    }
    auto i = static_cast<size_t>(method_count_);
    strings_[i].method_name.assign(name);
    strings_[i].doc_string.assign(doc);
    // The table keeps bare pointers into strings_, which init sizes once; storage that moved its
    // elements would leave these pointers dangling.
    methods_[i].ml_name = strings_[i].method_name.c_str();
    methods_[i].ml_meth = fn;
    methods_[i].ml_flags = flags;
    methods_[i].ml_doc = strings_[i].doc_string.c_str();
    ++method_count_;
    return 0;
}

PyMethodDef* PYTHONMETHODTABLE::get_method_table() { return methods_.get(); }

PyObject* PYTHONMODULE::init(std::string_view name, std::string_view doc, PYTHONMETHODTABLE& table) {
    module_ = nullptr;
    auto* d = new DEFINITION;
    d->module_name.assign(name);
    d->doc_string.assign(doc);
    PyModuleDef head = {PyModuleDef_HEAD_INIT, nullptr, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
    d->def = head;
    d->def.m_name = d->module_name.c_str();
    d->def.m_doc = d->doc_string.c_str();
    // The definition points at the table's own array, so the table must outlive the module. Its
    // methods must be added before this call, because the interpreter makes the function objects
    // when the module is created.
    d->def.m_methods = table.get_method_table();
    definition_ = d;  // an earlier definition stays allocated (its module may live)
    module_ = PyModule_Create2(&d->def, 1013);
    return module_;
}

const std::string& PYTHONMODULE::module_name() const {
    static const std::string none;
    return definition_ ? definition_->module_name : none;
}
const std::string& PYTHONMODULE::doc_string() const {
    static const std::string none;
    return definition_ ? definition_->doc_string : none;
}

int32_t PYTHONMODULE::add_object(std::string_view name, const OBJECT& obj) {
    if (!module_ || !obj.get()) return empty_handle_error();
    std::string n(name);
    // PyModule_AddObject takes over a reference only when it succeeds. This extra one is meant for
    // it, obj keeps its own, and the failure branch takes the extra one back.
    Py_INCREF(obj.get());
    if (PyModule_AddObject(module_, n.c_str(), obj.get()) != 0) {
        Py_DECREF(obj.get());
        return -1;
    }
    return 0;
}

}  // namespace vtlo

namespace vtlo {

PyObject* vtlopy_module_create(PYTHONMODULE& module, PYTHONMETHODTABLE& table, std::string_view name,
                               std::string_view doc, int32_t num_methods,
                               std::span<const METHOD_SPEC> methods) noexcept {
    // No C++ exception may pass into the interpreter's C code, so each one is turned into a Python
    // exception and a null result.
    try {
        int32_t st = vtlopy_initialize_in_interpreter();
        if (st == -1) return nullptr;
        if (st == 1) {
            raise_exception(ImportError ? ImportError : PyExc_ImportError,
                            "vtlopy: the builtins dictionary is not available");
            return nullptr;
        }
        // The capacity must be at least methods.size(); with 2 for three methods the third
        // add_method raises ImportError and no module is made.
        table.init(num_methods);
        for (const auto& m : methods)
            if (table.add_method(m.name, m.doc, METH_VARARGS, m.function) != 0) return nullptr;
        return module.init(name, doc, table);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    } catch (...) {
        raise_exception(SystemError, std::string("vtlopy: ") + std::string(name) + ": start-up failed");
        return nullptr;
    }
}

}  // namespace vtlo
