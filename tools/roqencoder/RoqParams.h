// The RoQ encoder's parameter file: the output name, the input pictures (single files and
// numbered or time-code ranges), the frame budgets and switches, and the name of every output
// frame in order, with the repeats that turn 24 pictures a second into 30 frames.
#ifndef VX_TOOLS_ROQENCODER_ROQPARAMS_H
#define VX_TOOLS_ROQENCODER_ROQPARAMS_H

#include <vector>

#include "core/lib/Str.h"

class vxParser;

class vxRoqParams {
public:
    // Parses the file; frameCount stays 0 when it cannot be opened.
    void initFromFile(const char* fileName);
    int FrameCount() const { return frameCount; }
    bool HasMoreFrames() const { return onFrame < frameCount; }
    // The next output frame's file name; valid until the next call.
    const char* NextFrameFileName();
    // Frame n's name without the input folder and without the "^" replacement.
    void FrameFileName(vxStr& out, int n) const;

    const char* OutputFile() const { return outputFile.c_str(); }
    const char* InputDir() const { return inputDir.c_str(); }
    bool InputDirGiven() const { return inputDirGiven; }
    bool NoAlpha() const { return noAlpha; }
    bool HasSound() const { return hasSound; }
    bool IsScaleable() const { return scaleable; }
    bool FullSearch() const { return fullSearch; }
    bool Timecode() const { return timecode; }
    int FirstFrameSize() const { return firstFrameSize; }
    int NormalFrameSize() const { return normalFrameSize; }
    int NumInputLines() const { return static_cast<int>(lines.size()); }
    const char* StartPalette() const { return startPalette.c_str(); }

private:
    // One input line: a file, or a name pattern with its "*" and a range.
    struct inputLine_t {
        int lineType = 0;  // 0 one file, 1 a numbered range
        bool padded = false;
        vxStr fileName;
        int rangeStep = 1;
        int rangeStart = 0;
        int rangeEnd = 0;
        int padLength = 0;
        int lineFrames = 1;
    };

    void ReadInputBlock(vxParser& parser);
    void ReadRange(const char* text, inputLine_t& line);
    void ReadTimecodeRange(const char* text, inputLine_t& line);
    void ResetValues();

    vxStr outputFile;
    int frameCount = 0;
    std::vector<inputLine_t> lines;  // grows with the file
    vxStr soundFile;
    vxStr inputDir;
    vxStr startPalette;
    vxStr endPalette;
    vxStr currentFile;
    byte keyColor[3] = {0, 0, 0};
    int frameTotal = 0;
    int onFrame = 0;
    int firstFrameSize = 57344;
    int normalFrameSize = 20000;
    int stillFrameQuality = 85;
    bool scaleDown = false;
    bool twentyFourToThirty = false;
    bool videoIn = false;
    bool timecode = false;
    bool inputDirGiven = false;
    bool screenshot = false;
    bool startPaletteGiven = false;
    bool endPaletteGiven = false;
    bool fixedPalette = false;
    bool keyColorGiven = false;
    bool threeDO = false;
    bool codebook = false;
    bool noAlpha = false;
    bool fullSearch = false;
    bool hasSound = false;
    bool scaleable = false;
};

#endif
