#pragma once

#include <string>

namespace orv::win32 {

// PlaySoundW of winmm.dll, looked up on first use (a failed look-up is tried again next time). Plays a
// WAV file asynchronously, looped when asked, with no default sound when the file cannot be played.
// Only the Windows build plays: elsewhere both give false.
bool playSoundFile(const std::wstring &path, bool loop);
// Ends any sound the process plays through PlaySoundW.
bool stopPlaySound();

} // namespace orv::win32
