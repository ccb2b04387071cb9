// Fixed fields of the raw numor files and the unpacker of compressed numors.
#include "runtime/vtlo_numor_fields.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

// Blanks are dropped while the text is copied into buf, so "1 2.5" reads as 12.5. The loop accepts
// only the characters of one number, which keeps forms strtod would also take, such as "inf" or
// hexadecimal, out of the field. out is written on success only.
bool Numor_Real_Field(const char* p, std::size_t n, int implied, float& out) {
    static constexpr double scale[] = {1e0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8, 1e-9,
                                       1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
    char buf[64];
    std::size_t k = 0;
    bool point = false, digits = false, expo = false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c == ' ' || c == '\t') continue;
        // Leaves room for the closing null; a field with more than 62 characters besides blanks is
        // refused.
        if (k + 2 >= sizeof buf) return false;
        if (c >= '0' && c <= '9') {
            if (!expo) digits = true;
        } else if (c == '.') {
            if (point || expo) return false;
            point = true;
        } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
            if (expo || !digits) return false;
            expo = true;
            // strtod does not know the Fortran letter D, and the sign test below looks for 'E'
            // alone.
            c = 'E';
        } else if (c == '+' || c == '-') {
            // a sign at the start or right after the exponent letter
            if (!(k == 0 || (expo && buf[k - 1] == 'E'))) return false;
        } else {
            return false;
        }
        buf[k++] = c;
    }
    if (k == 0) {
        out = 0.0f;
        return true;
    }
    // Something was there but no mantissa digit, such as a lone "." or "-"; only a field of
    // nothing but blanks reads as 0.
    if (!digits) return false;
    if (expo && (buf[k - 1] == 'E' || buf[k - 1] == '+' || buf[k - 1] == '-')) return false;
    buf[k] = '\0';
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    if (end != buf + k) return false;
    // The implied decimals apply to a field with an exponent too, as long as it has no point: with
    // implied 2, "12345" gives 123.45 and "1E5" gives 1000, while "1.5" stays as it is.
    if (!point && implied > 0) {
        if (implied < static_cast<int>(std::size(scale)))
            v *= scale[implied];
        else
            v *= std::pow(10.0, -implied);
    }
    // a value a 4-byte real cannot hold (1e39) is no number of the field
    const float f = static_cast<float>(v);
    if (!std::isfinite(v) || !std::isfinite(f)) return false;
    out = f;
    return true;
}

namespace {

// Cuts at white space only; quote marks have no meaning here and stay part of the words.
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

}  // namespace

// Remembers one folder together with the temp_folder it was made for. A call with another
// temp_folder makes a new folder and replaces the remembered pair; the earlier folder stays on
// disk.
std::string Numor_Unpack_Folder(const std::string& temp_folder) {
    static std::string made;
    static std::string under;
    if (!made.empty() && under == temp_folder) {
        // lstat does not follow a link, so a remembered path that has since been removed, turned
        // into a link or come to belong to another user is not reused; a new folder is made
        // instead.
        struct stat st{};
        if (::lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return made;
    }
    std::string tmpl = Join_Path(temp_folder, "vtlo_numors_XXXXXX");
    // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a
    // null.
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back('\0');
    if (!::mkdtemp(b.data())) return std::string();
    made = b.data();
    under = temp_folder;
    return made;
}

bool Unpack_Numor_File(const std::string& command, const std::string& temp_folder, const std::string& compressed,
                       std::string_view base_name, std::string& unpacked, int& status, std::string* error) {
    unpacked.clear();
    status = -1;
    if (error) error->clear();
    if (!Is_Safe_Basename(base_name)) {
        if (error) *error = "unsafe name " + std::string(base_name);
        return false;
    }
    std::string folder = Numor_Unpack_Folder(temp_folder);
    if (folder.empty()) {
        if (error) *error = "no private folder under " + temp_folder;
        return false;
    }
    // A copy left by an earlier call is removed first, so that the check after the run does not
    // take old output for new.
    std::string target = Join_Path(folder, base_name);
    ::unlink(target.c_str());
    std::vector<std::string> argv = split_words(command);
    if (argv.empty()) argv = split_words("7z e -y -so");
    // Added after the split, so a compressed path with blanks in it stays one argument.
    argv.push_back(compressed);
    std::string why;
    status = Run_Program(argv, target, &why);
    struct stat st{};
    // Exit status 0 alone is not enough: an unpacker that ends well but writes nothing counts as
    // failed.
    bool written = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (status != 0 || !written) {
        ::unlink(target.c_str());
        if (error) *error = why.empty() ? (status == 0 ? "nothing written" : "exit status") : why;
        return false;
    }
    unpacked = target;
    return true;
}

namespace {

// The line ends in p[0..n), sixteen bytes at a time.
std::size_t Count_Line_Ends(const char* p, std::size_t n) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const Bytes nl = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                      '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
    std::size_t count = 0, i = 0;
    while (n - i >= 16) {
        // at most 255 turns a sum, so that no lane overflows
        Bytes sum = {};
        // A lane of v == nl is all ones where the byte is a line end; & 1 turns that into 1, so
        // each lane of sum counts the line ends at its own position. The lanes are added into
        // count before a 256th turn could wrap one to 0.
        for (int turn = 0; turn < 255 && n - i >= 16; ++turn, i += 16) {
            Bytes v;
            std::memcpy(&v, p + i, 16);
            sum += static_cast<Bytes>(v == nl) & 1;
        }
        for (int k = 0; k < 16; ++k) count += sum[k];
    }
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The offset in p[0..n) just after its k-th line end, which it holds (k >= 1).
std::size_t After_Line_End(const char* p, std::size_t n, std::size_t k) {
    // The caller must have counted at least k line ends in the range, because the result of memchr
    // is used without a test for null. For "a\nb\nc" and k = 2 the result is 4, the offset of 'c'.
    const char* at = p;
    for (;;) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(p + n - at))) + 1;
        if (--k == 0) return static_cast<std::size_t>(at - p);
    }
}

