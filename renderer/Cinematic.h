// Cinematics: sources of moving pictures that a material stage asks, once a drawn frame, for
// the picture of a time. vxCinematicLocal plays RoQ video files; vxSndWindow shows the sound
// system's level meter or waveform.
#ifndef VX_RENDERER_CINEMATIC_H
#define VX_RENDERER_CINEMATIC_H

#include "core/lib/Lib.h"
#include "core/lib/Str.h"

// The picture of a time: 32-bit pixels (red, green, blue, 0), rows from the top, owned by the
// cinematic and valid until its next call. An empty frame is all zero.
struct vxCinematicFrame {
    int imageWidth;
    int imageHeight;
    const unsigned char* image;
    int status;
};
typedef vxCinematicFrame cinData_t;

enum cinStatus_t {
    FMV_IDLE = 0,   // nothing to show
    FMV_PLAY = 1,   // playing
    FMV_EOF = 2,    // the end of the file was reached
    FMV_LOOPED = 5  // the stream was just restarted from its beginning
};

class vxCinematic {
public:
    virtual ~vxCinematic() {}

    // Opens a cinematic; true on success.
    virtual bool InitFromFile(const char* name, bool looping);
    // Length in milliseconds.
    virtual int AnimationLength();
    // The picture of a time in milliseconds.
    virtual vxCinematicFrame ImageForTime(int milliseconds);
    virtual void Close();
    // Starts playing again from the time of the view being drawn.
    virtual void ResetTime(int time);

    // The decoder tables all RoQ cinematics share, from start-up to shutdown.
    static void InitCinematic();
    static void ShutdownCinematic();
    // A new RoQ player.
    static vxCinematic* Alloc();
};

// The most 8x8 cells a RoQ picture may have: the player walks fixed lists of an 8x8 cell and
// its quadrants, five entries a cell. Encoders refuse larger pictures.
const int ROQ_MAX_CELLS8 = (32768 - 64) / 5;

// The sound system's picture: the waveform for the name "waveform", else the level meter.
class vxSndWindow : public vxCinematic {
public:
    bool InitFromFile(const char* name, bool looping) override;
    int AnimationLength() override { return -1; }
    vxCinematicFrame ImageForTime(int milliseconds) override;

    bool showWaveform = false;
};

#endif
