/*
 * Turns a script's text into a list of steps, one per line that has words, or into an error naming
 * the first bad line. parse_script cuts comments and splits words, parse_step chooses by the first
 * word, and parse_wait_condition takes over for "wait until". These two fill in the step as they
 * go and return an error text, empty for success, so a step counts only if that text is empty.
 * Nothing is carried out here; a step just records its kind, numbers, keys and text.
 */
#include "host_script.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "config/pad_chord_setting.h"

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        // The cast matters: tolower is undefined for most negative values, which a plain char
        // above 127 can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Base 0 lets a word be decimal, hexadecimal or octal: "10" is 10, "0x10" is 16 and "010" is 8.
// The whole word must be used up, so "12ms" fails, and a leading minus is refused because strtoul
// would accept it and wrap. value changes only on success.
bool parse_number(const std::string& word, std::uint32_t& value) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    unsigned long parsed = std::strtoul(word.c_str(), &end, 0);
    if (*end != '\0' || word[0] == '-') {
        return false;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Tries names, then function keys, then a single letter or digit, then a code from 1 to 255. The
// order decides what short words mean: "7" is the digit key, so key code 7 has to be written as
// "0x7", while "13" is already a code. Letter case is ignored.
bool parse_key(const std::string& word, unsigned& key) {
    static const std::map<std::string, unsigned> names = {
        {"alt", VK_MENU},     {"menu", VK_MENU},     {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT},
        {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE},
        {"space", VK_SPACE},  {"tab", VK_TAB},       {"up", VK_UP},        {"down", VK_DOWN},
        {"left", VK_LEFT},    {"right", VK_RIGHT},
        {"play-pause", VK_MEDIA_PLAY_PAUSE}, {"next-track", VK_MEDIA_NEXT_TRACK},
        {"prev-track", VK_MEDIA_PREV_TRACK},
    };
    std::string name = lower(word);
    if (auto found = names.find(name); found != names.end()) {
        key = found->second;
        return true;
    }
    if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        // Comparing with the number written back refuses leftovers and leading zeros: "f5" passes,
        // "f05" and "f5x" do not.
        if (n >= 1 && n <= 24 && std::to_string(n) == name.substr(1)) {
            key = VK_F1 + n - 1;
            return true;
        }
        return false;
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        // The virtual-key codes of letters and digits are their upper-case ASCII characters.
        key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    std::uint32_t code;
    if (parse_number(name, code) && code > 0 && code < 256) {
        key = code;
        return true;
    }
    return false;
}

// Splits at each plus sign and keeps the order, so "ctrl+shift+a" gives three keys. A missing key
// at the start or in the middle comes out as an empty part, which parse_key refuses; getline
// yields no such part at the end, hence the check up front. On failure keys may already hold the
// earlier ones.
bool parse_keys(const std::string& word, std::vector<unsigned>& keys) {
    if (word.empty() || word.back() == '+') {
        return false;  // a combination that ends in nothing
    }
    std::stringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '+')) {
        unsigned key;
        if (!parse_key(part, key)) {
            return false;
        }
        keys.push_back(key);
    }
    return !keys.empty();
}

// A pad's buttons by the names the pad_chord setting gives them; "none".
bool parse_pad_buttons(const std::string& word, std::uint32_t& buttons) {
    const PadChord chord = pad_chord_from_text(word.c_str());
    // Filled in even when the text is refused, so callers must go by the result.
    buttons = chord.buttons;
    return chord.error.empty();
}

