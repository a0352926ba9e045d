// The test programs' main: Google Test's, ending the process at once once
// the results are written. Under the emulator a normal exit, which stops the
// other threads and then runs every library's detach code, now and then hangs
// on a busy machine; nothing a test checks happens after the last result.
// The result also goes into the file ZYN_RESULT_FILE names (a path of the
// Linux side), so that tools/wine-run can answer with it should even this
// exit hang.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void write_result_file(int result) {
    const char* path = std::getenv("ZYN_RESULT_FILE");
    if (!path || path[0] != '/') {
        return;
    }
    std::string dos = std::string("Z:") + path;
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    if (std::FILE* file = std::fopen(dos.c_str(), "w")) {
        std::fprintf(file, "%d\n", result);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    write_result_file(result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
