// String utilities: words, positions, paths, the date text, replacing and
// sorting, and the error record left as it was by every successful call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include <pthread.h>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

using namespace vtlo;

namespace {

// An earlier failure that a successful call must leave in place.
void set_old_error() {
    // Lib_Error is shared by the whole program, so clearing it first removes whatever an earlier
    // test left behind. Set_Error then fills all three fields, flag included, which the
    // word-splitting failures further down do not do.
    Clear_Error();
    Set_Error(7, "old failure");
}

// Called after the function under test. It checks all three fields, so a call that resets even one
// of them is noticed.
void expect_old_error() {
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 7);
    EXPECT_EQ(Lib_Error.msg, "old failure");
}

}  // namespace

// ---- Get_Words ----

struct Words_Case {
    const char* name;
    std::string line;
    // With nullopt only blanks and tabs separate words. A given character separates in addition to
    // them, as in x, tab, y,z with a comma, which gives three words.
    std::optional<char> sep;
    std::vector<std::string> words;
};

// Each case runs against a recorded failure and a pre-filled array, so the loop checks the words,
// the count, the unused elements and the error record together.
TEST(GetWords, SplitsLinesAndLeavesEarlierErrorAlone) {
    const std::vector<Words_Case> cases = {
        {"blanks around words", "  abc   de", std::nullopt, {"abc", "de"}},
        {"empty line", "", std::nullopt, {}},
        {"blank line", "     ", std::nullopt, {}},
        {"separator with a blank after one", "abc;def ;ghi", ';', {"abc", "def", "ghi"}},
        {"tab separates like a blank", "ab\tcd", std::nullopt, {"ab", "cd"}},
        {"tab and separator together", "x\ty,z", ',', {"x", "y", "z"}},
        {"blank separator is the blank", "a b", ' ', {"a", "b"}},
        {"quoted first word keeps inner blanks", "\"a b  c\" de", std::nullopt, {"a b  c", "de"}},
        {"letters glued to the closing quote start the next word", "\"a b\"cd e", std::nullopt, {"a b", "cd", "e"}},
        {"leading blanks inside quotes are dropped", "\"  lead\" x", std::nullopt, {"lead", "x"}},
        {"tab inside quotes becomes a blank", "\"a\tb\"", std::nullopt, {"a b"}},
        {"quote inside a word is an ordinary character", "ab\"cd\" e", std::nullopt, {"ab\"cd\"", "e"}},
        {"empty quoted word stops quietly", "ab \"\" cd ef", std::nullopt, {"ab"}},
        {"one-character line", "x", std::nullopt, {"x"}},
        {"long path whole", "file /a/very/long/" + std::string(300, 'p') + ".nxs", std::nullopt,
         {"file", "/a/very/long/" + std::string(300, 'p') + ".nxs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_old_error();
        // Ten elements are more than any case here needs, so the array-full error cannot arise.
        // The marker text shows whether the call writes past the words it counted.
        std::vector<std::string> dire(10, "untouched");
        // A count that no call can return, so the empty and blank lines pass only if the call
        // really stores 0.
        int32_t ic = -5;
        Get_Words(c.line, dire, ic, c.sep);
        expect_old_error();
        // ASSERT leaves the whole test at the first wrong count, because comparing the words after
        // that would only add noise.
        ASSERT_EQ(ic, static_cast<int32_t>(c.words.size()));
        for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(dire[i], c.words[i]) << i;
        for (std::size_t i = c.words.size(); i < dire.size(); ++i) EXPECT_EQ(dire[i], "untouched") << i;
    }
}

// The word before the open quote is stored and counted, then reading stops: second and third are
// not delivered. The failure shows in ierr and msg while flag stays false, so a caller that tests
// only flag would miss it.
TEST(GetWords, UnbalancedQuoteKeepsTheWordsBefore) {
    Clear_Error();
    std::vector<std::string> dire(5);
    int32_t ic = 0;
    Get_Words("first \"second third", dire, ic);
    EXPECT_EQ(ic, 1);
    EXPECT_EQ(dire[0], "first");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Non balanced quotes!");
    EXPECT_FALSE(Lib_Error.flag);
}

// With room for two words, finding the third sets the count to 3 and ends the reading, so "four"
// is not counted. The count can therefore exceed the array size by one, and must not be used as an
// index limit before ierr has been checked.
TEST(GetWords, TooManyWordsFillTheArrayAndCountOneMore) {
    Clear_Error();
    std::vector<std::string> dire(2);
    int32_t ic = 0;
    Get_Words("one two three four", dire, ic);
    EXPECT_EQ(ic, 3);
    EXPECT_EQ(dire[0], "one");
    EXPECT_EQ(dire[1], "two");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Dimension of DIRE exceeded");
    EXPECT_FALSE(Lib_Error.flag);
}

// The last argument limits each word to 4 characters: abcdefgh becomes abcd, and the quoted "ab
// cdefg" becomes "ab c" with its inner blank counted. The cut is silent, with ierr left at 0.
TEST(GetWords, WordsAreCutToTheElementLength) {
    Clear_Error();
    std::vector<std::string> dire(3);
    int32_t ic = 0;
    Get_Words("abcdefgh \"ab cdefg\" xy", dire, ic, std::nullopt, 4);
    ASSERT_EQ(ic, 3);
    EXPECT_EQ(dire[0], "abcd");
    EXPECT_EQ(dire[1], "ab c");
    EXPECT_EQ(dire[2], "xy");
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// ---- Cut_Word ----

TEST(CutWord, MovesTheFirstWordOut) {
    struct Case {
        std::string line;
        std::string word;
        int32_t word_len;
        std::string rest;  // the line afterwards, compared trimmed
        // The trimmed length of what remains, not the size of the string. For "w1 w2   w3  " the
        // rest "w2   w3" gives 7, while the string itself stays 12 characters long.
        int32_t nlong;
    };
    // Quotes have no meaning here, unlike in Get_Words: "a b" in quotes is split at its inner
    // blank, and the word taken keeps the opening quote.
    const std::vector<Case> cases = {
        {"  1234  abc", "1234", 4, "abc", 3},
        {"single", "single", 6, "", 0},
        {"", "", 0, "", 0},
        {"    ", "", 0, "", 0},
        {"x", "x", 1, "", 0},
        {"\"a b\" c", "\"a", 2, "b\" c", 4},
        {"w1 w2   w3  ", "w1", 2, "w2   w3", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        set_old_error();
        // Cut_Word changes its argument in place, so it works on a copy and the original stays
        // available for the length check.
        std::string line = c.line;
        // The impossible starting values prove that all outputs are written for an empty line too,
        // where the word is empty and both lengths are 0.
        int32_t nlong = -1, wl = -1;
        std::string word = "junk";
        Cut_Word(line, &nlong, &word, &wl);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(wl, c.word_len);
        EXPECT_EQ(nlong, c.nlong);
        EXPECT_EQ(line.size(), c.line.size()) << "the line keeps its length";
        EXPECT_EQ(std::string(Trim_Right(line)), c.rest);
        // An empty or all-blank line has no first character to test, so both count as
        // left-adjusted.
        EXPECT_TRUE(line.empty() || line[0] != ' ' || Len_Trim(line) == 0) << "left-adjusted";
        expect_old_error();
    }
    // Without the optional outputs only the line changes.
    std::string line = "  ab cd";
    // Seven characters go in: ab is removed, cd moves to the front, and five blanks fill the line
    // up to seven again.
    Cut_Word(line);
    EXPECT_EQ(line, "cd     ");
}

// ---- Positions and counts ----

TEST(SeparatorPos, SkipsQuotedStretches) {
    // Expected positions count from 1. In a,"b,c",d the commas stand at 2, 5 and 8, and the one at
    // 5 is skipped because it lies between quotes.
    struct Case {
        std::string line;
        char car;
        std::vector<int32_t> want;
    };
    const std::vector<Case> cases = {
        {"a,\"b,c\",d", ',', {2, 8}},
        {"x:y:z", ':', {2, 4}},
        {"\"a,b", ',', {}},               // an unclosed quote runs to the end
        {"a,b \",\" ,", ',', {2, 9}},
        {"   ", ',', {}},
        {"a b c   ", ' ', {2, 4}},        // only up to the trimmed length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Filled with 99 so that the zeroing of the elements after the last position is visible.
        std::vector<int32_t> pos(4, 99);
        int32_t n = -1;
        Get_Separator_Pos(c.line, c.car, pos, n);
        ASSERT_EQ(n, static_cast<int32_t>(c.want.size()));
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(pos[i], c.want[i]);
        for (std::size_t i = c.want.size(); i < pos.size(); ++i) EXPECT_EQ(pos[i], 0) << "zeroed";
    }
    // An array too small grows instead of losing positions.
    std::vector<int32_t> small(1);
    int32_t n = 0;
    // The vector is enlarged from one element to three by the call, so pointers or iterators into
    // it must not be kept across it.
    Get_Separator_Pos("a,b,c,d", ',', small, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(small, (std::vector<int32_t>{2, 4, 6}));
}

// The two functions treat overlaps differently. In "aaaa" the count of "aa" is 2, as each match is
// consumed, while the position search moves on by one character and reports 1, 2 and 3. The count
// is therefore no measure of how many positions will come back.
TEST(Substrings, CountAndPositions) {
    EXPECT_EQ(Count_Substring("aaaa", "aa"), 2);
    // Trailing blanks of both arguments are ignored, so "aa  " searches for "aa". This is also why
    // a search text made of blanks alone has nothing left to match.
    EXPECT_EQ(Count_Substring("aaaa   ", "aa  "), 2);
    EXPECT_EQ(Count_Substring("x+y+z", "+"), 2);
    EXPECT_EQ(Count_Substring("abc", "d"), 0);
    EXPECT_EQ(Count_Substring("abc", "   "), 0) << "a blank substring counts nothing";
    EXPECT_EQ(Count_Substring("a  b", " "), 0);

    // The same vector serves all the calls below. It starts empty and grows to three elements in
    // the first, which is why the second, with two matches, still has a pos[2] to set to zero.
    std::vector<int32_t> pos;
    int32_t n = 0;
    Get_Substring_Pos("aaaa", "aa", pos, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(pos, (std::vector<int32_t>{1, 2, 3}));
    Get_Substring_Pos("ab ab  ", "ab ", pos, n);  // trimmed substring, trimmed line
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pos[0], 1);
    EXPECT_EQ(pos[1], 4);
    EXPECT_EQ(pos[2], 0) << "old element zeroed";
    Get_Substring_Pos("", "a", pos, n);
    EXPECT_EQ(n, 0);
    // A search text longer than the line must give 0 and not run past the end of the line.
    Get_Substring_Pos("abc", "abcd", pos, n);
    EXPECT_EQ(n, 0);
}

// ---- Case, packing, stripping ----

TEST(CaseAndPacking, KeepLengthsAndOtherCharacters) {
    // The other characters are chosen next to the letter ranges: { follows z directly, and in the
    // lower-case check @ precedes A and [ follows Z. A range test that is off by one would change
    // them.
    EXPECT_EQ(Upper_Case("ab1 -z{}~  "), "AB1 -Z{}~  ");
    EXPECT_EQ(Upper_Case("\xe9t\xe9"), "\xe9T\xe9") << "bytes above 127 unchanged";
    EXPECT_EQ(Lower_Case("AB1 -Z[]@  "), "ab1 -z[]@  ");
    EXPECT_EQ(Upper_Case(""), "");

    // The result is as long as the trimmed input: "a  b  c " trims to 7 characters, so the three
    // letters are followed by four blanks. By the same rule an all-blank text packs to an empty
    // one.
    EXPECT_EQ(Pack_String("a  b  c "), "abc    ");
    EXPECT_EQ(Pack_String("a  b  c ").size(), 7u);
    EXPECT_EQ(Pack_String("a\tb"), "a\tb") << "a tab is not a blank";
    EXPECT_EQ(Pack_String("    "), "");
    EXPECT_EQ(Pack_String("  x"), "x  ");
}

// A match gives a result padded to the trimmed input length: "abc.def.ghi" has 11 characters, the
// last dot is the 8th, so 7 characters are kept and 4 blanks added. Without a match the trimmed
// text comes back unpadded. A match at the very start leaves blanks only.
TEST(StripString, PartBeforeTheLastOccurrence) {
    EXPECT_EQ(Strip_String("abc.def.ghi  ", ". "), "abc.def    ");
    EXPECT_EQ(Strip_String("abc.def.ghi  ", ". ").size(), 11u);
    EXPECT_EQ(Strip_String("abc  ", "x"), "abc");
    EXPECT_EQ(Strip_String(".abc", "."), "    ");
}

// ---- Paths ----

TEST(PathParts, SplitAtEitherSeparator) {
    // The cut comes after the last separator of either kind, so the two kinds may be mixed. The
    // separator belongs to the directory, and joining both results restores any path that has one.
    struct Case {
        std::string path, dir, file;
    };
    const std::vector<Case> cases = {
        {"data/scan.nxs", "data/", "scan.nxs"},
        {"C:\\data\\x.dat", "C:\\data\\", "x.dat"},
        {"a/b\\c", "a/b\\", "c"},
        {"a\\b/c", "a\\b/", "c"},
        {"name  ", " ", "name"},       // no separator: trimmed name, directory a blank
        {"dir/file  ", "dir/", "file  "},  // full length after the separator
        {"/", "/", ""},
        {"", " ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Get_Directory(c.path), c.dir);
        EXPECT_EQ(Get_Filename(c.path), c.file);
    }
}

TEST(PathParts, Extension) {
    // A name without a dot yields a single blank, whereas a name ending in a dot yields an empty
    // text, so the two can be told apart. The flag decides whether a found dot is included, except
    // that nothing after the dot gives an empty text either way.
    struct Case {
        std::string name;
        bool dotted;
        std::string ext;
    };
    const std::vector<Case> cases = {
        {"file.dat", false, "dat"}, {"file.dat", true, ".dat"}, {"a.b.c", false, "c"},
        {"file.", false, ""},       {"file.", true, ""},        {"file", false, " "},
        {"file", true, " "},        {"x.ab  ", false, "ab  "},  {".hidden", false, "hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get_Extension(c.name, c.dotted), c.ext);
    }
}

// ---- Date and time ----

TEST(DateTime, LayoutFromAFixedClock) {
    struct Case {
        // The values are given in the order year, month, day, hour, minute, second, millisecond,
        // while the text puts the day first: 2026, 3, 7 is printed as 07/03/2026.
        Date_Time_Value when;
        std::string text;
    };
    // A number that does not fit its width is replaced by asterisks, so the text keeps its 36
    // characters. Year 12345 gives four of them and month -1 gives two; 1000 milliseconds give
    // six, covering the seconds and the point as well.
    const std::vector<Case> cases = {
        {{2026, 3, 7, 5, 4, 9, 42}, "Date: 07/03/2026  Time: 05:04:09.042"},
        {{1999, 12, 31, 23, 59, 59, 999}, "Date: 31/12/1999  Time: 23:59:59.999"},
        {{2000, 1, 1, 0, 0, 0, 0}, "Date: 01/01/2000  Time: 00:00:00.000"},
        {{12345, 1, 1, 0, 0, 0, 1000}, "Date: 01/01/****  Time: 00:00:******"},
        {{2024, -1, 1, 0, 0, 0, 5}, "Date: 01/**/2024  Time: 00:00:00.005"},
    };
    for (const auto& c : cases) {
        std::string t = Get_Date_Time(c.when);
        EXPECT_EQ(t, c.text);
        EXPECT_EQ(t.size(), 36u);
    }
    // The real clock gives a different text on each run, so only the fixed characters and the
    // absence of asterisks can be checked.
    std::string now = Get_Date_Time();
    ASSERT_EQ(now.size(), 36u);
    EXPECT_EQ(now.substr(0, 6), "Date: ");
    EXPECT_EQ(now.substr(16, 8), "  Time: ");
    EXPECT_EQ(now[8], '/');
    EXPECT_EQ(now[32], '.');
    EXPECT_EQ(now.find('*'), std::string::npos);
}

// ---- Arrays of texts ----

TEST(EqualStringArrays, Cases) {
    const std::vector<std::string> a = {"x,y,z", "-x,-y,z", "y,x,z"};
    const std::vector<std::string> b = {"y,x,z  ", "x,y,z", "-x,-y,z"};
    const std::vector<std::string> c = {"x,y,z", "x,y,z", "x,y,z"};
    EXPECT_TRUE(Equal_String_Arrays(a, 3, b, 3)) << "same elements, other order, trailing blanks";
    EXPECT_FALSE(Equal_String_Arrays(a, 3, b, 2)) << "different counts";
    EXPECT_TRUE(Equal_String_Arrays(a, 0, b, 0));
    // A negative count behaves like zero: there is nothing to compare, so the arrays are equal.
    EXPECT_TRUE(Equal_String_Arrays({}, -1, {}, -1));
    // With repeated texts the order of the arguments matters. Here "-x,-y,z" from the first array
    // has no partner in the second, but with the arguments exchanged each "x,y,z" finds one.
    EXPECT_FALSE(Equal_String_Arrays(a, 3, c, 3));
    EXPECT_TRUE(Equal_String_Arrays(c, 3, a, 3)) << "each of the first found in the second";
    EXPECT_FALSE(Equal_String_Arrays(a, 4, b, 4)) << "a count beyond the arrays";
}

// ---- Replace_Substring ----

TEST(ReplaceSubstring, BothMethods) {
    struct Case {
        const char* name;
        std::string line, search, repl, want, warning;
    };
    // A successful call stores one blank in the warning, not an empty text.
    const std::string no = " ";
    // The line never changes its length. "a-b   " has 6 characters, so "a+=b" is padded with two
    // blanks, while "a-b" has room only for "a+=" and loses its b.
    const std::vector<Case> cases = {
        // replacement without the search text
        {"simple", "the cat sat", "at", "og", "the cog sog", no},
        {"longer replacement, line keeps its length", "a-b   ", "-", "+=", "a+=b  ", no},
        {"result cut to the line", "a-b", "-", "+=", "a+=", no},
        {"shorter replacement", "x, y, z   ", ", ", ",", "x,y,z     ", no},
        {"no occurrence", "nothing here", "zz", "y", "nothing here", no},
        // replacement holding the search text
        {"doubling", "a-b-c     ", "-", "--", "a--b--c   ", no},
        {"blank before an occurrence dropped", "x = y     ", "=", "==", "x== y     ", no},
        {"replacement's trailing blank dropped inside", "a=b   ", "=", "= ", "a=b   ", no},
        {"... at every occurrence", "a=b=c   ", "=", "= ", "a=b=c   ", no},
        {"no occurrence, second method", "nothing here", "x", "xx", "nothing here", no},
        {"blank search text", "a b", " ", "", "a b", no},
        {"a blank that only comes back as padding", "ab  ", "b ", "", "a   ", no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = c.line;
        // Starting with other text proves that the call overwrites the warning even when there is
        // nothing to report.
        std::string warning = "old";
        Replace_Substring(line, c.search, c.repl, warning);
        EXPECT_EQ(line, c.want);
        EXPECT_EQ(warning, c.warning);
    }
}

// The piece before the sign has 1030 characters but only 1024 are kept. After them come "==" and
// "y", 1027 characters in all, and blanks fill the line to its old 1032. Hence the four x at 1020
// to 1023 directly before "==y".
TEST(ReplaceSubstring, WarnsWhenAPieceIsTooLong) {
    std::string line = std::string(1030, 'x') + "=y";
    std::string warning;
    Replace_Substring(line, "=", "==", warning);
    EXPECT_EQ(warning, " => Warning! ... string too long to be fetch into the splitted_string");
    EXPECT_EQ(line.size(), 1032u);
    EXPECT_EQ(line.substr(1020, 7), "xxxx==y");
}

// ---- Sorting ----

TEST(SortStrings, SortsByPaddedCharacterCodes) {
    // Texts are compared by character code as if the shorter one were padded with blanks. The
    // codes 49, 66, 95 and 97 give the order 1, B, _, a.
    struct Case {
        std::vector<std::string> in, out;
    };
    const std::vector<Case> cases = {
        {{"pear", "fig ", "kiwi"}, {"fig ", "kiwi", "pear"}},
        {{}, {}},
        {{"one"}, {"one"}},
        {{"b", "a"}, {"a", "b"}},
        {{"a", "B", "_", "1"}, {"1", "B", "_", "a"}},
        {{"ab", "a", "a\t"}, {"a\t", "a", "ab"}},  // tab (9) sorts before the blank padding
        {{"c", "a", "c", "b", "a"}, {"a", "a", "b", "c", "c"}},
    };
    for (const auto& c : cases) {
        auto v = c.in;
        Sort_Strings(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(SortStrings, LargeArraysInOrderReversedAndRandom) {
    // A fixed seed gives the same data on every run, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::vector<std::string> random(5000);
    for (auto& s : random) {
        // Texts of 1 to 6 characters from four letters give many duplicates and many texts that
        // are the start of another, which exercises both ties and the padding rule.
        s.resize(1 + rng() % 6);
        for (auto& ch : s) ch = static_cast<char>('a' + rng() % 4);
    }
    std::vector<std::string> sorted = random;
    // The library sort with the same comparison supplies the expected order. No text ends in a
    // blank, so texts that compare equal are identical and their relative order cannot affect the
    // result.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& x, const std::string& y) {
        return Compare_Padded(x, y) < 0;
    });
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    // Each input is a copy, because Sort_Strings works in place and the sorted array is still
    // needed for the comparison.
    for (auto input : {random, sorted, reversed}) {
        Sort_Strings(input);
        EXPECT_EQ(input, sorted);
    }
}

// Sorting an array already in order with a small stack: the first element as
// pivot splits off one element at a time, which must not make the recursion
// as deep as the array is long.
TEST(SortStrings, OrderedInputOnASmallStack) {
    std::vector<std::string> ordered(6000);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        char buf[32];
        // Leading zeros to seven digits make the text order agree with the numeric order, so the
        // array is already sorted.
        std::snprintf(buf, sizeof buf, "%07zu", i);
        ordered[i] = buf;
    }
    struct Job {
        std::vector<std::string> v;
    } job{ordered};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB shared by 6000 nested calls would leave about 43 bytes for each, so a recursion one
    // level deep per element would overflow the stack.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t th;
    // If no thread was started, th holds nothing to join, so the test must stop here.
    ASSERT_EQ(pthread_create(
                  &th, &attr,
                  [](void* p) -> void* {
                      Sort_Strings(static_cast<Job*>(p)->v);
                      return nullptr;
                  },
                  &job),
              0);
    // The thread works on job, a local variable of this function, so it must have ended before the
    // result is read or the function returns.
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.v, ordered);
}

// The split is the 1-based position where the right part begins: the left part is v[0] to
// v[split-2], the right part starts at v[split-1]. A value from 2 to the size means that neither
// part is empty, so a sort that recurses on both always gets shorter pieces.
TEST(PartitionStrings, SplitsAroundTheFirstElement) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::string> v(2 + rng() % 20);
        // Five possible one-letter texts in arrays of 2 to 21 elements produce many ties with the
        // first element, including arrays where all are equal.
        for (auto& s : v) s = std::string(1, static_cast<char>('a' + rng() % 5));
        auto before = v;
        int32_t split = 0;
        Partition_Strings(v, split);
        ASSERT_GE(split, 2);
        ASSERT_LE(split, static_cast<int32_t>(v.size()));
        for (int32_t i = 0; i < split - 1; ++i)
            for (int32_t j = split - 1; j < static_cast<int32_t>(v.size()); ++j)
                EXPECT_LE(Compare_Padded(v[i], v[j]), 0);
        // Sorting both copies removes the order, so equality means that no text was lost,
        // duplicated or altered.
        std::sort(before.begin(), before.end());
        auto after = v;
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << "a permutation";
    }
}

// ---- Text helpers ----

TEST(TextHelpers, PaddedConventions) {
    EXPECT_EQ(Len_Trim("ab  "), 2u);
    EXPECT_EQ(Len_Trim("   "), 0u);
    EXPECT_EQ(Len_Trim("a\t"), 2u);
    EXPECT_TRUE(Is_Blank(""));
    EXPECT_TRUE(Is_Blank("   "));
    EXPECT_FALSE(Is_Blank(" \t "));
    // Adjust_Left moves the leading blanks to the end and keeps the length, while Trim_Left
    // removes them and leaves trailing blanks alone.
    EXPECT_EQ(Adjust_Left("  ab"), "ab  ");
    EXPECT_EQ(Trim_Left("  a b  "), "a b  ");
    EXPECT_EQ(Trim_Both("  a b  "), "a b");
    EXPECT_EQ(Trim_Both("\ta b\t"), "\ta b\t") << "tabs are not blanks";
    for (std::string_view blank : {"", "   "}) {
        EXPECT_EQ(Trim_Left(blank), "");
        EXPECT_EQ(Trim_Both(blank), "");
    }
    EXPECT_EQ(Fixed_Text("abc", 5), "abc  ");
    EXPECT_EQ(Fixed_Text("abcdef", 3), "abc");
    EXPECT_EQ(Padded_Text("abc", 5), "abc  ");
    EXPECT_EQ(Padded_Text("abcdef", 3), "abcdef") << "never cut";
    EXPECT_TRUE(Equal_Padded("ab", "ab   "));
    EXPECT_FALSE(Equal_Padded("ab", " ab"));
    // The missing third character counts as a blank, code 32, against 128. Compared as signed
    // characters, 0x80 would be negative and the order would turn round.
    EXPECT_LT(Compare_Padded("ab", "ab\x80"), 0) << "unsigned character codes";
    EXPECT_GT(Compare_Padded("ab", "ab\t"), 0);
}
