// VTLO_UNITS: numbered input/output units, as the older generation uses
// them.
//
// Unit 6 is standard output and is always connected. Files are connected to
// units 7 to 499, either on the first free unit or on a unit the caller
// names; opening a unit that is connected first closes what it held. A unit
// carries one file in one of three forms: formatted (text lines),
// unformatted sequential (records framed by their 4-byte length before and
// after, little-endian on every machine) or stream (bytes).
//
// Every operation returns a Unit_Status: iostat 0 on success, Unit_End_Of_File
// (-1) at end of file, and a positive error number (errno, or one of the
// codes below) on an input/output error, with a message naming the unit.
// Nothing here touches an error record of either library generation, and
// nothing throws. A write to a unit that is not connected writes nothing and
// fails: no file is ever created by a write. Open units are flushed and closed
// when the process stops. The registry is guarded by one lock; a unit is not
// meant to be shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_format.h"

namespace vtlo {

inline constexpr int32_t Unit_Stdout = 6;
inline constexpr int32_t Unit_First = 7;   // first unit a file can be connected to
inline constexpr int32_t Unit_Last = 499;  // last one

inline constexpr int32_t Unit_End_Of_File = -1;
inline constexpr int32_t Unit_Err_Not_Connected = 9001;  // no file on the unit
inline constexpr int32_t Unit_Err_Bad_Unit = 9002;       // outside 7..499 (6 for writes)
inline constexpr int32_t Unit_Err_Wrong_Form = 9003;     // operation not of the unit's form
inline constexpr int32_t Unit_Err_Bad_Record = 9004;     // damaged record frame, or short read
inline constexpr int32_t Unit_Err_No_Free_Unit = 9005;   // units 7..499 all connected
inline constexpr int32_t Unit_Err_Read_Only = 9006;      // write to a file opened to read
inline constexpr int32_t Unit_Err_Not_Regular = 9007;    // read from a device or a pipe

struct Unit_Status {
    int32_t iostat = 0;   // 0, Unit_End_Of_File or an error number
    std::string message;  // empty on success
    bool ok() const { return iostat == 0; }
    bool end_of_file() const { return iostat == Unit_End_Of_File; }
    bool error() const { return iostat > 0; }
};

enum class Unit_Action {
    Read,       // an existing file, read only
    Create,     // a new file; fails when it exists
    Overwrite,  // created or emptied, read and write
    Append,     // created or kept, read and write, writes at the end
};

enum class Unit_Form { Formatted, Unformatted, Stream };

// The first unit of 7..499 with nothing connected, -1 when all are.
int32_t Free_Unit();

// Connects the file to the unit (7..499), closing what the unit held first.
// Only a regular file is connected to be read: a device or a pipe, which may
// never end (or, a pipe without a writer, hold the open itself), is refused
// with Unit_Err_Not_Regular.
Unit_Status Open_Unit(int32_t unit, std::string_view path, Unit_Action action,
                      Unit_Form form = Unit_Form::Formatted);
// The same on the first free unit; unit is set on success, -1 otherwise.
Unit_Status Open_Free_Unit(std::string_view path, Unit_Action action, int32_t& unit,
                           Unit_Form form = Unit_Form::Formatted);

// Whether a file is connected to the unit (6 always is).
bool Unit_Connected(int32_t unit);
// The unit the file is connected to (the same file under any spelling of its
// path, links included), or -1 when it is not connected.
int32_t Unit_Of_File(std::string_view path);
// The path the unit was opened with ("" when not connected).
std::string Unit_File_Name(int32_t unit);

// Closes the unit; closing a unit that is not connected does nothing and
// succeeds. Unit 6 cannot be closed (it is flushed).
Unit_Status Close_Unit(int32_t unit);
// Flushes what was written to the unit.
Unit_Status Flush_Unit(int32_t unit);

// Back to the start of the file.
Unit_Status Rewind_Unit(int32_t unit);
// Back by one line (formatted) or one record (unformatted); at the start of
// the file nothing happens.
Unit_Status Backspace_Unit(int32_t unit);

// Formatted units. The next line, kept whole without its line end ("\n" or
// "\r\n"); a last line without "\n" counts. At end of file line is empty and
// the status is Unit_End_Of_File.
Unit_Status Read_Line(int32_t unit, std::string& line);
// The text and a line end. Unit 6 is standard output.
Unit_Status Write_Line(int32_t unit, std::string_view line);
// The text without a line end (a prompt), flushed.
Unit_Status Write_Prompt(int32_t unit, std::string_view text);
// One formatted write: the records of Fmt(format, args...), each a line.
template <class... A>
Unit_Status Write_Fmt(int32_t unit, std::string_view format, const A&... args) {
    return Write_Line(unit, Fmt(format, args...));
}

// Unformatted sequential units: one record per call.
Unit_Status Write_Record(int32_t unit, const void* data, std::size_t bytes);
// The next record whole into data. A record longer than what remains of the
// file, or whose two length marks differ, is an error (Unit_Err_Bad_Record).
Unit_Status Read_Record(int32_t unit, std::vector<unsigned char>& data);
// The first bytes of the next record: at most max of them into data (got
// tells how many), the rest of the record skipped; nothing is sized by the
// length read from the file. A frame that is damaged (a length above
// 2^31 - 1, the file ending inside the record, two length marks that differ)
// is Unit_Err_Bad_Record, with got the bytes taken before the damage was met.
// length, when given, receives the record's length from its leading mark.
Unit_Status Read_Record_Head(int32_t unit, void* data, std::size_t max, std::size_t& got,
                             std::size_t* length = nullptr);

// Stream units: bytes at the current position; pos counts from 1.
Unit_Status Write_Bytes(int32_t unit, const void* data, std::size_t bytes);
// Exactly bytes bytes, or Unit_End_Of_File when the file ends first (what was
// there is read; got tells how many).
Unit_Status Read_Bytes(int32_t unit, void* data, std::size_t bytes, std::size_t* got = nullptr);
Unit_Status Seek_Unit(int32_t unit, std::size_t pos);

// Closes every unit (also done when the process stops).
void Close_All_Units();

}  // namespace vtlo
