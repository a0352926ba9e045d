#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/file_replace.h"
#include "player/loudness_store.h"
#include "startup/text_encoding.h"
#include "support/test_support.h"

namespace {

// A line reads back as it was written, a path in any language and silence
// included; what is not a whole line of the form does not read.
TEST(LoudnessStore, ALineReadsBackAsWrittenAndNothingElseReads) {
    const StoredLoudness stored{{123456, 133000000000000000ull}, {-17.25, -0.5}};
    const std::string path = "C:\\Music\\\xE8\xA1\xA8 \xD0\x96.flac";
    const std::string line = loudness_line(path, stored);
    EXPECT_EQ(line, "123456\t133000000000000000\t-17.25\t-0.50\t" + path);
    const auto back = loudness_from_line(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first, path);
    EXPECT_EQ(back->second.stamp, stored.stamp);
    EXPECT_EQ(back->second.loudness.integrated_lufs, -17.25);
    const auto silent = loudness_from_line(loudness_line("a.wav", {{1, 2}, {-HUGE_VAL, -HUGE_VAL}}));
    ASSERT_TRUE(silent.has_value());
    EXPECT_FALSE(std::isfinite(silent->second.loudness.integrated_lufs));
    for (const char* bad : {"", "# a comment", "1\t2\t-17.25\t-0.50", "1\t2\t-17.25\t-0.50\t",
                            "x\t2\t-17.25\t-0.50\ta.wav", "1\t2\t-17,25\t-0.50\ta.wav",
                            "1\t2\tnan\t-0.50\ta.wav", "-1\t2\t-17.25\t-0.50\ta.wav",
                            "1\t2\t-17.25\t-0.50\ta\tb.wav", "1\t2\t-17.25\t-0.50 \ta.wav"}) {
        EXPECT_FALSE(loudness_from_line(bad).has_value()) << bad;
    }
}

// Kept across starts, each file's last measurement; a file changed since
// (another size or time) is not known; lines that do not read are passed
// over, a line cut off by a crash included; and many lines of files
// measured again are written anew, the last ones only.
TEST(LoudnessStore, MeasurementsOutliveAStartAndAChangedFileIsMeasuredAgain) {
    test::TempFolder folder;
    const std::string file = (folder.path / "zyn.x86.loudness").string();
    const std::string track = (folder.path / "a.wav").string();
    test::write_file(track, "RIFF");
    const auto stamp = file_stamp(wide_from_utf8(track));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 4u);
    EXPECT_FALSE(file_stamp((folder.path / "missing.wav").wstring()).has_value());

    LoudnessStore store;
    load_loudness_store(store, file);
    EXPECT_TRUE(store.tracks.empty());
    keep_loudness(store, track, *stamp, {-20, -3});
    keep_loudness(store, track, *stamp, {-21, -4});
    test::write_file(file, test::read_file(file) + "garbage\r\n12\t34\t-1");  // and a cut line

    LoudnessStore again;
    load_loudness_store(again, file);
    const auto known = stored_loudness(again, track, *stamp);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(known->integrated_lufs, -21);
    EXPECT_FALSE(stored_loudness(again, track, {stamp->size + 1, stamp->modified}).has_value());
    EXPECT_FALSE(stored_loudness(again, track, {stamp->size, stamp->modified + 1}).has_value());

    for (int i = 0; i < 1100; ++i) {
        keep_loudness(again, track, {static_cast<std::uint64_t>(i), 0}, {-20, -3});
    }
    LoudnessStore compacted;
    load_loudness_store(compacted, file);
    EXPECT_EQ(test::read_file(file).substr(test::read_file(file).find('\n') + 1),
              loudness_line(track, {{1099, 0}, {-20, -3}}) + "\n");
    EXPECT_TRUE(stored_loudness(compacted, track, {1099, 0}).has_value());
}

// A store whose file cannot be written keeps its measurements in memory.
TEST(LoudnessStore, WithoutAFileTheMeasurementsStayInMemory) {
    LoudnessStore store;
    load_loudness_store(store, "");
    keep_loudness(store, "a.wav", {1, 2}, {-20, -3});
    EXPECT_TRUE(stored_loudness(store, "a.wav", {1, 2}).has_value());
    test::TempFolder folder;
    LoudnessStore in_a_folder_that_is_a_file;
    const std::string blocked = (folder.path / "file").string();
    test::write_file(blocked, "");
    load_loudness_store(in_a_folder_that_is_a_file, blocked + "\\zyn.x86.loudness");
    keep_loudness(in_a_folder_that_is_a_file, "a.wav", {1, 2}, {-20, -3});
    EXPECT_TRUE(stored_loudness(in_a_folder_that_is_a_file, "a.wav", {1, 2}).has_value());
}

}  // namespace
