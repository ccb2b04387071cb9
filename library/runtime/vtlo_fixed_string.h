// VTLO_FIXED_STRING: texts of a declared length, as the older generation
// holds them.
//
// A Fixed_String has a length fixed when it is made and always holds exactly
// that many characters: assigning a shorter text pads it with blanks, a
// longer one is cut. Comparisons treat the shorter operand as if it were
// padded with blanks, so "cell" equals "cell   ". Only the character with
// code 32 is a blank. Positions are 1-based where a routine takes one.
// Fixed_String_Array holds texts of one element length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_text.h"

namespace vtlo {

class Fixed_String {
public:
    // A text of length len, all blanks.
    explicit Fixed_String(std::size_t len = 0) : text_(len, ' ') {}
    // A text of length len holding text, padded or cut.
    Fixed_String(std::size_t len, std::string_view text) : text_(Fixed_Text(text, len)) {}

    // Assignment keeps the declared length: pads with blanks or cuts.
    Fixed_String& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    Fixed_String& operator=(const Fixed_String& other) {
        if (this != &other) Assign(other.text_);
        return *this;
    }
    Fixed_String(const Fixed_String&) = default;
    void Assign(std::string_view text) {
        const std::size_t n = text_.size();
        text_.assign(text.substr(0, std::min(n, text.size())));
        text_.resize(n, ' ');
    }
    // Every character a blank.
    void Clear() { text_.assign(text_.size(), ' '); }

    std::size_t Length() const { return text_.size(); }  // the declared length
    std::size_t Trimmed_Length() const { return Len_Trim(text_); }
    bool Blank() const { return Trimmed_Length() == 0; }

    // The whole text (declared length), or without its trailing blanks.
    const std::string& Str() const { return text_; }
    std::string_view View() const { return text_; }
    std::string_view Trimmed() const { return Trim_Right(text_); }
    operator std::string_view() const { return text_; }

    // Character i, 1-based (1 <= i <= Length()).
    char& operator()(std::size_t i) { return text_[i - 1]; }
    char operator()(std::size_t i) const { return text_[i - 1]; }

private:
    std::string text_;
};

// Comparisons as if the shorter were padded with blanks.
inline bool operator==(const Fixed_String& a, const Fixed_String& b) { return Equal_Padded(a.View(), b.View()); }
inline bool operator==(const Fixed_String& a, std::string_view b) { return Equal_Padded(a.View(), b); }
inline int Compare(const Fixed_String& a, std::string_view b) { return Compare_Padded(a.View(), b); }

// Texts of one element length, 1-based: a(i) for 1 <= i <= Size().
class Fixed_String_Array {
public:
    Fixed_String_Array(std::size_t count = 0, std::size_t element_len = 0)
        : len_(element_len), items_(count, Fixed_String(element_len)) {}

    std::size_t Size() const { return items_.size(); }
    std::size_t Element_Length() const { return len_; }
    // Grows or shrinks to count elements; new ones are blank.
    void Resize(std::size_t count) { items_.resize(count, Fixed_String(len_)); }

    Fixed_String& operator()(std::size_t i) { return items_[i - 1]; }
    const Fixed_String& operator()(std::size_t i) const { return items_[i - 1]; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t len_;
    std::vector<Fixed_String> items_;
};

}  // namespace vtlo