// "wait until CONDITION ARGUMENTS..."; an empty result means a valid step.
std::string parse_wait_condition(const std::vector<std::string>& words, ScriptStep& step) {
    struct Form {
        const char* name;
        WaitCondition condition;
        std::size_t least, most;  // numbers
        const char* unit;         // a word after the numbers, or null
        std::uint32_t fallback;   // numbers[0] when it is left out
        const char* usage;
    };
    static const Form forms[] = {
        {"drawn", WaitCondition::Drawn, 2, 2, nullptr, 0, "wait until drawn takes X and Y"},
        {"clear", WaitCondition::Clear, 2, 2, nullptr, 0, "wait until clear takes X and Y"},
        {"sound", WaitCondition::Sound, 0, 1, nullptr, 300, "wait until sound takes at most a level"},
        {"silence", WaitCondition::Silence, 0, 0, nullptr, 0, "wait until silence takes nothing"},
        {"tone", WaitCondition::Tone, 1, 1, nullptr, 0, "wait until tone takes a frequency"},
        {"other-tone", WaitCondition::OtherTone, 0, 0, nullptr, 0, "wait until other-tone takes nothing"},
        {"steady", WaitCondition::Steady, 1, 1, "ms", 0, "wait until steady takes N ms"},
        {"captured", WaitCondition::Captured, 1, 1, "ms", 0, "wait until captured takes N ms"},
        {"subclassed", WaitCondition::Subclassed, 0, 0, nullptr, 0, "wait until subclassed takes nothing"},
        {"minimized", WaitCondition::WindowState, 0, 0, nullptr, 0, "wait until minimized takes nothing"},
        {"maximized", WaitCondition::WindowState, 0, 0, nullptr, 1, "wait until maximized takes nothing"},
        {"restored", WaitCondition::WindowState, 0, 0, nullptr, 2, "wait until restored takes nothing"},
        {"message-box", WaitCondition::BoxClosed, 0, 0, nullptr, 0, "wait until message-box takes nothing"},
        {"pad-read", WaitCondition::PadRead, 0, 0, nullptr, 0, "wait until pad-read takes nothing"},
    };
    // words still holds "wait" and "until", so the condition is words[2] and its arguments start
    // at words[3].
    if (words.size() < 3) {
        return "wait until takes a condition";
    }
    const std::string name = lower(words[2]);
    for (std::size_t i = 2; i < words.size(); ++i) {
        // Keeps the condition as written, in its own letter case, joined by single spaces.
        step.text += (i > 2 ? " " : "") + words[i];
    }
    // This condition and "file" take words that are not plain numbers, so they are handled before
    // the table.
    if (name == "game-pad") {
        step.condition = WaitCondition::GamePad;
        return words.size() == 4 && parse_pad_buttons(words[3], step.numbers[0])
                   ? ""
                   : "wait until game-pad takes buttons, such as a+b or none";
    }
    if (name == "file") {
        if (words.size() < 5) {
            return "wait until file takes a name and a text";
        }
        step.condition = WaitCondition::File;
        step.file_name = words[3];
        for (std::size_t i = 4; i < words.size(); ++i) {
            // Runs of spaces in the script shrink to one here, as the line was already split into
            // words.
            step.file_text += (i > 4 ? " " : "") + words[i];
        }
        return "";
    }
    for (const Form& form : forms) {
        if (name != form.name) {
            continue;
        }
        step.condition = form.condition;
        // Stays in place when no number follows: "wait until sound" uses 300, "wait until sound
        // 500" overwrites it. The three window states share a condition and take no number, so
        // this value, 0, 1 or 2, tells them apart.
        step.numbers[0] = form.fallback;
        std::size_t count = words.size() - 3;
        // "wait until steady 500 ms" has two words after the name; the unit takes one off, which
        // leaves the single number the form asks for.
        if (form.unit) {
            if (count == 0 || lower(words.back()) != form.unit) {
                return form.usage;
            }
            --count;
        }
        if (count < form.least || count > form.most) {
            return form.usage;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!parse_number(words[3 + i], step.numbers[i])) {
                return form.usage;
            }
        }
        return "";
    }
    return "unknown wait condition '" + words[2] + "'";
}

