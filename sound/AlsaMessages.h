// OpenAL Soft's ALSA back end lets the ALSA library print straight to standard error; without a
// sound card that is a page of noise before the engine's own "disabling sound" line.
#ifndef VX_SOUND_ALSAMESSAGES_H
#define VX_SOUND_ALSAMESSAGES_H

// While it lives, the ALSA library's messages become developer prints, when OpenAL has loaded
// that library; elsewhere (another back end, another system) it does nothing. Only around the
// device's opening on the main task: OpenAL's mixer thread may report to ALSA's handler later.
class vxAlsaMessageRoute {
public:
    vxAlsaMessageRoute();
    ~vxAlsaMessageRoute();
    vxAlsaMessageRoute(const vxAlsaMessageRoute&) = delete;
    vxAlsaMessageRoute& operator=(const vxAlsaMessageRoute&) = delete;

private:
    void* library = nullptr;
};

#endif
