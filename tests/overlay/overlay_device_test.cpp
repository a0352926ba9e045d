#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <d3d9.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/playlist.h"
#include "overlay/back_end_d3d9.h"
#include "overlay/control_window.h"
#include "overlay/input_hook.h"
#include "overlay/overlay_context.h"
#include "overlay/overlay_device.h"
#include "player/audio_test_support.h"
#include "startup/host_game.h"
#include "support/test_support.h"

namespace {

// Frames drawn, by a render that only counts them.
int renders = 0;
void count_render(void*, ImDrawData*) { ++renders; }

DWORD WINAPI run_frame(LPVOID device) {
    run_overlay_frame(device, count_render);
    return 0;
}

std::set<DWORD> thread_ids() {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.insert(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

// Two real Direct3D 9 devices on one window of the test's own, the game's
// window; the overlay's frames are run as the hooks run them.
struct OverlayDeviceTest : ::testing::Test {
    test::TempFolder game_folder;
    test::CurrentDirectory in_game_folder{game_folder.path};
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* devices[2] = {};

    void SetUp() override {
        game_id = UNIVERSAL_MODE;
        playlist.name = "Music";
        playlist.tracks.clear();
        window = CreateWindowA("STATIC", "Game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        using Create = IDirect3D9*(WINAPI*)(UINT);
        const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(
            GetProcAddress(LoadLibraryA("d3d9.dll"), "Direct3DCreate9")));
        ASSERT_NE(create, nullptr);
        d3d = create(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        for (IDirect3DDevice9*& device : devices) {
            D3DPRESENT_PARAMETERS parameters{};
            parameters.Windowed = TRUE;
            parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
            parameters.hDeviceWindow = window;
            ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                      D3D_OK);
        }
        overlay_hidden.store(false);
        renders = 0;
    }

    static bool takes(IDirect3DDevice9* device) {
        return overlay_takes_frame(device, d3d9_back_end.describe, false);
    }
};

// A game that presents two devices from two threads: one thread's present
// finds the overlay on its device, and before its frame draws, the other
// device's frames move the overlay there. That frame draws nothing.
TEST_F(OverlayDeviceTest, AFrameWhoseSourceTheOverlayLeftMeanwhileDrawsNothing) {
    ASSERT_TRUE(takes(devices[0]));
    run_overlay_frame(devices[0], count_render);
    ASSERT_EQ(renders, 1);

    // The other device presents twice with no frame of the first between.
    EXPECT_FALSE(takes(devices[1]));
    EXPECT_TRUE(takes(devices[1]));
    ASSERT_TRUE(overlay_is_on(devices[1]));
    std::thread first_devices_frame([&] { run_overlay_frame(devices[0], count_render); });
    first_devices_frame.join();
    EXPECT_EQ(renders, 1) << "drawn into the first device with the second's back end";

    run_overlay_frame(devices[1], count_render);
    EXPECT_EQ(renders, 2);
}

// The first frames come while the start-up's font atlas is still being
// rasterised (here, its thread held): they draw nothing, and wait for
// nothing. Once the atlas is there, the frames draw.
TEST_F(OverlayDeviceTest, FramesWhileTheFontsAreBuiltWaitForNothing) {
    std::filesystem::create_directories(game_folder.path / "zyn" / "fonts");
    std::filesystem::copy_file(ZYN_TEST_LATIN_FONT, BASE_FONT_FILE);
    std::filesystem::copy_file(ZYN_TEST_JAPANESE_FONT, JAPANESE_FONT_FILE);
    std::string kanji;
    for (unsigned code = 0x4E00; code < 0x9FA0; ++code) {  // three bytes of UTF-8 each
        kanji += {static_cast<char>(0xE0 | (code >> 12)),
                  static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (code & 0x3F))};
    }
    const std::set<DWORD> before = thread_ids();
    start_building_overlay_fonts({kanji});
    std::vector<HANDLE> builders;
    for (const DWORD id : thread_ids()) {
        if (before.count(id) == 0) {
            builders.push_back(OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE, id));
        }
    }
    ASSERT_EQ(builders.size(), 1u);
    HANDLE builder = builders[0];
    SuspendThread(builder);
    ASSERT_EQ(WaitForSingleObject(builder, 0), WAIT_TIMEOUT) << "built before it was held";

    ASSERT_TRUE(takes(devices[0]));
    HANDLE frame = CreateThread(nullptr, 0, run_frame, devices[0], 0, nullptr);
    ASSERT_NE(frame, nullptr);
    // Bounded against a hang only: a frame that waits would wait for ever.
    EXPECT_EQ(WaitForSingleObject(frame, 60000), WAIT_OBJECT_0)
        << "the frame waits for the font atlas";
    EXPECT_EQ(renders, 0);
    ResumeThread(builder);
    WaitForSingleObject(frame, INFINITE);
    CloseHandle(frame);
    CloseHandle(builder);

    renders = 0;
    EXPECT_TRUE(test::wait_until(
        [&] {
            run_overlay_frame(devices[0], count_render);
            return renders > 0;
        },
        120000));
}

}  // namespace
