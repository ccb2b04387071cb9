// The dict-item getters and the list builders of the Python API layer.
#include "python/api/vtlo_pyapi.h"

#include "foundation/vtlo_strings.h"

namespace vtlo {

namespace {
int32_t item_failed(std::string_view routine, const char* text, std::string_view key, int32_t st) {
    Set_Error_Flag(-1, std::string(routine) + text + std::string(key));
    return st != 0 ? st : -1;
}
}  // namespace

int32_t Get_Dict_Item_Dict(std::string_view routine, std::string_view key, const DICT& d, DICT& value) {
    value.destroy();
    OBJECT item;
    int32_t st = dict_getitem_str_object(d, item, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    st = cast_dict(value, item);
    if (st != 0) return item_failed(routine, ": Error casting ", key, st);
    return 0;
}

int32_t Get_Dict_Item_List(std::string_view routine, std::string_view key, const DICT& d, LIST& value) {
    value.destroy();
    OBJECT item;
    int32_t st = dict_getitem_str_object(d, item, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    st = cast_list(value, item);
    if (st != 0) return item_failed(routine, ": Error casting ", key, st);
    return 0;
}

int32_t Get_Dict_Item_Int(std::string_view routine, std::string_view key, const DICT& d, int32_t& value) {
    int32_t st = dict_getitem_str_int32(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_Logical(std::string_view routine, std::string_view key, const DICT& d, bool& value) {
    int32_t st = dict_getitem_str_logical(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_Real(std::string_view routine, std::string_view key, const DICT& d, float& value) {
    int32_t st = dict_getitem_str_real32(d, value, key);
    return st == 0 ? 0 : item_failed(routine, ": Error getting item ", key, st);
}

int32_t Get_Dict_Item_String(std::string_view routine, std::string_view key, const DICT& d, Fixed_String& value) {
    std::string text;
    int32_t st = dict_getitem_str_string(d, text, key);
    if (st != 0) return item_failed(routine, ": Error getting item ", key, st);
    value = text;
    return 0;
}

int32_t Get_Dict_Item_Alloc_String(std::string_view routine, std::string_view key, const DICT& d,
                                   std::string& value) {
    int32_t st = dict_getitem_str_string(d, value, key);
    if (st != 0) {
        std::string().swap(value);
        return item_failed(routine, ": Error getting item ", key, st);
    }
    return 0;
}

// ---------------------------------------------------------------------------

namespace {
int32_t list_failed(std::string_view routine, std::string_view name, int32_t st) {
    Set_Error_Flag(-1, std::string(routine) + ": Error building list " + std::string(name));
    return st;
}
}  // namespace

int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const bool> array,
                              const LIST& list) {
    for (bool v : array) {
        int32_t st = list_append_logical(list, v);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

int32_t Array_To_List_Logical(std::string_view routine, std::string_view name, std::span<const int32_t> array,
                              const LIST& list) {
    for (int32_t v : array) {
        int32_t st = list_append_logical(list, (v & 1) != 0);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

int32_t Array_To_List_String(std::string_view routine, std::string_view name, std::span<const std::string> array,
                             const LIST& list) {
    for (const std::string& e : array) {
        std::string_view t = Trim_Right(e);
        size_t lead = 0;
        while (lead < t.size() && t[lead] == ' ') ++lead;
        std::string text(t.substr(lead));
        text.append(lead, ' ');
        int32_t st = list_append_string(list, text);
        if (st != 0) return list_failed(routine, name, st);
    }
    return 0;
}

}  // namespace vtlo

namespace vtlo::pyapi_detail {

int32_t dimension_error(std::string_view routine, std::string_view name) {
    Set_Error_Flag(-1, std::string(routine) + ": Error in dimension of " + std::string(name));
    return -1;
}

int32_t allocation_error(std::string_view routine, std::string_view name) {
    Set_Error_Flag(-1, std::string(routine) + ": Error allocating " + std::string(name));
    return -1;
}

bool extents_fit(std::span<const int64_t> e) {
    int64_t total = 1;
    for (int64_t x : e) {
        if (x > INT32_MAX) return false;
        if (total > (int64_t{1} << 40) / x) return false;
        total *= x;
    }
    return true;
}

}  // namespace vtlo::pyapi_detail
