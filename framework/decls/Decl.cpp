// The declaration record: parse on first use, default data for missing and broken
// declarations, the compressed text, and writing an edited text back into its file.
#include <sys/stat.h>

#include <cstdio>

#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/math/MD5.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclHuffman.h"
#include "framework/decls/DeclLocal.h"
#include "framework/files/FileSystem.h"

// Counts how deeply MakeDefault calls are nested, because parsing one default definition can lead
// to another declaration that also needs its default.
int makeDefaultDepth = 0;

namespace {

// Holds a decompressed text for the length of one operation.
class vxDeclTextBuffer {
public:
    // The extra byte holds the terminating null, so the buffer has room even when the record has
    // no text.
    explicit vxDeclTextBuffer(const vxDeclLocal& decl) : text(static_cast<char*>(Mem_Alloc(decl.textLength + 1))) {
        decl.GetText(text);
    }
    ~vxDeclTextBuffer() { Mem_Free(text); }
    // A copy would free the same block a second time.
    vxDeclTextBuffer(const vxDeclTextBuffer&) = delete;
    vxDeclTextBuffer& operator=(const vxDeclTextBuffer&) = delete;
    char* text;
};

}  // namespace

vxDeclLocal::vxDeclLocal() : name("unnamed") {}

vxDeclLocal::~vxDeclLocal() {
    if (typedObject) {
        typedObject->FreeData();
        delete typedObject;
    }
    FreeText();
}

bool vxDeclLocal::IsImplicit() const { return sourceFile == declManagerLocal.GetImplicitFile(); }

void vxDeclLocal::Reload() {
    if (sourceFile) {
        sourceFile->Reload(false);
    }
}

// Only the UNPARSED state starts a parse. A defaulted declaration keeps its default data and is
// not tried again here.
void vxDeclLocal::EnsureNotPurged() {
    if (state == UNPARSED) {
        ParseFromText();
    }
}

const char* vxDeclLocal::GetFileName() const { return sourceFile ? sourceFile->fileName.c_str() : "*invalid*"; }

// The caller's buffer must hold textLength + 1 bytes.
void vxDeclLocal::GetText(char* text) const {
    if (compressedText) {
        DecompressDeclText(text, textLength, compressedText, compressedLength);
    } else {
        text[0] = '\0';
    }
}

void vxDeclLocal::SetText(const char* text) { StoreText(text, static_cast<int>(strlen(text))); }

void vxDeclLocal::FreeText() {
    checksumValid = false;
    Mem_Free(compressedText);
    compressedText = nullptr;
    compressedLength = 0;
    textLength = 0;
}

void vxDeclLocal::StoreText(const char* text, int length) {
    FreeText();
    checksumValid = false;
    // One scratch buffer for every text: a file of thousands of declarations stores them all.
    static vxList<byte> scratch(4096);
    const int bound = DeclCompressionBound(length);
    // The buffer only grows, and the extra element keeps &scratch[0] valid even for a bound of 0.
    if (scratch.Num() < bound + 1) {
        scratch.SetNum(bound + 1);
    }
    compressedLength = CompressDeclText(text, length, &scratch[0], bound);
    compressedText = static_cast<byte*>(Mem_Alloc(compressedLength > 0 ? compressedLength : 1));
    memcpy(compressedText, &scratch[0], static_cast<size_t>(compressedLength));
    textLength = length;
}

// Computed over the uncompressed text on first request and then cached. FreeText drops the cached
// value, so each change of text leads to a new computation.
int vxDeclLocal::GetChecksum() const {
    if (!checksumValid) {
        vxDeclTextBuffer text(*this);
        checksum = static_cast<int>(MD5_BlockChecksum(text.text, static_cast<unsigned int>(textLength)));
        checksumValid = true;
    }
    return checksum;
}

void vxDeclLocal::EnsureTypedObject() {
    if (typedObject == nullptr) {
        typedObject = declManagerLocal.GetDeclType(type)->allocator();
        typedObject->record = this;
    }
}

