// PDAs, e-mails, videos and audio logs: keyword and value pairs between braces; words that are
// no keyword are skipped, so the extra braces of the default texts pass.
#include "framework/decls/DeclPDA.h"

#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclLocal.h"

namespace {

// The four Parse methods call this first. It skips everything up to the opening brace, so their
// loops start with the first keyword inside it. The declaration's file name and line number go to
// the lexer along with the text, since textLength covers this one declaration and not a whole
// file.
void StartLexer(vxLexer& src, const vxDecl& decl, const char* text, int textLength) {
    src.LoadMemory(text, textLength, decl.GetFileName(), decl.GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");
}

// Keywords match in any letter case, so "FullName" and "fullname" select the same field.
bool Is(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

// Reads the value of a keyword; at the end of the text the value is left empty.
void ReadValue(vxLexer& src, vxStr& value) {
    vxToken token;
    src.ReadToken(&token);
    value = token;
}

// A keyword of an item declaration and the field its value goes to; some values name media
// that are looked up as they are read.
enum fieldLookup_t { LOOKUP_NONE, LOOKUP_MATERIAL, LOOKUP_SOUND };

// A row points straight at a string of the declaration being parsed, so the tables are built
// inside Parse for each call and can't be shared between objects.
struct vxItemField {
    const char* keyword;
    vxStr* value;
    fieldLookup_t lookup;
};

// Reads the value of the field the keyword names; false when the keyword is no field's.
template <int numFields>
bool ReadField(vxLexer& src, const vxToken& keyword, const vxItemField (&fields)[numFields]) {
    // The array size is deduced from the argument, so a new row in a table needs no count changed
    // elsewhere. The first matching row wins.
    for (int i = 0; i < numFields; i++) {
        const vxItemField& field = fields[i];
        if (!Is(keyword, field.keyword)) {
            continue;
        }
        // The value is consumed together with its keyword, so a value spelled like a keyword is
        // not taken for one: name "info" sets the name and leaves the info field alone.
        ReadValue(src, *field.value);
        if (field.lookup == LOOKUP_MATERIAL) {
            // The result is dropped. The field keeps only the name, and the lookup is made for its
            // effect on the declaration manager.
            declManager->FindMaterial(field.value->c_str(), true);
        } else if (field.lookup == LOOKUP_SOUND) {
            declManager->FindSoundShader(field.value->c_str(), true);
        }
        return true;
    }
    return false;
}

// Called after the token loop, because the loop also stops when the tokens run out and can't tell
// that from a closing brace. The kind and name serve only the warning text.
bool Finish(vxLexer& src, const char* kind, const char* name) {
    if (src.HadError()) {
        src.Warning("%s decl '%s' had a parse error", kind, name);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PDA

const char* vxDeclPDA::DefaultDefinition() const { return "{\n\tname  \"default pda\"\n}"; }

// Single values overwrite their field, so the last of a repeated keyword counts, while each
// pda_email, pda_audio and pda_video line adds an entry. The lists are not emptied here; parsing
// the same object again relies on FreeData having run before.
bool vxDeclPDA::Parse(const char* text, int textLength) {
    vxLexer src;
    StartLexer(src, *this, text, textLength);
    vxToken token;
    vxStr value;
    while (src.ReadToken(&token) && token != "}") {
        if (Is(token, "name")) {
            ReadValue(src, pdaName);
        } else if (Is(token, "fullname")) {
            ReadValue(src, fullName);
        } else if (Is(token, "icon")) {
            ReadValue(src, icon);
        } else if (Is(token, "id")) {
            ReadValue(src, pdaIdent);
        } else if (Is(token, "post")) {
            ReadValue(src, post);
        } else if (Is(token, "title")) {
            ReadValue(src, title);
        } else if (Is(token, "security")) {
            ReadValue(src, security);
        } else if (Is(token, "pda_email")) {
            ReadValue(src, value);
            // The list stores the name and not the declaration found on the next line, which is
            // why the Get...ByIndex methods look the name up again.
            emails.Append(value);
            declManager->FindType(DECL_EMAIL, value.c_str(), true);
        } else if (Is(token, "pda_audio")) {
            ReadValue(src, value);
            audios.Append(value);
            declManager->FindType(DECL_AUDIO, value.c_str(), true);
        } else if (Is(token, "pda_video")) {
            ReadValue(src, value);
            videos.Append(value);
            declManager->FindType(DECL_VIDEO, value.c_str(), true);
        }
    }
    if (!Finish(src, "PDA", GetName())) {
        return false;
    }
    // These counts mark where the entries from the text end and run-time additions begin. They are
    // taken after the loop and before any Add call; RemoveAddedEmailsAndVideos cuts the lists back
    // to them. Audio logs have no such mark.
    textVideoCount = videos.Num();
    textEmailCount = emails.Num();
    return true;
}

void vxDeclPDA::FreeData() {
    videos.Clear();
    audios.Clear();
    emails.Clear();
    // The counts go to zero with the lists, since a count left above the list's length would no
    // longer mark the end of the text's entries.
    textEmailCount = 0;
    textVideoCount = 0;
}

void vxDeclPDA::List() const { common->Printf("Implement me\n"); }
void vxDeclPDA::Print() const { common->Printf("Implement me\n"); }

namespace {

// Shared by the three Add methods. The duplicate check comes first, so a name already listed
// returns silently without a lookup. The missing text is used as a format and must hold exactly
// one %s, for the name.
void AddItem(vxList<vxStr>& list, declType_t type, const char* name, bool unique, const char* missing) {
    if (unique) {
        for (int i = 0; i < list.Num(); i++) {
            if (list[i] == name) {
                return;
            }
        }
    }
    if (!declManager->FindType(type, name, false)) {
        common->Printf(missing, name);
        return;
    }
    // New names go to the end; RemoveAddedEmailsAndVideos depends on that order.
    list.Append(name);
}

// The lookup is repeated on each call, so the caller gets whatever declaration the manager has
// under that name now. The range check has to precede the list access.
const vxDecl* ItemByIndex(const vxList<vxStr>& list, declType_t type, int index) {
    if (index < 0 || index >= list.Num()) {
        return nullptr;
    }
    return declManager->FindType(type, list[index].c_str(), false);
}

}  // namespace

void vxDeclPDA::AddVideo(const char* name, bool unique) const {
    AddItem(videos, DECL_VIDEO, name, unique, "Video %s not found\n");
}

void vxDeclPDA::AddAudio(const char* name, bool unique) const {
    AddItem(audios, DECL_AUDIO, name, unique, "Audio log %s not found\n");
}

void vxDeclPDA::AddEmail(const char* name, bool unique) const {
    AddItem(emails, DECL_EMAIL, name, unique, "Email %s not found\n");
}

void vxDeclPDA::RemoveAddedEmailsAndVideos() const {
    // Popping from the end leaves the text's entries and their indices untouched. With 2 e-mails
    // from the text and 3 added, indices 4, 3 and 2 go and the loop stops at 2.
    while (emails.Num() > textEmailCount) {
        emails.RemoveIndex(emails.Num() - 1);
    }
    while (videos.Num() > textVideoCount) {
        videos.RemoveIndex(videos.Num() - 1);
    }
}

const vxDeclVideo* vxDeclPDA::GetVideoByIndex(int index) const {
    // The downcast holds because the lookup asks for DECL_VIDEO; list and type must stay paired
    // here and in the two methods below. A null result stays null through the cast.
    return static_cast<const vxDeclVideo*>(ItemByIndex(videos, DECL_VIDEO, index));
}

const vxDeclAudio* vxDeclPDA::GetAudioByIndex(int index) const {
    return static_cast<const vxDeclAudio*>(ItemByIndex(audios, DECL_AUDIO, index));
}

const vxDeclEmail* vxDeclPDA::GetEmailByIndex(int index) const {
    return static_cast<const vxDeclEmail*>(ItemByIndex(emails, DECL_EMAIL, index));
}

// ---------------------------------------------------------------------------------------------
// E-mail

const char* vxDeclEmail::DefaultDefinition() const {
    return "{\n\t{\n\t\tto\t5Mail recipient\n\t\tsubject\t5Nothing\n\t\tfrom\t5No one\n\t}\n}";
}

bool vxDeclEmail::Parse(const char* text_, int textLength) {
    vxLexer src;
    StartLexer(src, *this, text_, textLength);
    // The body is built by appending, so without this reset a second parse would add its text
    // after the old one.
    text = "";
    const vxItemField fields[] = {{"subject", &subject, LOOKUP_NONE},
                                  {"to", &to, LOOKUP_NONE},
                                  {"from", &from, LOOKUP_NONE},
                                  {"date", &date, LOOKUP_NONE},
                                  {"image", &image, LOOKUP_NONE}};
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (ReadField(src, token, fields)) {
            continue;
        }
        if (Is(token, "text")) {
            // The body needs a block of its own; any other token after "text" fails the whole
            // declaration.
            if (!src.ReadToken(&token) || token != "{") {
                src.Warning("Email decl '%s' had a parse error", GetName());
                return false;
            }
            while (src.ReadToken(&token) && token != "}") {
                // Tokens are joined with nothing between them: "Hello " "world" gives "Hello
                // world", and a space or line break has to stand inside the quotes. The block's
                // closing brace ends only this inner loop, so further fields may follow the body.
                text += token.c_str();
            }
        }
    }
    return Finish(src, "Email", GetName());
}

void vxDeclEmail::List() const { common->Printf("Implement me\n"); }
void vxDeclEmail::Print() const { common->Printf("Implement me\n"); }

// ---------------------------------------------------------------------------------------------
// Video

const char* vxDeclVideo::DefaultDefinition() const { return "{\n\t{\n\t\tname\t5Default Video\n\t}\n}"; }

bool vxDeclVideo::Parse(const char* text, int textLength) {
    vxLexer src;
    StartLexer(src, *this, text, textLength);
    // Only "video" and "audio" are looked up while reading; "preview" is kept as a plain name.
    const vxItemField fields[] = {{"name", &displayName, LOOKUP_NONE},
                                  {"preview", &preview, LOOKUP_NONE},
                                  {"video", &video, LOOKUP_MATERIAL},
                                  {"info", &info, LOOKUP_NONE},
                                  {"audio", &audio, LOOKUP_SOUND}};
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        // The result is ignored on purpose: an unknown word, the inner opening brace of the
        // default text among them, is passed over one token at a time.
        ReadField(src, token, fields);
    }
    return Finish(src, "Video", GetName());
}

void vxDeclVideo::List() const { common->Printf("Implement me\n"); }
void vxDeclVideo::Print() const { common->Printf("Implement me\n"); }

// ---------------------------------------------------------------------------------------------
// Audio log

const char* vxDeclAudio::DefaultDefinition() const { return "{\n\t{\n\t\tname\t5Default Audio\n\t}\n}"; }

bool vxDeclAudio::Parse(const char* text, int textLength) {
    vxLexer src;
    StartLexer(src, *this, text, textLength);
    const vxItemField fields[] = {{"name", &displayName, LOOKUP_NONE},
                                  {"audio", &audio, LOOKUP_SOUND},
                                  {"info", &info, LOOKUP_NONE},
                                  {"preview", &preview, LOOKUP_NONE}};
    vxToken token;
    // With the nested default text the first closing brace ends the loop, and the outer one is
    // left unread.
    while (src.ReadToken(&token) && token != "}") {
        ReadField(src, token, fields);
    }
    return Finish(src, "Audio", GetName());
}

void vxDeclAudio::List() const { common->Printf("Implement me\n"); }
void vxDeclAudio::Print() const { common->Printf("Implement me\n"); }
