// Console messages, the fatal stop and the text module's state.
#include "legacy/foundation/vtlo_messages.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

// Writes console lines and stores the text module's shared state. Legacy_Error_Message and
// Legacy_Info_Message send their lines through report_line, while the print and wait routines
// write straight to standard output. The error flag and its message are set and cleared as a pair.
// The message buffer works by its count: lines are appended after it until the count is set back.
bool Legacy_Text_Error = false;
vtlo::Fixed_String Legacy_Text_Error_Message(Legacy_Text_Message_Len);
int32_t Legacy_FindFMT_Code = 0;
int32_t Legacy_Data_Line_Number = 0;
Legacy_Message_Buffer_Type Legacy_Message_Buffer;

namespace {

// One line on the unit, or on standard output when nothing is connected to it.
void report_line(int32_t unit, std::string_view line) {
    // The connection test comes first, so no write is tried on an unconnected unit; a write that
    // fails also falls back to standard output.
    if (!vtlo::Unit_Connected(unit) || !vtlo::Write_Line(unit, line).ok()) vtlo::Write_Line(vtlo::Unit_Stdout, line);
}

// One line from standard input, discarded, only on a terminal.
void wait_for_enter() {
    // Without this test a batch run would swallow a line of its piped input.
    if (::isatty(STDIN_FILENO) != 1) return;
    std::string ignored;
    std::getline(std::cin, ignored);
}

}  // namespace

void Legacy_Error_Message(std::string_view text, std::optional<int32_t> unit, std::optional<std::string_view> routine,
                          std::optional<bool> fatal) {
    const int32_t u = unit.value_or(vtlo::Unit_Stdout);
    if (routine) report_line(u, " => Error in Subroutine: " + std::string(vtlo::Trim_Right(*routine)));
    report_line(u, " => Message Error: " + std::string(vtlo::Trim_Right(text)));
    if (!fatal.value_or(false)) return;
    report_line(u, " => Fatal error: the program stops here.");
    vtlo::Write_Line(vtlo::Unit_Stdout, "");
    vtlo::Write_Line(vtlo::Unit_Stdout, " => Press <enter> to finish ");
    wait_for_enter();
    // Units are closed after the wait, then the C streams are flushed. std::exit does not unwind
    // the stack, so destructors of the callers' local objects do not run.
    vtlo::Close_All_Units();
    std::fflush(nullptr);
    std::exit(1);
}

void Legacy_Info_Message(std::string_view text, std::optional<int32_t> unit) {
    report_line(unit.value_or(vtlo::Unit_Stdout), " => " + std::string(text));
}

void Legacy_Print_Message(std::string_view text) {
    const std::string_view t = vtlo::Trim_Right(text);
    // The empty case must come first, because the next test reads t[0].
    if (t.empty()) {
        vtlo::Write_Line(vtlo::Unit_Stdout, "  ");
    } else if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) {
        vtlo::Write_Line(vtlo::Unit_Stdout, t);
    } else {
        vtlo::Write_Line(vtlo::Unit_Stdout, " =>" + std::string(t));
    }
}

void Legacy_Print_Text(std::string_view text) { vtlo::Write_Line(vtlo::Unit_Stdout, vtlo::Trim_Right(text)); }

void Legacy_Wait_Message(std::optional<std::string_view> prompt) {
    vtlo::Write_Line(vtlo::Unit_Stdout, " ");
    if (prompt) vtlo::Write_Prompt(vtlo::Unit_Stdout, *prompt);
    wait_for_enter();
}

void Legacy_Reset_Messages(std::optional<int32_t> first) {
    Legacy_Data_Line_Number = first.value_or(0);
    Legacy_Message_Buffer.nlines = 0;
    for (vtlo::Fixed_String& l : Legacy_Message_Buffer.line) l.Clear();
}

void Legacy_Clear_String_Error() {
    Legacy_Text_Error = false;
    Legacy_Text_Error_Message.Clear();
}

void Legacy_Set_String_Error(std::string_view text) {
    Legacy_Text_Error = true;
    Legacy_Text_Error_Message = vtlo::Adjust_Left(text);
}

void Legacy_Add_Message_Line(std::string_view text) {
    if (Legacy_Message_Buffer.nlines >= Legacy_Buffer_Lines) return;
    // The count goes up before the store because lines are numbered from 1: after a reset the
    // first text lands in line(1).
    ++Legacy_Message_Buffer.nlines;
    Legacy_Message_Buffer.line(static_cast<std::size_t>(Legacy_Message_Buffer.nlines)) = text;
}

}  // namespace vtlo_legacy
