// The audio library the player drives: the operations that decode and play
// audio files. The names, arguments and results are those the player relies
// on; the back end behind them is our own, on SDL2 and SDL2_mixer.
//
//   BASS_Init(-1, 44100, 0, window, nullptr);   // once, never from DllMain
//   AudioHandle s = BASS_StreamCreateFile(FALSE, L"C:\\Music\\a.mp3", 0, 0, BASS_UNICODE);
//   BASS_ChannelPlay(s, FALSE);
//   while (BASS_ChannelIsActive(s) != BASS_ACTIVE_STOPPED) ...
//   BASS_ChannelSlideAttribute(s, BASS_ATTRIB_VOL, 0, 500);   // a fade out
//   while (BASS_ChannelIsSliding(s, BASS_ATTRIB_VOL)) ...
//   BASS_StreamFree(s);
//
// WAV and AIFF (8, 16, 24-bit and float), MPEG layers I, II and III, Ogg
// Vorbis, FLAC (native and in Ogg) and Opus, at any rate. The decoder is
// chosen by content, and by the extension where the content is not
// recognised (MPEG layers I and II). Files are read with every sharing: other
// programs may write or delete them while they play.
// One stream sounds at a time: playing another stops the one before. Safe to
// call from several threads. Once BASS_Init succeeded the output's thread
// runs until the process ends, so the library must not be unloaded.
//
// An output can go away (a headset unplugged, the audio service restarted):
//   if (audio_output_lost()) ...             // closed; the sounding stream waits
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

constexpr std::uint32_t BASS_CONFIG_GVOL_STREAM = 5;  // volume of every stream, 0 to 10000
constexpr std::uint32_t BASS_STREAM_PRESCAN = 0x20000;
constexpr std::uint32_t BASS_SAMPLE_FLOAT = 0x100;
constexpr std::uint32_t BASS_UNICODE = 0x80000000;  // the path is a wchar_t string
constexpr std::uint32_t BASS_ACTIVE_STOPPED = 0;
constexpr std::uint32_t BASS_ACTIVE_PLAYING = 1;
constexpr std::uint32_t BASS_ACTIVE_PAUSED = 3;  // the output is held
constexpr std::uint32_t BASS_ACTIVE_PAUSED_DEVICE = 4;  // the output went away while it sounded
constexpr std::uint32_t BASS_ATTRIB_VOL = 2;  // a stream's own volume, 0 to 1 (1 at creation)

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
// A stream that waits for a lost output goes on where it was stopped.
BOOL BASS_ChannelPlay(AudioHandle handle, BOOL restart);
// BASS_ACTIVE_STOPPED when the stream has ended, never started or is 0. A
// stream that keeps sounding while its file no longer advances (music_decoder.h)
// is stopped here.
std::uint32_t BASS_ChannelIsActive(AudioHandle handle);
BOOL BASS_StreamFree(AudioHandle handle);
// A stream's volume, on top of the volume of every stream. Set at once, or
// slid there over `time_ms` (a straight line, sample by sample, as the
// output plays the stream: a stream that does not sound takes the value at
// once, and a slide stands still while the output is held).
BOOL BASS_ChannelSetAttribute(AudioHandle handle, std::uint32_t attribute, float value);
BOOL BASS_ChannelGetAttribute(AudioHandle handle, std::uint32_t attribute, float* value);
BOOL BASS_ChannelSlideAttribute(AudioHandle handle, std::uint32_t attribute, float value,
                                std::uint32_t time_ms);
BOOL BASS_ChannelIsSliding(AudioHandle handle, std::uint32_t attribute);
}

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
// output; the streams stay, and the one that sounded waits for the next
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
