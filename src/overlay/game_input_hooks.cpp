#include "overlay/game_input_hooks.h"

#include "hook/hook_table.h"
#include "overlay/direct_input_hooks.h"
#include "overlay/game_pad.h"
#include "overlay/joystick_hooks.h"
#include "overlay/key_state_hooks.h"
#include "overlay/raw_input.h"
#include "overlay/xinput_hooks.h"

void bind_game_input_hooks() {
    static bool user32_hooked = false;
    if (!user32_hooked) {
        user32_hooked = true;
        hook_key_state();
        hook_raw_input();
    }
    if (hook_loaded_xinput_modules()) {
        pad_devices_changed();  // the game's own XInput may see pads the plug-in's does not
    }
    hook_loaded_direct_input_modules();
    hook_loaded_joystick_module();
}

bool place_input_hook(void* target, void* detour, void** original) {
    hook_engine_init();  // up already, but where the plug-in's start-up did not run
    return hook_create(target, detour, original) == hook_ok && hook_enable(target) == hook_ok;
}
