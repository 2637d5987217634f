// Declaration files: reading one file and splitting it into declarations, each becoming or
// updating a record; reading it again when it changed.
#include "core/lib/Heap.h"
#include "core/math/MD5.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclLocal.h"
#include "framework/files/FileSystem.h"

// Reads one declaration file and cuts it into declarations, whose texts are stored in records and
// mostly left unparsed. Reload compares time stamps and calls LoadAndParse, which passes the bytes
// to ParseText. That clears the seenInLastLoad marks, lets SplitDeclarations set them again, and
// has DefaultRemovedDeclarations default the records left unmarked. The records stay on the
// firstDecl chain from one load to the next.
void vxDeclFile::Reload(bool force) {
    if (!force && timeStamp != 0) {
        int newTimeStamp = 0;
        fileSystem->ReadFile(fileName.c_str(), nullptr, &newTimeStamp);
        // A file gone from disk keeps what was read from it.
        if (newTimeStamp == timeStamp || newTimeStamp == -1) {
            return;
        }
    }
    LoadAndParse();
}

int vxDeclFile::LoadAndParse() {
    common->DeveloperPrintf("...loading '%s'\n", fileName.c_str());
    void* buffer = nullptr;
    int newTimeStamp = 0;
    const int fileLength = fileSystem->ReadFile(fileName.c_str(), &buffer, &newTimeStamp);
    if (fileLength < 0) {
        // Listed but not readable (gone since the listing, or refused by the search rules):
        // the declarations read from it before stay as they are.
        common->Warning("couldn't load %s", fileName.c_str());
        return checksum;
    }
    // Stored only after a successful read, so after a failed one the next Reload still compares
    // against the old stamp.
    timeStamp = newTimeStamp;
    ParseText(static_cast<const char*>(buffer), fileLength);
    fileSystem->FreeFile(buffer);
    return checksum;
}

int vxDeclFile::ParseText(const char* bytes, int textLength) {
    vxLexer src;
    if (!src.LoadMemory(bytes, textLength, fileName.c_str(), 1)) {
        common->Error("Couldn't parse %s", fileName.c_str());
    }
    for (vxDeclLocal* decl = firstDecl; decl; decl = decl->nextInFile) {
        decl->seenInLastLoad = false;
    }
    src.SetFlags(DECL_LEXER_FLAGS);
    checksum = static_cast<int>(MD5_BlockChecksum(bytes, static_cast<unsigned int>(textLength)));
    length = textLength;

    SplitDeclarations(src, bytes);

    // Must come after the split, when the lexer has reached the end, and before the defaulting
    // below, which uses lineCount.
    lineCount = src.GetLineNum();
    DefaultRemovedDeclarations();
    return checksum;
}

void vxDeclFile::SplitDeclarations(vxLexer& src, const char* bytes) {
    vxToken token;
    for (;;) {
        // Taken before the type word, so the stored text also holds the type, the name and
        // anything between the previous declaration and this one.
        const int start = src.GetFileOffset();
        const int startLine = src.GetLineNum();
        if (!src.ReadToken(&token)) {
            break;
        }
        int type = declManagerLocal.GetDeclTypeFromName(token.c_str());
        if (type == DECL_MAX_TYPES) {
            if (token == "{") {
                src.Warning("Missing decl name");
                src.SkipBracedSection(false);
                continue;
            }
            if (defaultType == DECL_MAX_TYPES) {
                src.Warning("No type");
                continue;
            }
            // The word was no type but the name of a declaration of the file's default type; it is
            // put back to be read as the name.
            src.unreadToken(&token);
            type = defaultType;
        }
        if (!src.ReadToken(&token)) {
            src.Warning("Type without definition at end of file");
            break;
        }
        if (token == "{") {
            src.Warning("Missing decl name");
            src.SkipBracedSection(false);
            continue;
        }
        if (type == DECL_MODELEXPORT) {
            src.SkipBracedSection();
            continue;
        }
        const vxStr writtenName = token;
        if (!src.ReadToken(&token)) {
            src.Warning("Type without definition at end of file");
            break;
        }
        if (token != "{") {
            src.Warning("Expecting '{' but found '%s'", token.c_str());
            continue;
        }
        // Put back because this form of SkipBracedSection reads the opening brace itself; the
        // calls with false follow a brace already read.
        src.unreadToken(&token);
        src.SkipBracedSection();
        const int size = src.GetFileOffset() - start;

        vxDeclLocal* decl =
            declManagerLocal.FindTypeWithoutParsing(static_cast<declType_t>(type), writtenName.c_str(), false);
        bool parseNow = false;
        if (decl) {
            // The first definition wins, whether the other is in another file or earlier in this
            // one. An unmarked record of this file is a reload and gets updated.
            if (decl->sourceFile != this || decl->seenInLastLoad) {
                src.Warning("%s '%s' previously defined at %s:%i",
                            declManagerLocal.GetDeclNameFromType(static_cast<declType_t>(type)), writtenName.c_str(),
                            decl->GetFileName(), decl->lineNumber);
                continue;
            }
            // Must be read before the state is reset below. A record already parsed is parsed
            // again at once; others wait.
            parseNow = decl->state != UNPARSED;
        } else {
            decl = declManagerLocal.FindTypeWithoutParsing(static_cast<declType_t>(type), writtenName.c_str(), true);
            // Only new records are linked; linking one twice would corrupt the chain.
            decl->nextInFile = firstDecl;
            firstDecl = decl;
        }
        decl->seenInLastLoad = true;
        decl->StoreText(bytes + start, size);
        decl->sourceFile = this;
        decl->sourceOffset = start;
        decl->sourceLength = size;
        decl->lineNumber = startLine;
        decl->state = UNPARSED;
        if (parseNow) {
            decl->ParseFromText();
        }
    }
}

void vxDeclFile::DefaultRemovedDeclarations() {
    for (vxDeclLocal* decl = firstDecl; decl; decl = decl->nextInFile) {
        if (!decl->seenInLastLoad) {
            // The record stays on the chain, so it is updated if the declaration returns. Until
            // then it points at the end of the file: with 900 bytes, offset 900 and length 0.
            decl->MakeDefault();
            decl->sourceOffset = length;
            decl->sourceLength = 0;
            decl->lineNumber = lineCount;
        }
    }
}
