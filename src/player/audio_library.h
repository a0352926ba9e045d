// The audio library the player drives: the operations that decode and play
// audio files. The names, arguments and results are those the player relies
// on; the back end behind them is our own, on SDL2 and SDL2_mixer.
//
//   BASS_Init(-1, 44100, 0, window, nullptr);   // once, never from DllMain
//   AudioHandle s = BASS_StreamCreateFile(FALSE, L"C:\\Music\\a.mp3", 0, 0, BASS_UNICODE);
//   BASS_ChannelSetAttribute(s, BASS_ATTRIB_GAIN, 0.5f);   // its loudness levelled
//   BASS_ChannelPlay(s, FALSE);
//   while (BASS_ChannelIsActive(s) != BASS_ACTIVE_STOPPED) ...
//   BASS_ChannelSlideAttribute(s, BASS_ATTRIB_VOL, 0, 500);   // a fade out
//   while (BASS_ChannelIsSliding(s, BASS_ATTRIB_VOL)) ...
//   BASS_StreamFree(s);
//
// The next track with no gap, or crossfading over the current one's last 3 s:
//   AudioHandle next = BASS_StreamCreateFile(...);
//   audio_stream_follow(s, next, 3000);   // BASS_ACTIVE_WAITING until it starts
//
// WAV and AIFF (8, 16, 24-bit and float), MPEG layers I, II and III, Ogg
// Vorbis, FLAC (native and in Ogg) and Opus, at any rate. The decoder is
// chosen by content, and by the extension where the content is not
// recognised (MPEG layers I and II). Files are read with every sharing: other
// programs may write or delete them while they play.
//
// Each stream is decoded ahead of the output on a thread of its own (at
// least MIN_DECODE_AHEAD_MS: decode_ahead.h), so a file that reads slowly for
// a moment is not heard; the output's callback only mixes what is decoded,
// in floating point, and reads no file. Streams that play sound together,
// each at its gain and volume. Safe to call from several threads. Once
// BASS_Init succeeded the output's thread runs until the process ends, so the
// library must not be unloaded.
//
// An output can go away (a headset unplugged, the audio service restarted):
//   if (audio_output_lost()) ...             // closed; the sounding streams wait
//   BASS_ChannelIsActive(s) == BASS_ACTIVE_PAUSED_DEVICE
//   if (BASS_Init(-1, 44100, 0, window, nullptr)) BASS_ChannelPlay(s, FALSE);  // goes on
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

using AudioHandle = std::uint32_t;  // a stream; 0 is none

// The only version (high 16 bits of BASS_GetVersion) the player accepts.
constexpr std::uint32_t BASS_VERSION_EXPECTED = 0x0204;

// How far ahead each stream created afterwards is decoded, in ms;
// MIN_DECODE_AHEAD_MS at the least, and at the start.
constexpr std::uint32_t BASS_CONFIG_BUFFER = 0;
constexpr std::uint32_t BASS_CONFIG_GVOL_STREAM = 5;  // volume of every stream, 0 to 10000
constexpr std::uint32_t MIN_DECODE_AHEAD_MS = 2000;
constexpr std::uint32_t BASS_STREAM_PRESCAN = 0x20000;
constexpr std::uint32_t BASS_SAMPLE_FLOAT = 0x100;
constexpr std::uint32_t BASS_UNICODE = 0x80000000;  // the path is a wchar_t string
constexpr std::uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr std::uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr std::uint32_t BASS_ACTIVE_PAUSED = 3;  // the output is held
constexpr std::uint32_t BASS_ACTIVE_PAUSED_DEVICE = 4;  // the output went away while it sounded
constexpr std::uint32_t BASS_ACTIVE_WAITING = 6;  // ours: to follow another (audio_stream_follow)
constexpr std::uint32_t BASS_ATTRIB_VOL = 2;  // a stream's own volume, 0 to 1 (1 at creation)
// Ours: a stream's levelling gain, linear, 0 to MAX_STREAM_GAIN (1 at
// creation), applied before its volume; the mix has the headroom of
// floating point, so only the output's last step clips.
constexpr std::uint32_t BASS_ATTRIB_GAIN = 0x10000;
constexpr float MAX_STREAM_GAIN = 16;
// Ours, added to a slide's attribute: the volume moves along a quarter of a
// sine, so that a stream sliding out and one sliding in over the same time
// keep their summed power.
constexpr std::uint32_t BASS_SLIDE_EQUAL_POWER = 0x2000000;

