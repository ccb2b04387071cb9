// The superspace-group database: the slots of the 322 Bravais classes and the
// 16697 superspace groups, their creation and release, the reader of the whole
// data file "ssg_datafile.txt" and the reading of one group by number or label
// through "SSG_Labels.txt" and "class+group_pos.txt".
//
// The store holds only what has been read: a class or group slot takes memory
// once a reader writes into it, and the pair data of a group only when the
// whole-file reader fills them. Every slot is reached through an accessor named
// after the slot; a slot that was never written reads as zeros and blanks,
// exactly as a freshly cleared fixed-size table would. Indices are 1-based;
// an index outside a slot's extents sets Lib_Error (ierr 1, a message naming
// the slot and the index) and the accessor returns 0 or an empty text, so no
// read ever leaves the store.
//
// Texts are held cut to their slot length (5, 50, 13 and 60 characters) and
// without their trailing blanks; an empty text is an all-blank slot.
//
// The store is process-wide and not guarded: one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtlo {

// Extents of the store.
inline constexpr int32_t SSG_Max_Classes = 322;    // Bravais classes
inline constexpr int32_t SSG_Max_Groups = 16697;   // superspace groups
inline constexpr int32_t SSG_Max_Nmod = 3;         // modulation dimensions
inline constexpr int32_t SSG_Max_List = 3;         // entries of a class list
inline constexpr int32_t SSG_Max_Centring = 16;    // centring vectors of a class
inline constexpr int32_t SSG_Max_Ops = 48;         // operators of a group
inline constexpr int32_t SSG_Max_Pairs = 50;       // matrix-vector pairs of a group
inline constexpr int32_t SSG_Max_Dim = 7;          // order of an augmented operator (nmod + 4)

// Lengths of the text slots.
inline constexpr std::size_t SSG_Class_Label_Len = 5;
inline constexpr std::size_t SSG_Class_Symbol_Len = 50;
inline constexpr std::size_t SSG_Group_Label_Len = 13;
inline constexpr std::size_t SSG_Group_Symbol_Len = 60;

// ---------------------------------------------------------------------------
// Store state and lifecycle

// True once Allocate_SSG_DBase has run (and after a complete Read_SSG_DBase),
// false again after Deallocate_SSG_DBase. It says nothing about which slots
// have been read.
bool SSG_DBase_Allocated();

// Number of Bravais classes given in the file (set by both readers) and number
// of groups (set only by Read_SSG_DBase). Neither changes on allocation or
// release.
int32_t ssg_nclasses();
int32_t ssg_ngroups();

// Creates the store with every slot cleared; does nothing when it already
// exists (the content stays). Does not touch Lib_Error.
void Allocate_SSG_DBase();

// Releases the store; does nothing when it does not exist. Afterwards every
// slot reads as cleared. Does not touch Lib_Error.
void Deallocate_SSG_DBase();

// ---------------------------------------------------------------------------
// Class slots, n = 1..322

int32_t ssg_class_nmod(int32_t n);                 // modulation dimensions of the class
int32_t ssg_class_value2(int32_t n);               // second value after the class number
int32_t ssg_class_value3(int32_t n);               // third value after the class number
int32_t ssg_class_nlist(int32_t n);                // length (0..3) of the class list
int32_t ssg_class_list(int32_t j, int32_t n);      // j = 1..3
std::string ssg_class_label(int32_t n);            // at most 5 characters
std::string ssg_class_symbol(int32_t n);           // at most 50 characters
// element (i, l) of matrix k of the class; i, l, k = 1..3
int32_t ssg_class_matrix(int32_t i, int32_t l, int32_t k, int32_t n);
int32_t ssg_class_ncentring(int32_t n);            // number of centring vectors, 0..16
// element i (1..7) of centring vector l (1..16): elements 1..nmod+3 are the
// numerators, element nmod+4 the common denominator
int32_t ssg_class_centring(int32_t i, int32_t l, int32_t n);

// ---------------------------------------------------------------------------
// Group slots, g = 1..16697

int32_t ssg_group_value1(int32_t g);               // first value after the group number
int32_t ssg_group_class(int32_t g);                // Bravais class of the group
int32_t ssg_group_parent(int32_t g);               // parent space-group number
std::string ssg_group_label(int32_t g);            // at most 13 characters
std::string ssg_group_symbol(int32_t g);           // at most 60 characters
int32_t ssg_group_nops(int32_t g);                 // number of operators, 0..48
// element (i, l) (row i, column l, 1..7) of operator k (1..48): the augmented
// matrix of order D = nmod + 4, column D the translation numerators and
// element (D, D) the common denominator
int32_t ssg_group_ops(int32_t i, int32_t l, int32_t k, int32_t g);
int32_t ssg_group_npairs(int32_t g);               // matrix-vector pairs, 0..50
// element (i, l) (1..6) of the matrix of pair k (1..50), order nmod + 3
int32_t ssg_group_pair_matrix(int32_t i, int32_t l, int32_t k, int32_t g);
// element i (1..7) of the vector of pair k (1..50), nmod + 4 elements
int32_t ssg_group_pair_vector(int32_t i, int32_t k, int32_t g);

// ---------------------------------------------------------------------------
// Record starts: line number in "ssg_datafile.txt" of the first line of the
// entry of group g (1..16697) and of class n (1..322).

int32_t ssg_group_start(int32_t g);
int32_t ssg_class_start(int32_t n);

// ---------------------------------------------------------------------------
// Readers

// Reads the whole of "ssg_datafile.txt": every class, every group with its
// pairs, and the start lines of their entries. The folder is the folder
// argument when given (an empty one means the working folder), else the value
// of the variable named by the variable argument (default VANTELO_DB), else
// <MERIDEX>/Databases/. Clears Lib_Error on entry; on failure ierr is 1 and msg
// says why (the file, record and entry for a bad value), the slots read before
// the failure stay.
void Read_SSG_DBase(std::optional<std::string_view> folder = std::nullopt,
                    std::optional<std::string_view> variable = std::nullopt);

// Reads one group, named by its number ("12" alone; "12 abc" is looked up as
// a label) or by its label as listed in "SSG_Labels.txt", together with every
// Bravais class, through the position index "class+group_pos.txt". num gets
// the group number. The folder is the folder argument when given, else the
// value of the variable named by the variable argument (default VANTELO_DB);
// there is no further fallback. The folder lookup runs before Lib_Error is
// cleared, so its failure leaves the record's other fields as they were. The
// pair slots and ssg_ngroups are not touched.
void Read_Single_SSG(std::string_view label, int32_t& num,
                     std::optional<std::string_view> folder = std::nullopt,
                     std::optional<std::string_view> variable = std::nullopt);

}  // namespace vtlo