// Uses the stored text if there is one, otherwise a text the typed object generates, and falls
// back to MakeDefault when neither exists.
void vxDeclLocal::ParseFromText() {
    EnsureTypedObject();
    typedObject->FreeData();
    declManagerLocal.MediaPrint("parsing %s %s\n", declManagerLocal.GetDeclNameFromType(static_cast<declType_t>(type)),
                                name.c_str());
    bool generated = false;
    if (!HasText()) {
        // Success alone is not enough: the typed object must also have left a text in the record.
        generated = typedObject->SetDefaultText() && HasText();
    }
    declManagerLocal.IndentMediaPrint(1);
    if (!HasText()) {
        MakeDefault();
    } else {
        // Set before Parse, so a reference back to this declaration during parsing does not start
        // a second parse, and a MakeDefault call made from inside Parse can still leave the state
        // at DEFAULTED.
        state = PARSED;
        vxDeclTextBuffer buffer(*this);
        typedObject->Parse(buffer.text, textLength);
        if (generated) {
            // Asked for again at the next parse.
            FreeText();
        }
    }
    declManagerLocal.IndentMediaPrint(-1);
}

// Replaces whatever the typed object holds with the result of parsing its built-in definition. The
// stored text is left alone.
void vxDeclLocal::MakeDefault() {
    declManagerLocal.MediaPrint("DEFAULTED\n");
    state = DEFAULTED;
    EnsureTypedObject();
    const char* defaultText = typedObject->DefaultDefinition();
    // A default definition that keeps needing further defaults would recurse without end, so the
    // 101st nested call is fatal. The count is cleared first because the error path skips the
    // decrements of the outer calls.
    if (++makeDefaultDepth > 100) {
        makeDefaultDepth = 0;
        common->FatalError("vxDecl::MakeDefault: bad DefaultDefinition(): %s", defaultText);
    }
    typedObject->FreeData();
    typedObject->Parse(defaultText, static_cast<int>(strlen(defaultText)));
    makeDefaultDepth--;
}

// Leaves the typed object in place with default data, so pointers to it stay valid, and has the
// next EnsureNotPurged parse the real text again.
void vxDeclLocal::PurgeForLevel() {
    if (loadedOutsideLevel) {
        return;
    }
    referencedThisLevel = false;
    MakeDefault();
    // Must follow MakeDefault, which sets DEFAULTED; in that state the text would not be parsed
    // again.
    state = UNPARSED;
}

// Steps over the braced body without reading values from it. The line number makes lexer messages
// refer to the position in the source file.
bool vxDeclLocal::Parse(const char* text, int length) {
    vxLexer src;
    src.LoadMemory(text, length, GetFileName(), lineNumber);
    src.SetFlags(DECL_LEXER_FLAGS);
    src.SkipUntilString("{");
    src.SkipBracedSection(false);
    return true;
}

size_t vxDeclLocal::Size() const {
    const int heap = name.Allocated() > vxStr::BASE_BUFFER_SIZE ? name.Allocated() : 0;
    return sizeof(vxDecl) + static_cast<size_t>(heap);
}

void vxDeclLocal::List() const { common->Printf("%s\n", GetName()); }

bool vxDeclLocal::SourceFileChanged() const {
    if (!sourceFile || sourceFile->length <= 0) {
        return false;
    }
    int newTimeStamp = 0;
    // Without a buffer to fill, the call serves only to get the length and time stamp. A
    // difference in either one counts as a change.
    const int newLength = fileSystem->ReadFile(GetFileName(), nullptr, &newTimeStamp);
    return newLength != sourceFile->length || newTimeStamp != sourceFile->timeStamp;
}

// Writes a temporary file beside the target and renames it over the target only once it is
// complete, so a failed write leaves the old file as it was.
bool vxDeclLocal::WriteSourceFile(const char* buffer, int length) const {
    const vxStr& fileName = sourceFile->fileName;
    vxStr tempName = fileName;
    tempName += ".tmp";
    vxFile* f = fileSystem->OpenFileWrite(tempName.c_str(), "fs_devpath");
    if (!f) {
        common->Warning("Couldn't open %s for writing.", fileName.c_str());
        return false;
    }
    const bool written = f->Write(buffer, length) == length;
    fileSystem->CloseFile(f);
    const vxStr tempPath = fileSystem->RelativePathToOSPath(tempName.c_str(), "fs_devpath");
    const vxStr finalPath = fileSystem->RelativePathToOSPath(fileName.c_str(), "fs_devpath");
    // A full disk shows only when the buffered bytes reach the file at close.
    struct stat st;
    const bool complete = written && stat(tempPath.c_str(), &st) == 0 && st.st_size == length;
    if (!complete || rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        remove(tempPath.c_str());
        common->Warning("Couldn't write %s.", fileName.c_str());
        return false;
    }
    return true;
}

