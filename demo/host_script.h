// The demo host's scenario language: one step per line, '#' starts a comment.
//   package NAME [FIRST THIRD]   the game loads a front-end package
//   flow N                       the game's flow state becomes N (3 front end, 6 race)
//   press KEYS | down KEYS | up KEYS
//                                key messages to the game window; KEYS is a key
//                                or a combination such as alt+enter (F11, 0x7A,
//                                play-pause, next-track and prev-track for the media
//                                keys, ...)
//   repeat KEY N                 N auto-repeated key-downs, as when a key is held
//   type TEXT                    TEXT (UTF-8, no blanks) typed into the game window:
//                                one WM_CHAR per character, in the ANSI code page
//   syscommand CODE              WM_SYSCOMMAND with CODE (0xF100 SC_KEYMENU, ...)
//   minimize | maximize | restore
//                                the WM_SYSCOMMAND that the taskbar or the title bar
//                                sends (with --system-commands the window obeys)
//   appcommand CODE              WM_APPCOMMAND with CODE, from the keyboard
//                                (14 media play/pause, 11 media next track, 12 media
//                                previous track, ...)
//   mouse X Y | click X Y        cursor to a point of the client area; click adds
//                                the left button, released two frames later
//   drag X1 Y1 X2 Y2             the left button pressed at X1 Y1; two frames later
//                                the cursor is at X2 Y2, two more and it is released
//   wheel X Y N                  cursor to X Y, two frames later the wheel turned N
//                                notches towards the player (scrolling down); the
//                                cursor stays two frames more
//   wait N frames | wait N ms
//   wait until CONDITION         until the game's state is reached, bounded by
//                                ZYN_WAIT_LIMIT seconds (default 90; past it the
//                                report gets a timeout record and the host ends):
//       drawn X Y                  the presented picture at X Y is not the clear colour
//       clear X Y                  it is the clear colour
//       sound [LEVEL]              the last 100 ms of captured sound are louder than
//                                  LEVEL (RMS of 16-bit samples; default 300)
//       silence                    they are quieter than 100
//       tone HZ                    a tone of HZ (within 3%), steady over the last 300 ms
//       other-tone                 a tone other than the one heard as the step before it
//                                  that acts on the game began (or else as the wait
//                                  began), steady over the last 300 ms (host_tone.h)
//       steady N ms                one tone, whichever, steady over the last N ms
//       captured N ms              N ms more sound have been captured
//       subclassed                 the game window's procedure is another one: the
//                                  overlay has taken the window on its first frame
//       minimized | maximized | restored
//                                  the game window's state
//       message-box                a message box was seen, recorded and closed
//       file NAME TEXT             the file NAME (from the current directory) holds
//                                  TEXT, the rest of the line with single blanks
//       pad-read                   the pad was read by another than the game (the
//                                  plug-in) since the wait began
//       game-pad BUTTONS           the game's own read of pad 0 holds BUTTONS
//   measure NAME N               times the next N frames: CPU of the game's thread
//                                and of the whole process, and wall-clock time
//   memory NAME                  the process's private memory and working set, now
//   screenshot FILE.png          the next frame's picture, as the game presents it
//   run-game-code                runs the game's patched code and reports the paths
//   reset                        the game resets its Direct3D 9 device, or resizes
//                                its Direct3D 10 or 11 swap chain's buffers
//   recreate-device              the game lets go of its device and makes a new one
//                                on its window (the first old device is kept aside
//                                for the report's old-device record)
//   recreate-window              the game destroys its window with its device and
//                                makes both anew
//   new-swap-chain               Direct3D 10 and 11: the swap chain made again, with
//                                the flip model
//   present-test                 Direct3D 10 and 11: a Present with DXGI_PRESENT_TEST
//   resize [picture] W H         the game's window made W by H client pixels, and its
//                                picture with it (a Direct3D 9 reset, new buffers of
//                                a swap chain, OpenGL's viewport); with "picture" the
//                                picture alone, shown stretched over the window
//   pad BUTTONS | pad unplug     the game's pad 0 (--pad) holds BUTTONS, named as the
//                                pad_chord setting names them ("a", "ls+rs", "down",
//                                "none"), or is unplugged
//   device-change                WM_DEVICECHANGE to the game window, as Windows sends
//                                it when a device comes or goes
//   mark NAME                    a "mark NAME" record: the records after it came
//                                after this step
//   foreign-unhook               the other program of --foreign-hook unhooks: it puts
//                                back the bytes it had saved (host_foreign_patch.h)
//   free-plugin                  an outside FreeLibrary of the plug-in
//   close                        the game quits as games do: lets go of its device,
//                                destroys its window and ends its process at once
//   quit                         (also implied at the end of the script)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class StepKind {
    Package, Flow, KeyDown, KeyUp, KeyPress, KeyRepeat, Type, SysCommand, AppCommand, Mouse, Click, Drag, Wheel,
    WaitFrames, Measure, Memory, WaitMilliseconds, WaitUntil, Screenshot, RunGameCode, Reset, Quit,
    WindowCommand, RecreateDevice, RecreateWindow, NewSwapChain, PresentTest, Resize, Close,
    ForeignUnhook, FreePlugin, Pad, DeviceChange, Mark,
};

enum class WaitCondition {
    None, Drawn, Clear, Sound, Silence, Tone, OtherTone, Steady, Captured, Subclassed, File, WindowState, BoxClosed,
    PadRead, GamePad,
};

struct ScriptStep {
    StepKind kind;
    int line;
    std::string text;                // package name, typed text, screenshot file, measurement
                                     // or memory name, the words of a wait condition
    std::vector<unsigned> keys;      // virtual-key codes, in the order pressed
    WaitCondition condition = WaitCondition::None;
    // Numbers of the step; for a window command its SC_ code, for a window
    // state wait its WindowState (host_window_life.h), for a pad its buttons
    // and 1 after them for unplugged.
    std::uint32_t numbers[4] = {0, 0, 0, 0};
    std::string file_name, file_text;  // wait until file
};

struct Script {
    std::vector<ScriptStep> steps;
    std::string error;  // "line N: ..." when the text is not a valid script
};

Script parse_script(const std::string& text);
