// Reading reverb files into OpenAL EAX-reverb effects.
#include "sound/EFXFile.h"

#include <cmath>

#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "sound/SoundSystemLocal.h"

namespace {

const int EFX_LEXER_FLAGS = LEXER_NO_STRING_CONCAT;

// Millibels to a gain, in single precision as the files were tuned with.
float MillibelsToGain(float mB, float low, float high) {
    // The exponent is mB / 2000: 0 gives 1.0, -2000 gives 0.1 and 2000 gives 10. The limits then
    // apply, so 1000 gives 3.162, which a high of 3.16 cuts to 3.16.
    float gain = powf(10.0f, mB * 0.0005f);
    if (gain < low) {
        gain = low;
    }
    if (gain > high) {
        gain = high;
    }
    return gain;
}

// One row per keyword, matched against a whole token. The warning is used as a format string and
// must take one float and then one unsigned, in that order, as SetFloat passes them.
struct efxFloatProperty {
    const char* keyword;
    ALenum param;
    const char* warning;
};

// Floats passed to OpenAL unchanged; OpenAL itself rejects what is out of range.
const efxFloatProperty PLAIN_FLOATS[] = {
    {"environment diffusion", AL_EAXREVERB_DIFFUSION, "alEffectf(AL_EAXREVERB_DIFFUSION, %.3f) failed: 0x%x"},
    {"decay time", AL_EAXREVERB_DECAY_TIME, "alEffectf(AL_EAXREVERB_DECAY_TIME, %.3f) failed: 0x%x"},
    {"decay hf ratio", AL_EAXREVERB_DECAY_HFRATIO, "alEffectf(AL_EAXREVERB_DECAY_HFRATIO, %.3f) failed: 0x%x"},
    {"decay lf ratio", AL_EAXREVERB_DECAY_LFRATIO, "alEffectf(AL_EAXREVERB_DECAY_LFRATIO, %.3f) failed: 0x%x"},
    {"reflections delay", AL_EAXREVERB_REFLECTIONS_DELAY,
     "alEffectf(AL_EAXREVERB_REFLECTIONS_DELAY, %.3f) failed: 0x%x"},
    {"reverb delay", AL_EAXREVERB_LATE_REVERB_DELAY, "alEffectf(AL_EAXREVERB_LATE_REVERB_DELAY, %.3f) failed: 0x%x"},
    {"echo time", AL_EAXREVERB_ECHO_TIME, "alEffectf(AL_EAXREVERB_ECHO_TIME, %.3f) failed: 0x%x"},
    {"echo depth", AL_EAXREVERB_ECHO_DEPTH, "alEffectf(AL_EAXREVERB_ECHO_DEPTH, %.3f) failed: 0x%x"},
    {"modulation time", AL_EAXREVERB_MODULATION_TIME, "alEffectf(AL_EAXREVERB_MODULATION_TIME, %.3f) failed: 0x%x"},
    {"modulation depth", AL_EAXREVERB_MODULATION_DEPTH, "alEffectf(AL_EAXREVERB_MODULATION_DEPTH, %.3f) failed: 0x%x"},
    {"hf reference", AL_EAXREVERB_HFREFERENCE, "alEffectf(AL_EAXREVERB_HFREFERENCE, %.3f) failed: 0x%x"},
    {"lf reference", AL_EAXREVERB_LFREFERENCE, "alEffectf(AL_EAXREVERB_LFREFERENCE, %.3f) failed: 0x%x"},
    {"room rolloff factor", AL_EAXREVERB_ROOM_ROLLOFF_FACTOR,
     "alEffectf(AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, %.3f) failed: 0x%x"},
};

struct efxGainProperty {
    const char* keyword;
    ALenum param;
    // The gain is clamped to this range before OpenAL sees it, so an extreme value in a file is
    // limited instead of refused.
    float low, high;
    const char* warning;
};

// Integer millibels, except air absorption which is written as a float.
const efxGainProperty GAINS[] = {
    {"room", AL_EAXREVERB_GAIN, 0.0f, 1.0f, "alEffectf(AL_EAXREVERB_GAIN, %.3f) failed: 0x%x"},
    {"room hf", AL_EAXREVERB_GAINHF, 0.0f, 1.0f, "alEffectf(AL_EAXREVERB_GAINHF, %.3f) failed: 0x%x"},
    {"room lf", AL_EAXREVERB_GAINLF, 0.0f, 1.0f, "alEffectf(AL_EAXREVERB_GAINLF, %.3f) failed: 0x%x"},
    {"reflections", AL_EAXREVERB_REFLECTIONS_GAIN, 0.0f, 3.16f,
     "alEffectf(AL_EAXREVERB_REFLECTIONS_GAIN, %.3f) failed: 0x%x"},
    {"reverb", AL_EAXREVERB_LATE_REVERB_GAIN, 0.0f, 10.0f,
     "alEffectf(AL_EAXREVERB_LATE_REVERB_GAIN, %.3f) failed: 0x%x"},
};

// A refused value only warns and the load goes on, leaving that property of the effect as it was.
// The error is fetched right after the call because alGetError also clears it.
void SetFloat(unsigned int effect, ALenum param, float value, const char* warning) {
    soundSystemLocal.alEffectf(effect, param, value);
    ALenum err = alGetError();
    if (err != AL_NO_ERROR) {
        common->Warning(warning, value, static_cast<unsigned>(err));
    }
}

// As SetFloat, but the warning's format must take three floats before the error code.
void SetVector(unsigned int effect, ALenum param, const float v[3], const char* warning) {
    soundSystemLocal.alEffectfv(effect, param, v);
    ALenum err = alGetError();
    if (err != AL_NO_ERROR) {
        common->Warning(warning, v[0], v[1], v[2], static_cast<unsigned>(err));
    }
}

}  // namespace

