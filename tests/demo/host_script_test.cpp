/*
 * Feeds script text to parse_script and looks at the steps or the error that come back; no step is
 * carried out here. One test reads a long script with many kinds of step, one goes through the
 * conditions of "wait until", and one holds the exact error texts. A script yields either its
 * steps with an empty error, or an error and no steps. The expected messages are compared whole,
 * so rewording one in the parser means changing it here too.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "host_script.h"

namespace {

// The checks below pick steps by index, so a line added in the middle of this script moves every
// later index; the last lines can be extended without that.
TEST(HostScript, ReadsEveryStepWithItsValues) {
    Script script = parse_script(
        "# intro\n"
        "package LS_EAlogo.fng\n"
        "package Menu.fng 1 0x10   # with arguments\n"
        "\n"
        "flow 6\n"
        "press alt+Enter\n"
        "down F11\n"
        "repeat f11 5\n"
        "up 0x7A\n"
        "syscommand 0xF100\n"
        "click 10 20\n"
        "wait 3 frames\n"
        "wait 250 ms\n"
        "screenshot shot.png\n"
        "run-game-code\n"
        "reset\n"
        "quit\n"
        "drag 75 53 124 60\n"
        "measure shown 200\n"
        "type J\xc3\xb6rg\n"
        "memory hidden\n"
        "appcommand 14\n"
        "press play-pause\n"
        "down next-track\n"
        "minimize\n"
        "restore\n"
        "recreate-device\n"
        "recreate-window\n"
        "new-swap-chain\n"
        "present-test\n"
        "wheel 300 200 40\n"
        "press prev-track\n");
    ASSERT_EQ(script.error, "");
    // The script has 32 lines, but the comment and the blank line make no step.
    ASSERT_EQ(script.steps.size(), 30u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].kind, StepKind::Package);
    EXPECT_EQ(s[0].text, "LS_EAlogo.fng");
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].numbers[0], 1u);
    // Numbers may be hexadecimal: 0x10 is 16. The comment after the step is cut off and does not
    // count as further arguments.
    EXPECT_EQ(s[1].numbers[1], 16u);
    EXPECT_EQ(s[2].kind, StepKind::Flow);
    EXPECT_EQ(s[2].numbers[0], 6u);
    // A combination keeps its keys in the order written, so Alt comes before Enter.
    EXPECT_EQ(s[3].keys, (std::vector<unsigned>{VK_MENU, VK_RETURN}));
    EXPECT_EQ(s[4].kind, StepKind::KeyDown);
    EXPECT_EQ(s[4].keys, std::vector<unsigned>{VK_F11});
    EXPECT_EQ(s[5].kind, StepKind::KeyRepeat);
    EXPECT_EQ(s[5].numbers[0], 5u);
    // A key can also be given by its virtual-key code: 0x7A is VK_F11, the same key as "F11" and
    // "f11" above. The case of a name does not matter.
    EXPECT_EQ(s[6].keys, std::vector<unsigned>{VK_F11});
    EXPECT_EQ(s[7].numbers[0], 0xF100u);
    EXPECT_EQ(s[8].kind, StepKind::Click);
    EXPECT_EQ(s[8].numbers[1], 20u);
    EXPECT_EQ(s[9].kind, StepKind::WaitFrames);
    EXPECT_EQ(s[10].kind, StepKind::WaitMilliseconds);
    EXPECT_EQ(s[11].text, "shot.png");
    EXPECT_EQ(s[12].kind, StepKind::RunGameCode);
    EXPECT_EQ(s[13].kind, StepKind::Reset);
    // Quit does not end the parsing; the steps after it are read as well.
    EXPECT_EQ(s[14].kind, StepKind::Quit);
    EXPECT_EQ(s[15].kind, StepKind::Drag);
    // Only the first four numbers are compared, in the order X1 Y1 X2 Y2.
    EXPECT_EQ(std::vector<std::uint32_t>(s[15].numbers, s[15].numbers + 4),
              (std::vector<std::uint32_t>{75, 53, 124, 60}));
    EXPECT_EQ(s[16].kind, StepKind::Measure);
    EXPECT_EQ(s[16].text, "shown");
    EXPECT_EQ(s[16].numbers[0], 200u);
    EXPECT_EQ(s[17].kind, StepKind::Type);
    // The text keeps its UTF-8 bytes: the two bytes of the one accented letter arrive unchanged.
    EXPECT_EQ(s[17].text, "J\xc3\xb6rg");
    EXPECT_EQ(s[18].kind, StepKind::Memory);
    EXPECT_EQ(s[18].text, "hidden");
    EXPECT_EQ(s[19].kind, StepKind::AppCommand);
    EXPECT_EQ(s[19].numbers[0], 14u);
    EXPECT_EQ(s[20].keys, std::vector<unsigned>{VK_MEDIA_PLAY_PAUSE});
    EXPECT_EQ(s[21].keys, std::vector<unsigned>{VK_MEDIA_NEXT_TRACK});
    EXPECT_EQ(s[22].kind, StepKind::WindowCommand);
    // Minimize and restore are one kind of step, told apart by the system command in numbers[0].
    EXPECT_EQ(s[22].numbers[0], static_cast<std::uint32_t>(SC_MINIMIZE));
    EXPECT_EQ(s[23].numbers[0], static_cast<std::uint32_t>(SC_RESTORE));
    EXPECT_EQ(s[24].kind, StepKind::RecreateDevice);
    EXPECT_EQ(s[25].kind, StepKind::RecreateWindow);
    EXPECT_EQ(s[26].kind, StepKind::NewSwapChain);
    EXPECT_EQ(s[27].kind, StepKind::PresentTest);
    EXPECT_EQ(s[28].kind, StepKind::Wheel);
    EXPECT_EQ(std::vector<std::uint32_t>(s[28].numbers, s[28].numbers + 3),
              (std::vector<std::uint32_t>{300, 200, 40}));
    EXPECT_EQ(s[29].keys, std::vector<unsigned>{VK_MEDIA_PREV_TRACK});
}

// Numbers that a condition does not use are expected to be 0, so each row checks both. A bare
// "sound" is the exception: it gets a level of 300. The three window states share one condition
// and differ in the first number: 0 minimized, 1 maximized, 2 restored. The words are read in any
// case, as "Wait Until Silence" shows.
TEST(HostScript, ReadsWaitConditionsWithTheirNumbers) {
    struct Case {
        const char* line;
        WaitCondition condition;
        std::uint32_t first, second;
    } cases[] = {
        {"wait until drawn 795 5", WaitCondition::Drawn, 795, 5},
        {"wait until clear 0x10 2", WaitCondition::Clear, 16, 2},
        {"wait until sound", WaitCondition::Sound, 300, 0},
        {"wait until sound 6000", WaitCondition::Sound, 6000, 0},
        {"Wait Until Silence", WaitCondition::Silence, 0, 0},
        {"wait until tone 440", WaitCondition::Tone, 440, 0},
        {"wait until other-tone", WaitCondition::OtherTone, 0, 0},
        {"wait until steady 1500 ms", WaitCondition::Steady, 1500, 0},
        {"wait until captured 500 ms", WaitCondition::Captured, 500, 0},
        {"wait until subclassed", WaitCondition::Subclassed, 0, 0},
        {"wait until minimized", WaitCondition::WindowState, 0, 0},
        {"wait until maximized", WaitCondition::WindowState, 1, 0},
        {"wait until restored", WaitCondition::WindowState, 2, 0},
        {"wait until message-box", WaitCondition::BoxClosed, 0, 0},
    };
    for (const Case& c : cases) {
        Script script = parse_script(c.line);
        ASSERT_EQ(script.error, "") << c.line;
        // Must stop the test on failure, since steps[0] is read next and a refused line leaves no
        // steps.
        ASSERT_EQ(script.steps.size(), 1u) << c.line;
        EXPECT_EQ(script.steps[0].kind, StepKind::WaitUntil) << c.line;
        EXPECT_EQ(script.steps[0].condition, c.condition) << c.line;
        EXPECT_EQ(script.steps[0].numbers[0], c.first) << c.line;
        EXPECT_EQ(script.steps[0].numbers[1], c.second) << c.line;
    }
    // The step keeps the condition's own words, without "wait until" and the line's end.
    EXPECT_EQ(parse_script("wait until drawn 795 5\n").steps[0].text, "drawn 795 5");
    // Spaces and tabs in a row become one space in the wanted text, so two spaces and a tab around
    // the equals sign give "volume = "60"" with its quotes kept. The step is copied out, because
    // the Script it comes from is gone after this statement.
    const ScriptStep file = parse_script("wait until file zyn.x86.ini volume  =\t\"60\"").steps[0];
    EXPECT_EQ(file.condition, WaitCondition::File);
    EXPECT_EQ(file.file_name, "zyn.x86.ini");
    EXPECT_EQ(file.file_text, "volume = \"60\"");
}

// Faults are of three sorts: a wrong number of arguments, a value that cannot be used, and an
// unknown word. A zero is refused where a count is needed, for wheel and measure, and -1 is no
// number for flow. Repeat takes a single key, though press accepts combinations. "captured" wants
// both the number and "ms", so "500" and "ms" alone each fail.
TEST(HostScript, NamesTheLineAndTheFaultOfABadStep) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"flow\n", "line 1: flow takes one number"},
        {"wait 1 frames\nflow -1\n", "line 2: flow takes one number"},
        {"package\n", "line 1: package takes a name, or a name and two numbers"},
        {"package a.fng 1\n", "line 1: package takes a name, or a name and two numbers"},
        {"package a.fng x 1\n", "line 1: package: FIRST and THIRD must be numbers"},
        {"press F25\n", "line 1: press takes one key or combination"},
        {"press alt+\n", "line 1: press takes one key or combination"},
        {"repeat alt+f4 2\n", "line 1: repeat takes one key and a count"},
        {"wait 3 seconds\n", "line 1: wait takes a number and 'frames' or 'ms'"},
        {"click 1\n", "line 1: click takes X and Y"},
        {"drag 1 2 3\n", "line 1: drag takes X1 Y1 X2 Y2"},
        {"wheel 1 2\n", "line 1: wheel takes X, Y and a number of notches"},
        {"wheel 1 2 0\n", "line 1: wheel takes X, Y and a number of notches"},
        {"measure 100\n", "line 1: measure takes a name and a number of frames"},
        {"measure shown 0\n", "line 1: measure takes a name and a number of frames"},
        {"memory\n", "line 1: memory takes a name"},
        {"quit now\n", "line 1: quit takes nothing"},
        {"restore 2\n", "line 1: restore takes nothing"},
        {"recreate-device now\n", "line 1: recreate-device takes nothing"},
        {"type\n", "line 1: type takes one word of text"},
        {"type two words\n", "line 1: type takes one word of text"},
        {"wait until\n", "line 1: wait until takes a condition"},
        {"wait until drawn 5\n", "line 1: wait until drawn takes X and Y"},
        {"wait until sound loud\n", "line 1: wait until sound takes at most a level"},
        {"wait until tone\n", "line 1: wait until tone takes a frequency"},
        {"wait until silence 3\n", "line 1: wait until silence takes nothing"},
        {"wait until captured 500\n", "line 1: wait until captured takes N ms"},
        {"wait until captured ms\n", "line 1: wait until captured takes N ms"},
        {"wait until dawn\n", "line 1: unknown wait condition 'dawn'"},
        {"wait until subclassed now\n", "line 1: wait until subclassed takes nothing"},
        {"wait until file zyn.x86.ini\n", "line 1: wait until file takes a name and a text"},
        {"\n# fine\nfly away\n", "line 3: unknown step 'fly'"},
    };
    for (const Case& c : cases) {
        Script script = parse_script(c.text);
        EXPECT_EQ(script.error, c.error) << c.text;
        EXPECT_TRUE(script.steps.empty()) << c.text;
    }
}

}  // namespace
