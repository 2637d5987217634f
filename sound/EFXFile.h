// A map's reverb file: named EAX-reverb effects, each turned into an OpenAL EFX effect that
// the sound world attaches to its effect slot.
#ifndef VX_SOUND_EFXFILE_H
#define VX_SOUND_EFXFILE_H

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxLexer;
class vxToken;

struct vxEFXEffect {
    vxStr name;
    unsigned int effect = 0;  // OpenAL effect name
};

class vxEFXFile {
public:
    vxEFXFile();
    ~vxEFXFile();

    // Replaces what was loaded before. Bad text raises the lexer's error; the list is then
    // left empty so no effect of a broken file outlives it.
    bool LoadFile(const char* fileName, bool osPath = false);
    // Reads one block into a record whose OpenAL effect exists; false at the end of the text.
    bool ReadEffect(vxLexer& src, vxEFXEffect* effect);
    // The first record of that name, compared with case.
    bool LookupEffect(const char* name, unsigned int* effect) const;
    void Clear();
    int NumEffects() const { return effects.Num(); }

private:
    // Sets one property; false for a keyword that is none.
    static bool ReadProperty(vxLexer& src, const vxToken& keyword, unsigned int effect);
    static void DeleteEffect(vxEFXEffect* effect);

    vxList<vxEFXEffect*> effects;

    vxEFXFile(const vxEFXFile&) = delete;
    vxEFXFile& operator=(const vxEFXFile&) = delete;
};

#endif
