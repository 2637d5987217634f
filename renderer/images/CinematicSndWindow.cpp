// The sound system's picture as a cinematic: its own file, so that only programs that show it
// link the sound system.
#include "renderer/Cinematic.h"
#include "sound/SoundSystem.h"

bool vxSndWindow::InitFromFile(const char* name, bool) {
    vxStr lower = name;
    lower.ToLower();
    showWaveform = lower == "waveform";
    return true;
}

vxCinematicFrame vxSndWindow::ImageForTime(int milliseconds) {
    return soundSystem->ImageForTime(milliseconds, showWaveform);
}