// Parses one line's words into a step; an empty result means a valid step.
std::string parse_step(const std::vector<std::string>& words, ScriptStep& step) {
    // Needs at least one word; parse_script skips lines without words.
    const std::string verb = lower(words[0]);
    const std::size_t count = words.size() - 1;
    // Reads n words, beginning at index from, into step.numbers, starting at index 0. It does not
    // look at how many words there are, so each caller tests count first and relies on && or || to
    // stop there.
    auto numbers = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!parse_number(words[from + i], step.numbers[i])) {
                return false;
            }
        }
        return true;
    };
    if (verb == "package") {
        if (count != 1 && count != 3) {
            return "package takes a name, or a name and two numbers";
        }
        step.kind = StepKind::Package;
        step.text = words[1];
        return count == 1 || numbers(2, 2) ? "" : "package: FIRST and THIRD must be numbers";
    }
    if (verb == "flow") {
        step.kind = StepKind::Flow;
        return count == 1 && numbers(1, 1) ? "" : "flow takes one number";
    }
    if (verb == "press" || verb == "down" || verb == "up") {
        step.kind = verb == "press" ? StepKind::KeyPress
                    : verb == "down" ? StepKind::KeyDown
                                     : StepKind::KeyUp;
        return count == 1 && parse_keys(words[1], step.keys) ? "" : verb + " takes one key or combination";
    }
    if (verb == "repeat") {
        step.kind = StepKind::KeyRepeat;
        // A combination such as "ctrl+a" parses but has two keys, so the size test turns it down.
        return count == 2 && parse_keys(words[1], step.keys) && step.keys.size() == 1 &&
                       numbers(2, 1)
                   ? ""
                   : "repeat takes one key and a count";
    }
    if (verb == "type") {
        step.kind = StepKind::Type;
        if (count != 1) {
            return "type takes one word of text";
        }
        step.text = words[1];
        return "";
    }
    if (verb == "syscommand" || verb == "appcommand") {
        step.kind = verb == "syscommand" ? StepKind::SysCommand : StepKind::AppCommand;
        return count == 1 && numbers(1, 1) ? "" : verb + " takes one number";
    }
    if (verb == "mouse" || verb == "click") {
        step.kind = verb == "mouse" ? StepKind::Mouse : StepKind::Click;
        return count == 2 && numbers(1, 2) ? "" : verb + " takes X and Y";
    }
    if (verb == "resize") {
        step.kind = StepKind::Resize;
        const bool picture_only = count == 3 && lower(words[1]) == "picture";
        step.text = picture_only ? "picture" : "";
        // The two sizes are the last words either way: count - 1 is 1 for "resize 640 480" and 2
        // for "resize picture 640 480".
        return (count == 2 || picture_only) && numbers(count - 1, 2) && step.numbers[0] >= 64 &&
                       step.numbers[1] >= 64 && step.numbers[0] <= 4096 &&
                       step.numbers[1] <= 4096
                   ? ""
                   : "resize takes [picture] WIDTH and HEIGHT, each 64 to 4096";
    }
    if (verb == "drag") {
        step.kind = StepKind::Drag;
        return count == 4 && numbers(1, 4) ? "" : "drag takes X1 Y1 X2 Y2";
    }
    if (verb == "wheel") {
        step.kind = StepKind::Wheel;
        return count == 3 && numbers(1, 3) && step.numbers[2] > 0 ? ""
                                                                   : "wheel takes X, Y and a number of notches";
    }
    if (verb == "measure") {
        step.kind = StepKind::Measure;
        if (count != 2 || !numbers(2, 1) || step.numbers[0] == 0) {
            return "measure takes a name and a number of frames";
        }
        step.text = words[1];
        return "";
    }
    if (verb == "memory") {
        step.kind = StepKind::Memory;
        if (count != 1) {
            return "memory takes a name";
        }
        step.text = words[1];
        return "";
    }
    // Must come before the plain wait, which would refuse "until" as a number.
    if (verb == "wait" && count >= 1 && lower(words[1]) == "until") {
        step.kind = StepKind::WaitUntil;
        return parse_wait_condition(words, step);
    }
    if (verb == "wait") {
        if (count != 2 || !numbers(1, 1)) {
            return "wait takes a number and 'frames' or 'ms'";
        }
        std::string unit = lower(words[2]);
        if (unit == "frames" || unit == "frame") {
            step.kind = StepKind::WaitFrames;
        } else if (unit == "ms") {
            step.kind = StepKind::WaitMilliseconds;
        } else {
            return "wait takes a number and 'frames' or 'ms'";
        }
        return "";
    }
    if (verb == "pad") {
        step.kind = StepKind::Pad;
        if (count == 1 && lower(words[1]) == "unplug") {
            // Unplugging goes in numbers[1], apart from the buttons in numbers[0].
            step.numbers[1] = 1;
            return "";
        }
        return count == 1 && parse_pad_buttons(words[1], step.numbers[0])
                   ? ""
                   : "pad takes buttons, such as a+b or none, or unplug";
    }
    if (verb == "mark") {
        step.kind = StepKind::Mark;
        if (count != 1) {
            return "mark takes a name";
        }
        step.text = words[1];
        return "";
    }
    if (verb == "screenshot") {
        step.kind = StepKind::Screenshot;
        if (count != 1) {
            return "screenshot takes one file name";
        }
        step.text = words[1];
        return "";
    }
    // Steps that are a single word; beyond the line number, kind is all they carry.
    static const std::map<std::string, StepKind> plain_steps = {
        {"run-game-code", StepKind::RunGameCode}, {"reset", StepKind::Reset},
        {"quit", StepKind::Quit}, {"recreate-device", StepKind::RecreateDevice},
        {"recreate-window", StepKind::RecreateWindow}, {"new-swap-chain", StepKind::NewSwapChain},
        {"present-test", StepKind::PresentTest}, {"close", StepKind::Close},
        {"foreign-unhook", StepKind::ForeignUnhook}, {"free-plugin", StepKind::FreePlugin},
        {"device-change", StepKind::DeviceChange},
    };
    if (auto plain = plain_steps.find(verb); plain != plain_steps.end()) {
        step.kind = plain->second;
        return count == 0 ? "" : verb + " takes nothing";
    }
    // These share one kind and differ by the system command code in numbers[0].
    static const std::map<std::string, std::uint32_t> window_commands = {
        {"minimize", SC_MINIMIZE}, {"maximize", SC_MAXIMIZE}, {"restore", SC_RESTORE},
    };
    if (auto command = window_commands.find(verb); command != window_commands.end()) {
        step.kind = StepKind::WindowCommand;
        step.numbers[0] = command->second;
        return count == 0 ? "" : verb + " takes nothing";
    }
    return "unknown step '" + words[0] + "'";
}

}  // namespace

// The first error ends the parse and empties the steps, so a script with an error has no steps to
// run. A text without steps gives an empty list and no error. Lines count from 1, with blank and
// comment lines included, so the number matches the text.
Script parse_script(const std::string& text) {
    Script script;
    std::stringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (auto comment = line.find('#'); comment != std::string::npos) {
            // The mark cuts the line wherever it stands, even inside a word: "mark a#b" becomes
            // "mark a".
            line.erase(comment);
        }
        std::stringstream words_in(line);
        std::vector<std::string> words;
        for (std::string word; words_in >> word;) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        ScriptStep step{};
        step.line = number;
        std::string error = parse_step(words, step);
        if (!error.empty()) {
            script.error = "line " + std::to_string(number) + ": " + error;
            script.steps.clear();
            return script;
        }
        script.steps.push_back(step);
    }
    return script;
}
