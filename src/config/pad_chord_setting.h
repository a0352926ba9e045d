// The pad's chord that shows and hides the control window as F11 does, from
// the configuration file ("core" / "pad_chord"): the buttons of an XInput pad,
// named and joined by "+", in any letter case, such as "LS+RS" (both sticks
// pressed in, the default) or "Back+Start". "none" turns the chord off. The
// Guide button cannot be one of them: XInputGetState never reports it.
//
//   const PadChord chord = pad_chord_from_text(ini_doc_lookup(doc, "core", "pad_chord"));
//   core_settings.pad_chord = chord.buttons;
//   if (!chord.error.empty()) log_note(chord.error);
#pragma once

#include <cstdint>
#include <string>

// XInput's button bits (XINPUT_GAMEPAD's wButtons).
constexpr std::uint16_t PAD_LEFT_THUMB = 0x0040;
constexpr std::uint16_t PAD_RIGHT_THUMB = 0x0080;
constexpr std::uint16_t DEFAULT_PAD_CHORD = PAD_LEFT_THUMB | PAD_RIGHT_THUMB;

struct PadChord {
    std::uint16_t buttons = DEFAULT_PAD_CHORD;  // 0: no chord
    std::string error;  // why the text gave the default; empty when it did not
};

// nullptr (no key) gives the default without an error; so does a text that
// names something other than buttons, with the error saying what.
PadChord pad_chord_from_text(const char* text);