vxEFXFile::vxEFXFile() { effects.SetGranularity(16); }

vxEFXFile::~vxEFXFile() { Clear(); }

// Frees the object in every case, but calls OpenAL only for a nonzero id it recognises and when
// the entry point was found. This lets LoadFile use it for an effect whose creation failed
// halfway.
void vxEFXFile::DeleteEffect(vxEFXEffect* effect) {
    if (effect->effect && soundSystemLocal.alIsEffect && soundSystemLocal.alIsEffect(effect->effect)) {
        soundSystemLocal.alDeleteEffects(1, &effect->effect);
    }
    delete effect;
}

// The list owns its effects, so each is deleted before the pointers are dropped.
void vxEFXFile::Clear() {
    for (int i = 0; i < effects.Num(); i++) {
        DeleteEffect(effects[i]);
    }
    effects.Clear();
}

// The first match wins, so of two effects with the same name the one earlier in the file is found.
// On a miss the caller's id is left untouched.
bool vxEFXFile::LookupEffect(const char* name, unsigned int* effect) const {
    for (int i = 0; i < effects.Num(); i++) {
        if (effects[i]->name == name) {
            *effect = effects[i]->effect;
            return true;
        }
    }
    return false;
}

// False means no effects are held: no effect support, no readable file, no version line, or an
// effect OpenAL would not create. True means the file was read through, though it may have yielded
// no effects. An exception empties the list and is passed on.
bool vxEFXFile::LoadFile(const char* fileName, bool osPath) {
    // Effects of an earlier map must never shadow this one's.
    Clear();
    if (!soundSystemLocal.alGenEffects) {
        return false;
    }
    vxLexer src(EFX_LEXER_FLAGS);
    if (!src.LoadFile(fileName, osPath)) {
        return false;
    }
    // Without the version line the file is taken as absent, not as broken.
    vxToken version;
    if (!src.ReadToken(&version) || version != "Version") {
        return false;
    }
    // Holds the effect being built while it is not yet in the list, so that the handler below can
    // free it.
    vxEFXEffect* current = nullptr;
    try {
        if (src.ParseInt() != 1) {
            src.Error("vxEFXFile::LoadFile: Unknown file version");
        }
        while (!src.EndOfFile()) {
            current = new vxEFXEffect;
            // Drops any error left by earlier OpenAL calls, which would otherwise be taken for a
            // failure of the creation below.
            alGetError();
            soundSystemLocal.alGenEffects(1, &current->effect);
            bool failed = alGetError() != AL_NO_ERROR;
            if (!failed) {
                // The type has to be set before any property, because the AL_EAXREVERB parameters
                // are valid only on an effect of this type. A device without that type fails here,
                // and the whole file is given up.
                soundSystemLocal.alEffecti(current->effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
                failed = alGetError() != AL_NO_ERROR;
            }
            if (failed) {
                // Not in the list yet, so Clear alone would miss it.
                DeleteEffect(current);
                Clear();
                return false;
            }
            int offset = src.GetFileOffset();
            bool read = ReadEffect(src, current);
            if (read) {
                effects.Append(current);
            } else {
                // Also reached when only blanks or comments follow the last block: the effect made
                // for this round is then simply discarded.
                DeleteEffect(current);
            }
            // The effect now belongs to the list or is gone. Left set, the pointer would be
            // deleted a second time if something threw before the next assignment.
            current = nullptr;
            // Text the lexer cannot read (a NUL byte) would otherwise never reach the end.
            if (!read && src.GetFileOffset() == offset) {
                break;
            }
        }
    } catch (...) {
        if (current) {
            DeleteEffect(current);
        }
        Clear();
        throw;
    }
    return true;
}

// Reads one block, the word reverb, a name, and properties in braces. Values go to the OpenAL
// effect as they are read, so a false return can leave it half set; the caller must delete it.
bool vxEFXFile::ReadEffect(vxLexer& src, vxEFXEffect* effect) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        return false;
    }
    if (token != "reverb") {
        src.Error("vxEFXFile::ReadEffect: Unknown effect definition");
        return false;
    }
    vxToken name;
    // Kept to this line so that a "{" on the next one is not taken for a name.
    src.ReadTokenOnLine(&name);
    if (!src.ReadToken(&token)) {
        return false;
    }
    if (token != "{") {
        src.Error("vxEFXFile::ReadEffect: { not found, found %s", token.c_str());
        return false;
    }
    // Starts with no pending error, so the first property's warning is about that property.
    alGetError();
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("vxEFXFile::ReadEffect: EOF without closing brace");
            return false;
        }
        if (token == "}") {
            effect->name = name;
            return true;
        }
        // False means an unknown keyword only; a value that OpenAL refuses still counts as read.
        if (!ReadProperty(src, token, effect->effect)) {
            src.ReadTokenOnLine(&token);
            src.Error("vxEFXFile::ReadEffect: Invalid parameter in reverb definition");
            return false;
        }
    }
}

