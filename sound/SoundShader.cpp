// Parsing and listing of sound shader declarations.
#include "sound/SoundShader.h"

#include <cstring>

#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"

// Turns a sound declaration's text into playing parameters and lists of samples from the cache.
// Parse skips to the opening brace and hands over to ParseShader, which resets the parameters and
// lists, reads words until the closing brace and passes sample names to AddLeadin and AddEntry.
// Those ask the sample cache for each name, entries after a search for a version in the player's
// language. SetDefaultText writes text in the same form for the same parser. The methods that
// report on a shader only read the finished lists, bounded by numLeadins and numEntries.
extern vxCVar s_maxSoundsPerShader;

namespace {

const int SOUND_SHADER_LEXER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES |
                                     LEXER_ALLOW_PATH_NAMES | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                                     LEXER_ALLOW_BACKSLASH_STRING_CONCAT;  // 0x189c
const int MAX_IMPLICIT_TEXT = 2048;
const char* const NO_DESCRIPTION = "<no description>";

bool IsKeyword(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

bool HasSampleExtension(const char* name) {
    return vxStr::FindText(name, ".wav", false) >= 0 || vxStr::FindText(name, ".ogg", false) >= 0 ||
           vxStr::FindText(name, ".mp3", false) >= 0;
}

// A-Z and the Latin-1 capitals.
void LowerLatin1(vxStr& s) {
    for (int i = 0; i < s.Length(); i++) {
        // Where plain char is signed, 0xC0 would be negative and miss the range test. As unsigned
        // it is found and becomes 0xE0.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
            s[i] = static_cast<char>(c + 0x20);
        }
    }
}

// With no buffer to fill, ReadFile is used for its length alone; an empty file counts as absent.
bool FileHasData(const vxStr& name) { return fileSystem->ReadFile(name.c_str(), nullptr, nullptr) > 0; }

// Voice files of other languages live under "sound/vo/<language>/".
vxStr LocalisedName(const vxStr& name) {
    const char* language = cvarSystem->GetCVarString("sys_lang");
    if (vxStr::CompareNoCase(language, "english") == 0 || vxStr::FindText(name.c_str(), "sound/vo/", false) < 0) {
        return name;
    }
    vxStr rest = name;
    LowerLatin1(rest);
    // The search above accepts sound/vo/ anywhere in the name, but only a leading one is cut off
    // here.
    if (strncmp(rest.c_str(), "sound/vo/", 9) == 0) {
        rest = rest.c_str() + strlen("sound/vo/");
    }
    vxStr candidate;
    // With the language french, sound/vo/Guard/Hi.wav is looked for as
    // sound/vo/french/guard/hi.wav, then with .ogg and .mp3 in its place. When none has data the
    // name is returned as it was given, capitals included.
    vxStr::Format(candidate, "sound/vo/%s/%s", language, rest.c_str());
    if (FileHasData(candidate)) {
        return candidate;
    }
    for (const char* extension : {".ogg", ".mp3"}) {
        vxStr other = candidate;
        other.SetFileExtension(extension);
        if (FileHasData(other)) {
            return other;
        }
    }
    return name;
}

}  // namespace

vxSoundShader::vxSoundShader()
    : parms(),
      onDemand(false),
      speakerMask(0),
      altSound(nullptr),
      description(NO_DESCRIPTION),
      leadinVolume(0.0f),
      leadins(),
      numLeadins(0),
      entries(),
      numEntries(0) {}

vxSoundShader::~vxSoundShader() {}

// The text has the form of a written declaration: for sound/door the braces hold sound/door.wav,
// while a name that has an extension is used unchanged. Parse skips what comes before the brace,
// the comment included.
bool vxSoundShader::SetDefaultText() {
    vxStr wavName = GetName();
    vxStr extension;
    wavName.ExtractFileExtension(extension);
    if (extension.Length() == 0) {
        wavName += ".wav";
    }
    char text[MAX_IMPLICIT_TEXT];
    vxStr::snPrintf(text, sizeof(text), "sound %s // IMPLICITLY GENERATED\n{\n%s\n}\n", GetName(), wavName.c_str());
    SetText(text);
    return true;
}

const char* vxSoundShader::DefaultDefinition() const { return "{\n\t_default.wav\n}"; }

bool vxSoundShader::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(SOUND_SHADER_LEXER_FLAGS);
    src.SkipUntilString("{");
    if (!ParseShader(src)) {
        // ParseShader may fail with half its fields filled, so a failure hands the whole shader
        // over to MakeDefault.
        MakeDefault();
        return false;
    }
    return true;
}

// Dropping the counts is enough, as the samples are the cache's and the reading methods stop at
// the counts.
void vxSoundShader::FreeData() {
    numEntries = 0;
    numLeadins = 0;
}

size_t vxSoundShader::Size() const { return sizeof(vxSoundShader); }

