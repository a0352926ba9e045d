// Leaves a minidump of the process when the start-up fails, and tells the
// player where it is. Used as the start-up guard's filter.
#pragma once

#include <windows.h>

// The exception pointers of the last failure, kept for the dump.
extern EXCEPTION_POINTERS* crash_exception_pointers;

// Writes "zyn-<local time>.dmp" in the current directory and shows
// "A minidump has been written to <name>." in a "ZYN" box. Always answers
// EXCEPTION_EXECUTE_HANDLER (1).
LONG write_crash_dump(EXCEPTION_POINTERS* pointers);
