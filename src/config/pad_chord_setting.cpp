#include "config/pad_chord_setting.h"

#include <cctype>
#include <string_view>

namespace {

struct ButtonName {
    const char* name;
    std::uint16_t bit;
};

// As pads and games print them; the later names of a button are other
// makers' or the newer pads' own.
constexpr ButtonName BUTTON_NAMES[] = {
    {"up", 0x0001},    {"down", 0x0002},  {"left", 0x0004}, {"right", 0x0008},
    {"start", 0x0010}, {"menu", 0x0010},  {"back", 0x0020}, {"view", 0x0020},
    {"ls", PAD_LEFT_THUMB}, {"l3", PAD_LEFT_THUMB}, {"rs", PAD_RIGHT_THUMB}, {"r3", PAD_RIGHT_THUMB},
    {"lb", 0x0100},    {"l1", 0x0100},    {"rb", 0x0200},   {"r1", 0x0200},
    {"a", 0x1000},     {"b", 0x2000},     {"x", 0x4000},    {"y", 0x8000},
};

std::string lower(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

PadChord refused(const std::string& text, const std::string& why) {
    return {DEFAULT_PAD_CHORD, "pad_chord = \"" + text + "\": " + why + "; LS+RS is used"};
}

}  // namespace

PadChord pad_chord_from_text(const char* text) {
    if (text == nullptr) {
        return {};
    }
    const std::string whole = lower(text);
    if (whole == "none") {
        return {0, ""};
    }
    std::uint16_t buttons = 0;
    for (std::size_t start = 0;;) {
        const std::size_t plus = whole.find('+', start);
        std::string name = whole.substr(start, plus == std::string::npos ? plus : plus - start);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name == "guide") {
            return refused(text, "the Guide button is the system's, never reported to a game");
        }
        bool known = false;
        for (const ButtonName& button : BUTTON_NAMES) {
            if (name == button.name) {
                buttons |= button.bit;
                known = true;
            }
        }
        if (!known) {
            return refused(text, name.empty() ? std::string("a button name is missing")
                                              : "no button of a pad is called \"" + name + "\"");
        }
        if (plus == std::string::npos) {
            break;
        }
        start = plus + 1;
    }
    return {buttons, ""};
}