// Reads one word at a time and fails at the first it cannot place, or when the text ends before
// the closing brace. Case does not matter in keywords. They are tested before sample names, so a
// word counts as an entry only after the keywords have been ruled out.
bool vxSoundShader::ParseShader(vxLexer& src) {
    parms.minDistance = 1.0f;
    parms.maxDistance = 10.0f;
    parms.volume = 1.0f;
    parms.shakes = 0.0f;
    parms.soundShaderFlags = 0;
    parms.soundClass = 0;
    speakerMask = 0;
    altSound = nullptr;
    for (int i = 0; i < SOUND_MAX_LIST_WAVS; i++) {
        leadins[i] = nullptr;
        entries[i] = nullptr;
    }
    numLeadins = 0;
    numEntries = 0;

    // Lead-ins and entries are each held to this number. With s_maxSoundsPerShader at 3 a shader
    // keeps its first three of each kind; 0 or com_makingBuild leaves the full 32.
    int maxSamples = SOUND_MAX_LIST_WAVS;
    if (!cvarSystem->GetCVarBool("com_makingBuild") && s_maxSoundsPerShader.GetInteger() > 0) {
        int limit = s_maxSoundsPerShader.GetInteger();
        maxSamples = limit < SOUND_MAX_LIST_WAVS ? limit : SOUND_MAX_LIST_WAVS;
    }

    struct flagKeyword {
        const char* name;
        int bit;
    };
    static const flagKeyword speakers[] = {{"mask_center", SPEAKER_CENTER},     {"mask_left", SPEAKER_LEFT},
                                           {"mask_right", SPEAKER_RIGHT},       {"mask_backright", SPEAKER_BACKRIGHT},
                                           {"mask_backleft", SPEAKER_BACKLEFT}, {"mask_lfe", SPEAKER_LFE}};
    static const flagKeyword flags[] = {{"no_dups", SSF_NO_DUPS},       {"no_flicker", SSF_NO_FLICKER},
                                        {"looping", SSF_LOOPING},       {"no_occlusion", SSF_NO_OCCLUSION},
                                        {"private", SSF_PRIVATE_SOUND}, {"antiPrivate", SSF_ANTI_PRIVATE_SOUND},
                                        {"playonce", SSF_PLAY_ONCE},    {"global", SSF_GLOBAL},
                                        {"unclamped", SSF_UNCLAMPED},   {"omnidirectional", SSF_OMNIDIRECTIONAL}};

    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            return false;
        }
        if (token == "}") {
            break;
        }
        bool matched = false;
        if (IsKeyword(token, "minSamples")) {
            int n = src.ParseInt();
            // Only raises the limit, and only for samples listed after it: with a limit of 3,
            // minSamples 5 gives 5 and minSamples 40 gives 32.
            if (maxSamples < n) {
                maxSamples = n < SOUND_MAX_LIST_WAVS ? n : SOUND_MAX_LIST_WAVS;
            }
        } else if (IsKeyword(token, "description")) {
            description = src.ReadTokenOnLine(&token) ? token.c_str() : "";
        } else if (IsKeyword(token, "mindistance")) {
            parms.minDistance = src.ParseFloat();
        } else if (IsKeyword(token, "maxdistance")) {
            parms.maxDistance = src.ParseFloat();
        } else if (IsKeyword(token, "shakes")) {
            if (src.ReadToken(&token)) {
                // The strength is optional. In "shakes looping" the second word is put back for
                // the main loop to read, and the strength becomes 1.
                if (token.type == TOKEN_NUMBER) {
                    parms.shakes = static_cast<float>(token.GetFloatValue());
                } else {
                    src.unreadToken(&token);
                    parms.shakes = 1.0f;
                }
            } else {
                parms.shakes = 1.0f;
            }
        } else if (IsKeyword(token, "reverb")) {
            // Both numbers are read and dropped, but the comma between them is still required.
            src.ParseFloat();
            if (!src.ExpectTokenString(",")) {
                src.FreeSource();
                return false;
            }
            src.ParseFloat();
        } else if (IsKeyword(token, "volume")) {
            parms.volume = src.ParseFloat();
        } else if (IsKeyword(token, "leadinVolume")) {
            leadinVolume = src.ParseFloat();
        } else {
            for (const flagKeyword& k : speakers) {
                if (IsKeyword(token, k.name)) {
                    // Masks add up: mask_left with mask_right gives 0x03. Without any of these
                    // words the mask stays 0.
                    speakerMask |= k.bit;
                    matched = true;
                    break;
                }
            }
            if (matched) {
                continue;
            }
            if (IsKeyword(token, "soundClass")) {
                parms.soundClass = src.ParseInt();
                // Valid classes are 0 to 3; another value fails the whole shader.
                if (parms.soundClass < 0 || parms.soundClass >= SOUND_MAX_CLASSES) {
                    src.Warning("SoundClass out of range");
                    return false;
                }
                continue;
            }
            if (IsKeyword(token, "altSound")) {
                if (!src.ReadToken(&token)) {
                    return false;
                }
                altSound = declManager->FindSoundShader(token.c_str(), true);
                continue;
            }
            // Accepted without effect, as are plain and onDemand below. Without these tests the
            // word would end as an unknown token and fail the shader.
            if (IsKeyword(token, "ordered")) {
                continue;
            }
            for (const flagKeyword& k : flags) {
                if (IsKeyword(token, k.name)) {
                    parms.soundShaderFlags |= k.bit;
                    matched = true;
                    break;
                }
            }
            if (matched || IsKeyword(token, "plain") || IsKeyword(token, "onDemand")) {
                continue;
            }
            if (IsKeyword(token, "leadin")) {
                if (!src.ReadToken(&token)) {
                    src.Warning("Expected sound after leadin");
                    return false;
                }
                AddLeadin(token.c_str(), maxSamples);
            } else if (HasSampleExtension(token.c_str())) {
                AddEntry(token.c_str(), maxSamples);
            } else {
                src.Warning("unknown token '%s'", token.c_str());
                return false;
            }
        }
    }
    // Waits for the end because shakes may stand before or after the samples. Compressed samples
    // only bring a warning, and the parse still succeeds.
    if (parms.shakes > 0.0f) {
        CheckShakesAndOgg();
    }
    return true;
}

