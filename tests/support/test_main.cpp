// The test programs' main: Google Test's, ending the process at once once
// the results are written. Under the emulator a normal exit, which stops the
// other threads and then runs every library's detach code, now and then hangs
// on a busy machine; nothing a test checks happens after the last result.
// The result also goes into the result file, for tools/wine-run should even
// this exit hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

#include "result_file.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    write_result_file(result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
