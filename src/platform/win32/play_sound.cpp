/*
 * Plays and stops WAV files through PlaySoundW, which both functions get from playSoundEntry(), so
 * winmm.dll is loaded by whichever runs first. Without the entry, or off Windows, they return
 * false.
 */
#include "platform/win32/play_sound.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orv::win32 {

#ifdef _WIN32

namespace {

using PlaySoundFn = BOOL(WINAPI *)(LPCWSTR, HMODULE, DWORD);

constexpr DWORD kSndAsync = 0x0001;
constexpr DWORD kSndNoDefault = 0x0002;
constexpr DWORD kSndLoop = 0x0008;
constexpr DWORD kSndFilename = 0x00020000;

PlaySoundFn playSoundEntry()
{
    static PlaySoundFn entry = nullptr;
    // The library is not freed after a successful look-up, because the cached pointer leads into
    // it.
    if (!entry) {
        // From the system folder only, never from the program's folder or the working folder.
        HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (winmm)
            entry =
                reinterpret_cast<PlaySoundFn>(reinterpret_cast<void *>(GetProcAddress(winmm, "PlaySoundW")));
    }
    return entry;
}

} // namespace

bool playSoundFile(const std::wstring &path, bool loop)
{
    const PlaySoundFn entry = playSoundEntry();
    if (!entry || path.empty())
        return false;
    const DWORD flags = kSndFilename | kSndNoDefault | kSndAsync | (loop ? kSndLoop : 0);
    return entry(path.c_str(), nullptr, flags) != FALSE;
}

bool stopPlaySound()
{
    const PlaySoundFn entry = playSoundEntry();
    // A null sound name asks PlaySoundW to stop what is playing, so no flags are needed.
    return entry && entry(nullptr, nullptr, 0) != FALSE;
}

#else

bool playSoundFile(const std::wstring &, bool)
{
    return false;
}

bool stopPlaySound()
{
    return false;
}

#endif

} // namespace orv::win32