// Splices the current text over the old one in the source file, after checking that the file on
// disk is still the one that was loaded.
bool vxDeclLocal::ReplaceSourceFileText() {
    common->Printf("Writing '%s' to '%s'...\n", GetName(), GetFileName());
    if (IsImplicit() || sourceFile == nullptr) {
        common->Warning("Can't save implicit declaration %s.", GetName());
        return false;
    }
    const int oldFileLength = sourceFile->length;
    // For example, a 1000-byte file whose 200-byte text at offset 300 becomes 260 bytes long gives
    // 1060.
    const int newFileLength = oldFileLength - sourceLength + textLength;
    // The whole old file is read in before the splice, so a shrinking text still needs room for
    // the old length.
    const int bufferLength = oldFileLength > newFileLength ? oldFileLength : newFileLength;
    char* buffer = static_cast<char*>(Mem_Alloc(bufferLength + 1));

    // Bytes after the old text: 1000 - (300 + 200) = 500 in the example. A negative value means
    // the record reaches past the end of the file.
    const int tail = oldFileLength - (sourceOffset + sourceLength);
    if (sourceOffset < 0 || tail < 0 ||
        (oldFileLength == 0 && fileSystem->ReadFile(GetFileName(), nullptr, nullptr) > 0)) {
        // The record does not describe the file on disk: writing would lose its bytes.
        Mem_Free(buffer);
        common->Warning("The file %s has been modified outside of the engine.", GetFileName());
        return false;
    }
    if (oldFileLength != 0) {
        vxFile* file = fileSystem->OpenFileReadDefault(GetFileName(), true, nullptr);
        if (!file) {
            Mem_Free(buffer);
            common->Warning("Couldn't open %s for reading.", GetFileName());
            return false;
        }
        // Length and time stamp are compared before reading; the checksum below also catches an
        // edit that kept both.
        if (file->Length() != oldFileLength || file->Timestamp() != sourceFile->timeStamp) {
            fileSystem->CloseFile(file);
            Mem_Free(buffer);
            common->Warning("The file %s has been modified outside of the engine.", GetFileName());
            return false;
        }
        const int read = file->Read(buffer, oldFileLength);
        fileSystem->CloseFile(file);
        if (read != oldFileLength || static_cast<int>(MD5_BlockChecksum(
                                         buffer, static_cast<unsigned int>(oldFileLength))) != sourceFile->checksum) {
            Mem_Free(buffer);
            common->Warning("The file %s has been modified outside of the engine.", GetFileName());
            return false;
        }
    }

    // Move what follows the old text to its new place, then put the text in.
    memmove(buffer + sourceOffset + textLength, buffer + sourceOffset + sourceLength, static_cast<size_t>(tail));
    {
        vxDeclTextBuffer text(*this);
        // The tail has to be moved first: in the example the new text ends at 560 and would
        // overwrite the first 60 bytes of a tail still at 500.
        memcpy(buffer + sourceOffset, text.text, static_cast<size_t>(textLength));
    }

    if (!WriteSourceFile(buffer, newFileLength)) {
        Mem_Free(buffer);
        return false;
    }

    // The file record must match what was just written, or the next save would take it for an
    // outside change.
    sourceFile->length = newFileLength;
    sourceFile->checksum = static_cast<int>(MD5_BlockChecksum(buffer, static_cast<unsigned int>(newFileLength)));
    fileSystem->ReadFile(GetFileName(), nullptr, &sourceFile->timeStamp);
    Mem_Free(buffer);

    // Declarations further down move with the tail, here from 500 to 560. This needs the old
    // sourceLength, so that is updated only after the loop.
    for (vxDeclLocal* decl = sourceFile->firstDecl; decl; decl = decl->nextInFile) {
        if (decl->sourceOffset > sourceOffset) {
            decl->sourceOffset += textLength - sourceLength;
        }
    }
    sourceLength = textLength;
    return true;
}