extern "C" {
std::uint32_t BASS_GetVersion();
// device -1 is the default output. Zero means no device could be opened, or
// one is open already; after audio_output_lost it may be opened again.
BOOL BASS_Init(int device, std::uint32_t frequency, std::uint32_t flags, HWND window,
               const void* device_guid);
BOOL BASS_SetConfig(std::uint32_t option, std::uint32_t value);
BOOL BASS_Pause();
BOOL BASS_Start();
// Opens the file named by a path: wide (UTF-16) with BASS_UNICODE, else
// narrow in the ANSI code page. 0 when it cannot be opened or decoded.
AudioHandle BASS_StreamCreateFile(BOOL memory, const void* file, std::uint64_t offset,
                                  std::uint64_t length, std::uint32_t flags);
// Starts a stream, or one that waits to follow another at once. A stream
// that waits for a lost output goes on where it was stopped. One that has
// played to its end does not start again.
BOOL BASS_ChannelPlay(AudioHandle handle, BOOL restart);
// BASS_ACTIVE_STOPPED when the stream has played to its end (its last
// decoded frame heard), never started or is 0. A stream whose decoding keeps
// making sound while its file no longer advances (music_decoder.h) ends.
std::uint32_t BASS_ChannelIsActive(AudioHandle handle);
BOOL BASS_StreamFree(AudioHandle handle);
// A stream's volume, on top of the volume of every stream, and its gain. The
// volume is set at once, or slid there over `time_ms` (a straight line, or
// with BASS_SLIDE_EQUAL_POWER a quarter sine, sample by sample, as the output
// plays the stream: a stream that does not sound takes the value at once,
// and a slide stands still while the output is held).
BOOL BASS_ChannelSetAttribute(AudioHandle handle, std::uint32_t attribute, float value);
BOOL BASS_ChannelGetAttribute(AudioHandle handle, std::uint32_t attribute, float* value);
BOOL BASS_ChannelSlideAttribute(AudioHandle handle, std::uint32_t attribute, float value,
                                std::uint32_t time_ms);
BOOL BASS_ChannelIsSliding(AudioHandle handle, std::uint32_t attribute);
}

// Ours: `next` (created, not started) starts when `current` has `overlap_ms`
// left to sound, to the frame: right after its last one with 0, and with
// more, both slide over what is left of `current`, equal-power, `current`
// from its volume to silence and `next` from silence to its own volume.
// Until then `next` is BASS_ACTIVE_WAITING; BASS_ChannelPlay starts it at
// once, and freeing it lets go of the wait. Where `current` is shorter than
// the overlap, `next` starts at once beside it. False for a handle that does
// not exist, or a `next` that sounds already.
BOOL audio_stream_follow(AudioHandle current, AudioHandle next, std::uint32_t overlap_ms);

// Seconds of a stream still to sound: exact once its decoding has reached
// its end; before that what its declared length leaves, and at least what is
// decoded and not yet heard. 0 for a stream that does not exist.
struct StreamTimeLeft {
    double seconds = 0;
    bool exact = false;
};
StreamTimeLeft audio_stream_time_left(AudioHandle handle);

// The title and artist tags the stream's file carries (ID3, Vorbis comments,
// RIFF INFO), as the decoder read them: UTF-8 as a rule, any bytes in a file
// that does not follow its format, of any length. Empty when absent, and for
// a stream that does not exist.
struct AudioTags {
    std::string artist;
    std::string title;
};
AudioTags audio_stream_tags(AudioHandle handle);

// Whether the output BASS_Init opened has gone: SDL took its device away
// (the device-removed event's cause). The call that finds it gone closes the
// output; the streams stay, and those that sounded wait for the next
// BASS_Init (BASS_ACTIVE_PAUSED_DEVICE). False while no output is open.
bool audio_output_lost();

// Null in the plug-in; a test build sets it to hold an open where it starts.
// Called on the thread that opens, with nullptr before the output's device
// is opened and with the file's UTF-8 path before a stream's file is.
extern void (*audio_open_starting)(const char* file);

// Streams created and not yet freed: what a leak would leave behind.
std::size_t audio_stream_count();

// For the log. Why the last call of this thread that failed failed, as the
// audio back end says it; and the output BASS_Init opened: back end, device,
// rate and sample format.
std::string audio_error_reason();
std::string audio_output_description();
