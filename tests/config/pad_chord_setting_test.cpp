/*
 * Checks the pad chord setting at two levels: a table feeds texts straight to the parser, and a
 * fixture loads configuration files and looks at the resulting core_settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/pad_chord_setting.h"
#include "settings_folder.h"

namespace {

TEST(PadChordSetting, ButtonsAreNamedInAnyCaseAndAnythingElseGivesTheDefaultWithItsReason) {
    // Names joined by '+' combine into one mask. A missing key gives the default silently, while
    // an empty text gives it with an error; "none" is a valid choice of 0, not a fallback.
    const struct {
        const char* text;
        std::uint16_t buttons;
        const char* error;  // a part of it; nullptr: none
    } cases[] = {
        {nullptr, DEFAULT_PAD_CHORD, nullptr},
        {"LS+RS", DEFAULT_PAD_CHORD, nullptr},
        {"r3 + l3", DEFAULT_PAD_CHORD, nullptr},
        {"Back+Start", 0x0030, nullptr},
        {"view+MENU", 0x0030, nullptr},
        {"LB+RB+Y", 0x8300, nullptr},
        {"up+down+left+right+a+b+x", 0x700F, nullptr},
        {"none", 0, nullptr},
        {"NONE", 0, nullptr},
        {"Guide", DEFAULT_PAD_CHORD, "the Guide button"},
        {"Back+Guide", DEFAULT_PAD_CHORD, "the Guide button"},
        {"LT+RT", DEFAULT_PAD_CHORD, "\"lt\""},
        {"LS+", DEFAULT_PAD_CHORD, "missing"},
        {"", DEFAULT_PAD_CHORD, "missing"},
        {"0", DEFAULT_PAD_CHORD, "\"0\""},
    };
    for (const auto& c : cases) {
        const PadChord chord = pad_chord_from_text(c.text);
        const std::string shown = c.text ? c.text : "(no key)";
        EXPECT_EQ(chord.buttons, c.buttons) << shown;
        if (c.error) {
            EXPECT_NE(chord.error.find(c.error), std::string::npos) << shown << ": " << chord.error;
            // An error has to name the chord used instead as well as the cause.
            EXPECT_NE(chord.error.find("LS+RS is used"), std::string::npos) << shown;
        } else {
            EXPECT_EQ(chord.error, "") << shown;
        }
    }
}

struct PadChordLibrary : SettingsFolderTest {};

TEST_F(PadChordLibrary, TheChordIsReadFromCoreAndTheFileStaysAsItWas) {
    const std::string text = "[core]\nplaylist = \"Music\"\npad_chord = \"Back+Start\"\n\n[trax]\n";
    test::write_file(ini_path(), text);
    load();
    EXPECT_EQ(core_settings.pad_chord, 0x0030);
    // The text must come back with a UTF-8 byte order mark in front and otherwise unchanged,
    // spacing included.
    EXPECT_EQ(ini(), "\xEF\xBB\xBF" + text);
    // The first load left 0x0030 in core_settings, so this shows that a missing key puts the
    // default back.
    test::write_file(ini_path(), "[core]\nplaylist = \"Music\"\n");
    load();
    EXPECT_EQ(core_settings.pad_chord, DEFAULT_PAD_CHORD);
}

}  // namespace