// Consumes the value belonging to the keyword. Names such as "environment size" are compared as
// one token, so a file has to put them in quotes.
bool vxEFXFile::ReadProperty(vxLexer& src, const vxToken& keyword, unsigned int effect) {
    if (keyword == "environment") {
        // The number is not used, but must be consumed or it would be read as the next keyword.
        src.ParseInt();
        return true;
    }
    if (keyword == "environment size") {
        float size = src.ParseFloat();
        // Density grows with the cube of the size: 2 gives 8 / 16 = 0.5, and anything above about
        // 2.52 is held at 1. A negative size gives 0.
        float density = size * size * size / 16.0f;
        density = density < 0.0f ? 0.0f : (density > 1.0f ? 1.0f : density);
        SetFloat(effect, AL_EAXREVERB_DENSITY, density, "alEffectf(AL_EAXREVERB_DENSITY, %.3f) failed: 0x%x");
        return true;
    }
    for (const efxGainProperty& g : GAINS) {
        // Whole tokens are compared, so "room" does not catch "room hf".
        if (keyword == g.keyword) {
            float mB = static_cast<float>(src.ParseInt());
            SetFloat(effect, g.param, MillibelsToGain(mB, g.low, g.high), g.warning);
            return true;
        }
    }
    if (keyword == "air absorption hf") {
        // The floor is reached at about -100 millibels: the formula gives 0.891, which is raised
        // to 0.892.
        float gain = MillibelsToGain(src.ParseFloat(), 0.892f, 1.0f);
        SetFloat(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, gain,
                 "alEffectf(AL_EAXREVERB_AIR_ABSORPTION_GAINHF, %.3f) failed: 0x%x");
        return true;
    }
    for (const efxFloatProperty& f : PLAIN_FLOATS) {
        if (keyword == f.keyword) {
            SetFloat(effect, f.param, src.ParseFloat(), f.warning);
            return true;
        }
    }
    if (keyword == "reflections pan" || keyword == "reverb pan") {
        bool reflections = keyword == "reflections pan";
        float v[3];
        // Three numbers in file order, passed on without swapping axes or scaling.
        for (float& c : v) {
            c = src.ParseFloat();
        }
        if (reflections) {
            SetVector(effect, AL_EAXREVERB_REFLECTIONS_PAN, v,
                      "alEffectfv(AL_EAXREVERB_REFLECTIONS_PAN, %.3f, %.3f, %.3f) failed: 0x%x");
        } else {
            SetVector(effect, AL_EAXREVERB_LATE_REVERB_PAN, v,
                      "alEffectfv(AL_EAXREVERB_LATE_REVERB_PAN, %.3f, %.3f, %.3f) failed: 0x%x");
        }
        return true;
    }
    if (keyword == "flags") {
        vxToken value;
        int limit = 0;
        if (src.ReadTokenOnLine(&value) && value.type == TOKEN_NUMBER) {
            // Only this bit matters: 32 turns the limit on and 31 leaves it off. A missing or
            // non-numeric value on the line also means off.
            limit = (value.GetIntValue() & 0x20) ? 1 : 0;
        }
        // An integer property, so it cannot go through SetFloat and does its own error check.
        soundSystemLocal.alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, limit);
        ALenum err = alGetError();
        if (err != AL_NO_ERROR) {
            common->Warning("alEffecti(AL_EAXREVERB_DECAY_HFLIMIT, %d) failed: 0x%x", limit,
                            static_cast<unsigned>(err));
        }
        return true;
    }
    return false;
}
