#include "overlay/stand_in_pad.h"

#include <gtest/gtest.h>

#include <filesystem>

StandInPad::StandInPad(const std::string& name) {
    const std::filesystem::path copy = folder.path / name;
    std::filesystem::copy_file(ZYN_STAND_IN_XINPUT, copy);
    module = LoadLibraryW(copy.wstring().c_str());
    EXPECT_NE(module, nullptr) << copy;
    // A failed EXPECT does not leave the constructor, so it returns here, with the function
    // pointers still null.
    if (module == nullptr) {
        return;
    }
    get_state = reinterpret_cast<decltype(get_state)>(
        reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
    set_pad = reinterpret_cast<decltype(set_pad)>(
        reinterpret_cast<void*>(GetProcAddress(module, "ZynStandInPad")));
    count_reads = reinterpret_cast<decltype(count_reads)>(
        reinterpret_cast<void*>(GetProcAddress(module, "ZynStandInPadReads")));
    EXPECT_TRUE(get_state && set_pad && count_reads) << copy << " is not the stand-in";
}

void StandInPad::hold(DWORD user, WORD buttons, SHORT left_x, SHORT left_y,
                      BYTE right_trigger) const {
    // The left trigger and the right stick are held at 0.
    set_pad(user, TRUE, buttons, 0, right_trigger, left_x, left_y, 0, 0);
}

void StandInPad::unplug(DWORD user) const { set_pad(user, FALSE, 0, 0, 0, 0, 0, 0, 0); }

long StandInPad::reads() const { return count_reads(); }
