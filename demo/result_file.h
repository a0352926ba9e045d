// A program's exit code, also written into the file ZYN_RESULT_FILE names (a
// path of the Linux side). Under the emulator an exit now and then hangs on a
// busy machine after everything a test checks is done; tools/wine-run then
// answers with the code from this file.
#pragma once

void write_result_file(int code);
