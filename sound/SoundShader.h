// vxSoundShader, the "sound" declaration: which samples a sound is made of and how it plays
// (distances, volume, shakes, class, speaker mask, flags, an alternative shader). The samples
// belong to the sample cache; a shader only points at them.
#ifndef VX_SOUND_SOUNDSHADER_H
#define VX_SOUND_SOUNDSHADER_H

#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"

class vxLexer;
class vxSoundSample;

// Bits of soundShaderFlags.
const int SSF_PRIVATE_SOUND = 0x001;
const int SSF_ANTI_PRIVATE_SOUND = 0x002;
const int SSF_NO_OCCLUSION = 0x004;
const int SSF_GLOBAL = 0x008;
const int SSF_OMNIDIRECTIONAL = 0x010;
const int SSF_LOOPING = 0x020;
const int SSF_PLAY_ONCE = 0x040;
const int SSF_UNCLAMPED = 0x080;
const int SSF_NO_FLICKER = 0x100;
const int SSF_NO_DUPS = 0x200;

// Speaker mask bits, one per output of the six-speaker layout.
const int SPEAKER_LEFT = 0x01;
const int SPEAKER_RIGHT = 0x02;
const int SPEAKER_CENTER = 0x04;
const int SPEAKER_LFE = 0x08;
const int SPEAKER_BACKLEFT = 0x10;
const int SPEAKER_BACKRIGHT = 0x20;

const int SOUND_MAX_LIST_WAVS = 32;
const int SOUND_MAX_CLASSES = 4;

// Shared by shaders, emitters, channels, the game and save games: six 4-byte fields.
struct vxSoundShaderParms {
    float minDistance;
    float maxDistance;
    float volume;  // dB
    float shakes;
    int soundShaderFlags;
    int soundClass;
};

class vxSoundShader : public vxDecl {
public:
    vxSoundShader();
    ~vxSoundShader() override;

    bool SetDefaultText() override;
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override;
    void List() const override;

    const char* GetDescription() const { return description.c_str(); }
    float GetMinDistance() const { return parms.minDistance; }
    float GetMaxDistance() const { return parms.maxDistance; }
    const vxSoundShader* GetAltSound() const { return altSound; }
    bool HasDefaultSound() const;
    const vxSoundShaderParms* GetParms() const { return &parms; }
    int GetNumSounds() const { return numLeadins + numEntries; }
    // Lead-ins first, then entries; "" outside the range.
    const char* GetSound(int index) const;
    // Warns about compressed samples in a shader that shakes; whether there were any.
    bool CheckShakesAndOgg() const;

    vxSoundShaderParms parms;
    bool onDemand;
    int speakerMask;
    const vxSoundShader* altSound;
    vxStr description;
    float leadinVolume;  // dB; 0 means none set
    vxSoundSample* leadins[SOUND_MAX_LIST_WAVS];
    int numLeadins;
    vxSoundSample* entries[SOUND_MAX_LIST_WAVS];
    int numEntries;

private:
    bool ParseShader(vxLexer& src);
    void AddLeadin(const char* name, int maxSamples);
    void AddEntry(const char* name, int maxSamples);
};

#endif