// Without a cache, as when sound is disabled, nothing is added and the shader still parses. The
// name goes to the cache as written.
void vxSoundShader::AddLeadin(const char* name, int maxSamples) {
    vxSoundCache* cache = soundSystemLocal.sampleCache;
    if (cache && numLeadins < maxSamples) {
        leadins[numLeadins++] = cache->FindSound(name, onDemand);
    }
}

void vxSoundShader::AddEntry(const char* name, int maxSamples) {
    vxSoundCache* cache = soundSystemLocal.sampleCache;
    // Names past the limit are dropped without a warning.
    if (!cache || numEntries >= maxSamples) {
        return;
    }
    vxStr fileName = name;
    // Slashes are turned first, since LocalisedName looks for sound/vo/ with forward ones.
    fileName.BackSlashesToSlashes();
    fileName = LocalisedName(fileName);
    entries[numEntries++] = cache->FindSound(fileName.c_str(), onDemand);
}

// Asks the entries only; a lead-in that fell back to the default sample does not count.
bool vxSoundShader::HasDefaultSound() const {
    for (int i = 0; i < numEntries; i++) {
        if (entries[i] && entries[i]->isDefault) {
            return true;
        }
    }
    return false;
}

// With two lead-ins, index 3 becomes 1 after the subtraction and names the second entry. An empty
// slot gives the same "" as an index outside the range.
const char* vxSoundShader::GetSound(int index) const {
    if (index >= 0) {
        if (index < numLeadins) {
            return leadins[index] ? leadins[index]->name.c_str() : "";
        }
        index -= numLeadins;
        if (index < numEntries) {
            return entries[index] ? entries[index]->name.c_str() : "";
        }
    }
    return "";
}

// Goes through the whole of both lists instead of stopping at the first find, so that each
// compressed sample gets its own warning.
bool vxSoundShader::CheckShakesAndOgg() const {
    bool found = false;
    auto check = [&](const vxSoundSample* sample) {
        if (!sample) {
            return;
        }
        if (sample->format.wFormatTag == WAVE_FORMAT_TAG_OGG) {
            common->Warning("sound shader '%s' has shakes and uses OGG file '%s'", GetName(), sample->name.c_str());
            found = true;
        } else if (sample->format.wFormatTag == WAVE_FORMAT_TAG_MP3) {
            common->Warning("sound shader '%s' has shakes and uses MP3 file '%s'", GetName(), sample->name.c_str());
            found = true;
        }
    };
    for (int i = 0; i < numLeadins; i++) {
        check(leadins[i]);
    }
    for (int i = 0; i < numEntries; i++) {
        check(entries[i]);
    }
    return found;
}

void vxSoundShader::List() const {
    common->Printf("%4i: %s\n", Index(), GetName());
    // A shader without a description of its own still holds the placeholder, which is not printed.
    if (vxStr::CompareNoCase(description.c_str(), NO_DESCRIPTION) != 0) {
        common->Printf("      description: %s\n", description.c_str());
    }
    for (int i = 0; i < numLeadins; i++) {
        const vxSoundSample* s = leadins[i];
        if (s) {
            common->Printf("      %5dms %4dKb %s (LEADIN)\n", vxSoundSystemLocal::SamplesToMs(s->LengthIn44kSamples()),
                           s->dataBytes / 1024, s->name.c_str());
        }
    }
    for (int i = 0; i < numEntries; i++) {
        const vxSoundSample* s = entries[i];
        if (s) {
            common->Printf("      %5dms %4dKb %s\n", vxSoundSystemLocal::SamplesToMs(s->LengthIn44kSamples()),
                           s->dataBytes / 1024, s->name.c_str());
        }
    }
}