// Line ends are counted this many bytes at a time (a part of a frame's
// lines), then the last ones found one by one.
constexpr std::size_t Count_Block = std::size_t{1} << 16;

}  // namespace

long long Skip_Numor_Lines(std::FILE* fp, long long start, int32_t nlines) {
    // The position is tried even when there is nothing to skip, so a bad start gives -1 rather
    // than start.
    if (!fp || start < 0 || ::fseeko(fp, static_cast<off_t>(start), SEEK_SET) != 0) return -1;
    if (nlines <= 0) return start;
    std::size_t left = static_cast<std::size_t>(nlines);
    // The file's bytes in memory where it can be mapped: counted in place.
    const File_View view(fp, start);
    if (!view.empty()) {
        const char* p = view.data();
        const std::size_t n = view.size();
        for (std::size_t at = 0; at < n;) {
            const std::size_t take = std::min<std::size_t>(Count_Block, n - at);
            const std::size_t here = Count_Line_Ends(p + at, take);
            // The block holds the wanted line end, which is what After_Line_End requires. With
            // start 100, at 65536 and a line end that finishes 10 bytes into the block, the result
            // is 65646.
            if (here >= left) return start + static_cast<long long>(at + After_Line_End(p + at, take, left));
            left -= here;
            at += take;
        }
        // The bytes ran out. Just one missing line end is made good by an unfinished last line:
        // "a\nb" has two lines, so nlines 2 gives start + 3 and nlines 3 gives -1.
        return left == 1 && p[n - 1] != '\n' ? start + static_cast<long long>(n) : -1;
    }
    thread_local std::vector<char> block(Count_Block);
    long long at = start;  // offset of the block
    // False until something is read, so a start at the end of the file gives -1 for one line.
    bool partial = false;  // bytes after the last line end passed
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), fp);
        // the end of the file: a last line without a line end counts
        if (got == 0) return left == 1 && partial ? at : -1;
        const std::size_t here = Count_Line_Ends(block.data(), got);
        if (here >= left) return at + static_cast<long long>(After_Line_End(block.data(), got, left));
        left -= here;
        // Only the last byte of the newest block matters: it tells whether an unfinished line is
        // open if the file ends here.
        partial = block[got - 1] != '\n';
        at += static_cast<long long>(got);
    }
}

uint64_t Numor_Lookups = 0;

namespace {

bool Six_Digits(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Passes(const std::filesystem::directory_entry& e, Numor_File_Test test) {
    std::error_code ec;
    // the entry's own kind, or its target's for a link
    if (test == Numor_File_Test::Regular) return e.is_regular_file(ec);
    // With an error code these tests do not throw; a link whose target is gone does not exist here
    // and fails.
    return e.exists(ec) && !e.is_directory(ec);
}

// Calls each for every entry of the folder: 1 listed, 0 not there, -1 there
// but not listed whole.
template <class Each>
int List_Folder(const std::string& path, Each each) {
    namespace fs = std::filesystem;
    // Counted before the folder is opened, so one that is not there counts as well.
    ++Numor_Lookups;
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ? 0 : -1;
    // A failed increment makes the iterator equal to end, so the loop just stops; ec then tells a
    // listing cut short from a complete one, though each has already seen the earlier entries.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) each(*it);
    return ec ? -1 : 1;
}

}  // namespace

// When this returns false, numors may already hold part of the result, unsorted, and must not be
// used.
bool Numors_In_Folders(const std::vector<Numor_Folder>& folders, Numor_File_Test test, std::vector<int32_t>& numors) {
    numors.clear();
    // The numor files of one folder; digit: the second digit they must have, or 0.
    auto take = [&](const std::string& path, bool compressed, char digit) {
        return List_Folder(path, [&](const std::filesystem::directory_entry& e) {
            const std::string name = e.path().filename().string();
            const std::string_view six = std::string_view(name).substr(0, 6);
            const bool plain = name.size() == 6;
            const bool z = compressed && name.size() == 8 && name.compare(6, 2, ".Z") == 0;
            // Passes comes last because it may have to ask the file system, while the name tests
            // cost nothing. For the sub-folder ending in 1 the digit test keeps 012345 and drops
            // 023456.
            if (!(plain || z) || !Six_Digits(six) || (digit != 0 && six[1] != digit) || !Passes(e, test)) return;
            int32_t n = 0;
            for (char c : six) n = n * 10 + (c - '0');
            numors.push_back(n);
        });
    };
    std::vector<std::string> listed;
    for (const Numor_Folder& f : folders) {
        // The first entry for a path decides its sub_prefix and compressed; later entries with the
        // same path are passed over.
        if (std::find(listed.begin(), listed.end(), f.path) != listed.end()) continue;
        listed.push_back(f.path);
        if (f.sub_prefix.empty()) {
            if (take(f.path, f.compressed, 0) < 0) return false;
            continue;
        }
        std::vector<std::string> subs;
        const int r = List_Folder(f.path, [&](const std::filesystem::directory_entry& e) {
            const std::string name = e.path().filename().string();
            if (name.size() == f.sub_prefix.size() + 1 && name.compare(0, f.sub_prefix.size(), f.sub_prefix) == 0 &&
                name.back() >= '0' && name.back() <= '9')
                subs.push_back(name);
        });
        if (r < 0) return false;
        for (const std::string& s : subs)
            if (take(Join_Path(f.path, s), f.compressed, s.back()) < 0) return false;
    }
    std::sort(numors.begin(), numors.end());
    // A numor can turn up in two folders, or both plain and as ".Z"; unique drops only neighbours,
    // hence the sort before it.
    numors.erase(std::unique(numors.begin(), numors.end()), numors.end());
    return true;
}

bool First_Numor_Present(const std::vector<std::array<int32_t, 2>>& intervals, const std::vector<int32_t>& present,
                         const std::function<bool(int32_t)>& look) {
    // The binary search needs present ascending. An interval whose first is above its last yields
    // nothing, and a numor in two overlapping intervals is handed to look twice.
    for (const auto& iv : intervals)
        for (auto it = std::lower_bound(present.begin(), present.end(), iv[0]); it != present.end() && *it <= iv[1];
             ++it)
            if (look(*it)) return true;
    return false;
}

// Trying the first numor on its own spares listing the folders when it is there. The turn-by-turn
// search at the end counts in 64 bits, so an interval that ends at the largest int32_t still
// finishes.
bool First_Numor_Found(const std::vector<std::array<int32_t, 2>>& intervals, Numor_File_Test test,
                       const std::function<bool(int32_t)>& look,
                       const std::function<bool(std::vector<Numor_Folder>&)>& folders) {
    // the list without its first numor, which is looked up first
    std::vector<std::array<int32_t, 2>> rest;
    std::optional<int32_t> first;
    for (const auto& iv : intervals) {
        if (iv[0] > iv[1]) continue;
        if (first) {
            rest.push_back(iv);
            continue;
        }
        first = iv[0];
        // The first numor is taken off its interval: {3,6} leaves {4,6}, and {5,5} leaves nothing.
        // The + 1 cannot overflow, since iv[0] is below iv[1].
        if (iv[0] < iv[1]) rest.push_back({iv[0] + 1, iv[1]});
    }
    if (!first) return false;
    if (look(*first)) return true;
    // Where the first was looked for, every other is.
    std::vector<Numor_Folder> where;
    if (!folders(where)) return false;
    std::vector<int32_t> present;
    // present is used only when every folder was listed; a partial list could hide a numor that
    // exists.
    if (Numors_In_Folders(where, test, present)) return First_Numor_Present(rest, present, look);
    // A folder that is there could not be listed: each numor in turn.
    for (const auto& iv : rest)
        for (int64_t n = iv[0]; n <= iv[1]; ++n)
            if (look(static_cast<int32_t>(n))) return true;
    return false;
}

std::string Wavelength_Off_Note(std::string_view source, float own, float taken, std::string_view taken_from) {
    auto usable = [](float w) { return std::isfinite(w) && w > 0.0f; };
    if (!usable(own) || !usable(taken)) return std::string();
    // The difference is measured against the wavelength taken, so the order counts: own 1.1
    // against taken 1 is 10 %, own 1 against taken 1.1 is 9.09 %.
    const double off = std::fabs(double(own) - double(taken)) / double(taken);
    if (!(off > Wavelength_Off_Fraction)) return std::string();
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.3g", 100.0 * off);
    return std::string(source) + " gives the wavelength " + Fmt_Short(own) + ", " + percent + " % from the wavelength " +
           Fmt_Short(taken) + " the run takes" + (taken_from.empty() ? std::string() : " (" + std::string(taken_from) + ")");
}

}  // namespace vtlo
