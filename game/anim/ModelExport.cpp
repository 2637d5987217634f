// The model exports: "export" sections of declaration files list conversions of the modelling
// package's files into md5 meshes, anims and cameras. The converter itself is external; a
// conversion whose destination is up to date is skipped without it.
#include "game/anim/ModelExport.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/lib/CmdArgs.h"
#include "core/text/Lexer.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"

namespace {

// Errors are warnings: a bad declaration file must not stop the game.
const int EXPORT_PARSER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_PATH_NAMES |
                                LEXER_ALLOW_MULTI_CHAR_LITERALS | LEXER_ALLOW_BACKSLASH_STRING_CONCAT;
const int HEADER_PARSER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;
const int MD5_VERSION = 10;

// The converter's state for the program: set up at the first conversion that is needed.
bool converterInitialised = false;
vxStr converterError;

const char* GameFolder() {
    const char* game = cvarSystem ? cvarSystem->GetCVarString("fs_game") : "";
    return game && game[0] ? game : "base";
}

// Declarations come from downloadable folders: the paths they give must stay below the game's.
bool SafePath(vxLexer& lex, const vxStr& path) {
    if (vxStr::IsPlainRelativePath(path.c_str())) {
        return true;
    }
    lex.Warning("Refusing path '%s': paths must stay inside the game folder", path.c_str());
    return false;
}

void MoveIntoFolder(vxStr& path, vxStr folder) {
    path.StripPath();
    folder.BackSlashesToSlashes();
    folder += "/";
    folder += path.c_str();
    path = folder;
}

// "KIND SRC -dest DEST -game GAME" and the options, which begin with their own blank. Joined
// rather than formatted: every line of an export section builds one, and a formatted text
// would be cut at the format buffer's size. A line that fits is put together on the stack and
// copied in once; a longer one is appended piece by piece.
void BuildCommandLine(vxStr& line, const char* kind, const vxStr& src, const vxStr& dest, const vxStr& options,
                      const char* game) {
    const int kindLength = static_cast<int>(strlen(kind));
    const int gameLength = static_cast<int>(strlen(game));
    const int length = kindLength + gameLength + src.Length() + dest.Length() + options.Length() + 15;
    line.MakeEmpty();
    char joined[512];
    if (length <= static_cast<int>(sizeof(joined))) {
        char* at = joined;
        const auto put = [&at](const char* text, int count) {
            memcpy(at, text, static_cast<size_t>(count));
            at += count;
        };
        put(kind, kindLength);
        put(" ", 1);
        put(src.c_str(), src.Length());
        put(" -dest ", 7);
        put(dest.c_str(), dest.Length());
        put(" -game ", 7);
        put(game, gameLength);
        put(options.c_str(), options.Length());
        line.Append(joined, static_cast<int>(at - joined));
        return;
    }
    line.Reserve(length + 1, false);
    line.Append(kind, kindLength);
    line.Append(' ');
    line.AppendStr(src);
    line.Append(" -dest ", 7);
    line.AppendStr(dest);
    line.Append(" -game ", 7);
    line.Append(game, gameLength);
    line.AppendStr(options);
}

// The name with its extension (from its last dot on) replaced by one that begins with its dot,
// as SetFileExtension gives it, written once rather than copied, cut and appended to.
void NameWithExtension(vxStr& out, const vxStr& name, const char* extension) {
    const int dot = name.Last('.');
    out.MakeEmpty();
    out.Append(name.c_str(), dot >= 0 ? dot : name.Length());
    out.Append(extension, static_cast<int>(strlen(extension)));
}

// The kinds of conversion line and the extension each gives its destination.
struct vxExportKind {
    const char* word;
    const char* extension;
};
const vxExportKind EXPORT_KINDS[] = {{"mesh", ".md5mesh"}, {"anim", ".md5anim"}, {"camera", ".md5camera"}};

const vxExportKind* FindExportKind(const vxToken& token) {
    for (const vxExportKind& kind : EXPORT_KINDS) {
        if (token == kind.word) {
            return &kind;
        }
    }
    return nullptr;
}

// Whether a text holds no quote and no control character, either of which would end or break
// the lexer's string early. Eight bytes a step: a byte below 0x20 borrows into its own top bit
// when 0x20 is taken from it, and a quote is a zero byte once the word is XORed with quotes.
bool IsPlainStringText(const char* text, int length) {
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t highs = 0x8080808080808080ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        memcpy(&word, text + i, sizeof(word));
        const uint64_t quotes = word ^ (ones * '"');
        const uint64_t flagged = ((word - ones * ' ') & ~word) | ((quotes - ones) & ~quotes);
        if (flagged & highs) {
            return false;
        }
    }
    for (; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < ' ' || c == '"') {
            return false;
        }
    }
    return true;
}

// A warning about one conversion line: the parser has read past its end by now.
void LineWarning(const vxParser& parser, int line, const char* text, const char* name, const char* reason = nullptr) {
    vxStr message;
    if (reason) {
        vxStr::Format(message, text, name, reason);
    } else {
        vxStr::Format(message, text, name);
    }
    common->Warning("file %s, line %d: %s", parser.GetCurrentFileName(), line, message.c_str());
}

// Whether the next token of a destination's header is the command line; a plain quoted line
// is compared where it stands.
bool WrittenLineIs(vxLexer& header, const vxStr& commandLine) {
    const char* written;
    int length;
    if (header.ReadStringInPlace(written, length)) {
        return length == commandLine.Length() && memcmp(written, commandLine.c_str(), static_cast<size_t>(length)) == 0;
    }
    vxToken token;
    token.Reserve(commandLine.Length() + 1, false);  // the written line is read in one block
    return header.ReadToken(&token) ? token == commandLine : commandLine.Length() == 0;
}

const char WRITTEN_PREFIX[] = "MD5Version 10\ncommandline \"";
const int WRITTEN_PREFIX_LENGTH = static_cast<int>(sizeof(WRITTEN_PREFIX)) - 1;
// The first bytes of a destination read for its header: the written header and room for the
// blanks after it and the start of what follows. A longer command line has the file read whole.
const int HEADER_READ_SLACK = 64;
const int HEADER_READ_MAX = 4096;

// Whether the text starts with the header exactly as the converter writes it, naming this
// command line: the lexer would read the same, and nothing after it. Any other form (other
// spacing, comments, a string that the next would join) is left to the lexer. A text that is
// only the file's first bytes (whole false) must show what follows the line's blanks.
bool IsWrittenHeader(const char* text, int length, bool whole, const vxStr& commandLine) {
    const int lineLength = commandLine.Length();
    if (length < WRITTEN_PREFIX_LENGTH + lineLength + 1 || lineLength > vxLexer::MAX_TOKEN_LENGTH ||
        memcmp(text, WRITTEN_PREFIX, WRITTEN_PREFIX_LENGTH) != 0) {
        return false;
    }
    const char* line = text + WRITTEN_PREFIX_LENGTH;
    if (memcmp(line, commandLine.c_str(), static_cast<size_t>(lineLength)) != 0) {
        return false;
    }
    if (!IsPlainStringText(line, lineLength)) {
        return false;
    }
    const char* after = line + lineLength;
    const char* end = text + length;
    if (*after != '"') {
        return false;
    }
    for (after++; after < end && *after >= 1 && *after <= ' '; after++) {
    }
    if (after == end) {
        return whole;
    }
    return *after != '"' && *after != '/' && *after != '\\';
}

// The parser's rest of the line, words joined by one blank as ParseRestOfLine joins them; the
// word that begins a later line is left in next (true) instead of being given back.
bool ReadRestOfLine(vxParser& parser, vxStr& out, vxToken& next) {
    out.MakeEmpty();
    while (parser.ReadToken(&next)) {
        if (next.linesCrossed > 0) {
            return true;
        }
        if (out.Length() > 0) {
            AppendGrowing(out, " ", 1);
        }
        AppendGrowing(out, next);
    }
    return false;
}

class vxModelExporterLocal : public vxModelExporter {
public:
    // Listing and exporting a whole folder is not offered: the target never converts.
    int ExportModels() override { return 0; }
    int ExportModelsFromFile(const char* fileName) override { return vxModelExportJob::ExportModelsFromFile(fileName); }
    void Shutdown() override { vxModelExportJob::UnloadConverter(); }
};

vxModelExporterLocal exporterLocal;

}  // namespace

vxModelExporter* modelExporter = &exporterLocal;
vxModelConverter* modelConverter = nullptr;

bool vxModelExporter::forceExport = false;

void vxModelExportJob::Reset() {
    force = false;
    sourceMissing = false;
    commandLine.MakeEmpty();
    src.MakeEmpty();
    dest.MakeEmpty();
}

bool vxModelExportJob::ExportMesh(const char* fileName) { return ExportOne("mesh", fileName, "md5mesh"); }

bool vxModelExportJob::ExportAnim(const char* fileName) { return ExportOne("anim", fileName, "md5anim"); }

bool vxModelExportJob::ExportOne(const char* kind, const char* fileName, const char* extension) {
    src = fileName;
    dest = fileName;
    dest.SetFileExtension(extension);
    BuildCommandLine(commandLine, kind, src, dest, vxStr(), GameFolder());
    if (!RunConverter()) {
        gameLocal->Print("Failed to export '%s' : %s", src.c_str(), converterError.c_str());
        return false;
    }
    return true;
}

const char* vxModelExportJob::ConverterError() { return converterError.c_str(); }

int vxModelExportJob::ExportModelsFromFile(const char* fileName) {
    vxParser parser(EXPORT_PARSER_FLAGS);
    if (!parser.loadFile(fileName)) {
        gameLocal->Print("Could not load '%s'\n", fileName);
        return 0;
    }
    int count = 0;
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (token == "export") {
            count += ParseExportSection(parser);
        } else {
            // Another declaration: its name, then its body.
            parser.ReadToken(&token);
            parser.SkipBracedSection();
        }
    }
    return count;
}

int vxModelExportJob::ParseExportSection(vxParser& parser) {
    vxToken token;
    const char* mask = g_exportMask.GetString();
    if (mask[0]) {
        parser.ReadToken(&token);
        if (token == "{") {
            parser.UnreadToken(&token);
            parser.SkipBracedSection();
            return 0;
        }
        if (vxStr::CompareNoCase(token.c_str(), mask) != 0) {
            parser.SkipBracedSection();
            return 0;
        }
    } else if (parser.ReadToken(&token) && token != "{") {
        // The section's name, unused without a mask.
    } else if (token == "{") {
        parser.UnreadToken(&token);
    }
    if (!parser.ExpectTokenString("{")) {
        return 0;
    }

    int count = 0;
    vxStr defaultOptions;
    // Kept across the lines, so that a long section reuses their storage.
    vxStr lineOptions;
    vxStr conversion;
    vxStr options;
    vxModelExportJob job;
    vxLexer lex(EXPORT_PARSER_FLAGS);  // loaded again with each line
    const vxStr game = GameFolder();   // looked up once a section, not once a line
    // The word that ends a conversion line's options begins the next line: it is kept as the
    // next word rather than given back to the parser and read again.
    vxToken words[2];
    vxToken* word = &words[0];
    vxToken* ahead = &words[1];
    bool wordAhead = false;
    while (true) {
        if (wordAhead) {
            std::swap(word, ahead);
            wordAhead = false;
        } else if (!parser.ReadToken(word)) {
            parser.Error("Unexpoected end-of-file");
            break;
        }
        vxToken& token = *word;
        if (token == "}") {
            break;
        }
        const vxExportKind* kind = nullptr;
        if (token == "options") {
            parser.ParseRestOfLine(defaultOptions);
        } else if (token == "addoptions") {
            vxStr added;
            parser.ParseRestOfLine(added);
            defaultOptions += " ";
            defaultOptions += added.c_str();
        } else if ((kind = FindExportKind(token)) != nullptr) {
            const int line = token.line;
            if (!parser.ReadToken(&token)) {
                parser.Error("Expected filename");
            }
            wordAhead = ReadRestOfLine(parser, lineOptions, *ahead);
            job.Reset();
            if (token.type == TOKEN_NAME && defaultOptions.Length() == 0 && lineOptions.Length() == 0 &&
                vxStr::IsPlainRelativePath(token.c_str())) {
                // A lone name lexes again into itself: the line lexer would only copy it.
                job.src = token;
                NameWithExtension(job.dest, token, kind->extension);
                options.MakeEmpty();
            } else {
                conversion = token;
                if (defaultOptions.Length()) {
                    conversion += " ";
                    conversion += defaultOptions.c_str();
                }
                if (lineOptions.Length()) {
                    conversion += " ";
                    conversion += lineOptions.c_str();
                }
                lex.FreeSource();
                lex.LoadMemory(conversion.c_str(), conversion.Length(), parser.GetCurrentFileName(), 1);
                if (!job.ParseOptions(lex)) {
                    continue;
                }
                options = job.commandLine;
                job.dest.SetFileExtension(kind->extension);
            }
            BuildCommandLine(job.commandLine, kind->word, job.src, job.dest, options, game.c_str());
            if (!job.RunConverter()) {
                LineWarning(parser, line, "Failed to export '%s' : %s", job.src.c_str(), converterError.c_str());
            } else if (job.sourceMissing) {
                LineWarning(parser, line, "Skipped '%s': the source does not exist", job.src.c_str());
            } else {
                count++;
            }
        } else {
            parser.Error("Unknown token: %s", token.c_str());
            parser.SkipBracedSection(false);
            break;
        }
    }
    return count;
}

bool vxModelExportJob::ParseOptions(vxLexer& lex) {
    vxToken token;
    if (!lex.ReadToken(&token)) {
        lex.Error("Expected filename");
        return false;
    }
    src = token;
    dest = token;
    commandLine.MakeEmpty();
    vxStr sourceDir;
    vxStr destDir;
    while (lex.ReadToken(&token)) {
        if (token != "-") {
            commandLine += " ";
            commandLine += token.c_str();
            continue;
        }
        if (!lex.ReadToken(&token)) {
            lex.Error("Expecting option");
            return false;
        }
        if (token == "sourcedir") {
            if (!lex.ReadToken(&token)) {
                lex.Error("Missing pathname after -sourcedir");
                return false;
            }
            sourceDir = token;
        } else if (token == "destdir") {
            if (!lex.ReadToken(&token)) {
                lex.Error("Missing pathname after -destdir");
                return false;
            }
            destDir = token;
        } else if (token == "dest") {
            if (!lex.ReadToken(&token)) {
                lex.Error("Missing filename after -dest");
                return false;
            }
            dest = token;
        } else {
            commandLine += " -";
            commandLine += token.c_str();
        }
    }
    if (sourceDir.Length()) {
        MoveIntoFolder(src, sourceDir);
    }
    if (destDir.Length()) {
        MoveIntoFolder(dest, destDir);
    }
    return SafePath(lex, src) && SafePath(lex, dest);
}

// A model file is large and only its header is compared: its first bytes are read, and the
// whole file only when they leave the answer open (a header written otherwise, a line too long
// for the read). A file that fits in the first bytes is read by the lexer from them.
bool vxModelExportJob::DestinationUpToDate(int sourceTime) {
    const int wanted = WRITTEN_PREFIX_LENGTH + commandLine.Length() + 1 + HEADER_READ_SLACK;
    if (wanted > HEADER_READ_MAX) {
        return WholeDestinationUpToDate(sourceTime);
    }
    char start[HEADER_READ_MAX + 1];
    int destTime = -1;
    const int length = fileSystem->ReadFileStart(dest.c_str(), start, wanted, &destTime);
    if (length < 0) {
        return false;
    }
    const bool whole = length < wanted;
    if (IsWrittenHeader(start, length, whole, commandLine)) {
        return destTime >= sourceTime;
    }
    if (!whole) {
        return WholeDestinationUpToDate(sourceTime);
    }
    start[length] = '\0';  // as a whole read leaves it
    return HeaderUpToDate(start, length, destTime, sourceTime);
}

bool vxModelExportJob::WholeDestinationUpToDate(int sourceTime) {
    int destTime = -1;
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(dest.c_str(), &buffer, &destTime);
    if (length < 0 || !buffer) {
        return false;
    }
    const bool upToDate = IsWrittenHeader(static_cast<const char*>(buffer), length, true, commandLine)
                              ? destTime >= sourceTime
                              : HeaderUpToDate(static_cast<const char*>(buffer), length, destTime, sourceTime);
    fileSystem->FreeFile(buffer);
    return upToDate;
}

// A plain lexer reads the header, which needs no preprocessing.
bool vxModelExportJob::HeaderUpToDate(const char* text, int length, int destTime, int sourceTime) {
    int version = 0;
    bool sameLine = commandLine.Length() == 0;  // without a written line only an empty one matches
    header.FreeSource();
    header.SetFlags(HEADER_PARSER_FLAGS);
    header.LoadMemory(text, length, dest.c_str(), 1);
    // The words are compared where they stand; nothing is read after one that differs.
    if (header.CheckTokenString("MD5Version")) {
        version = header.ParseInt();
        if (header.CheckTokenString("commandline")) {
            sameLine = WrittenLineIs(header, commandLine);
        }
    }
    header.FreeSource();
    return destTime >= sourceTime && version == MD5_VERSION && sameLine;
}

bool vxModelExportJob::RunConverter() {
    sourceMissing = false;
    if (converterInitialised && !modelConverter) {
        converterError = "Model converter not loaded.";
        return false;
    }
    if (vxModelExporter::forceExport) {
        force = true;
    }
    int sourceTime = -1;
    if (fileSystem->ReadFile(src.c_str(), nullptr, &sourceTime) < 0) {
        sourceMissing = true;
        return true;
    }
    if (!force && DestinationUpToDate(sourceTime)) {
        return true;
    }
    if (!converterInitialised) {
        converterInitialised = true;
        if (!modelConverter) {
            converterError = "Model converter not installed.";
            return false;
        }
    }
    // The converter writes below the base folder's host path.
    vxStr destFolder;
    dest.ExtractFilePath(destFolder);
    if (destFolder.Length()) {
        fileSystem->CreateOSPath(fileSystem->RelativePathToOSPath(dest.c_str(), "fs_devpath"));
    }
    const vxStr baseHostPath = fileSystem->RelativePathToOSPath("", "fs_devpath");
    common->SetRefreshOnPrint(true);
    const char* result = modelConverter->ConvertModel(baseHostPath.c_str(), commandLine.c_str());
    converterError = result ? result : "";
    common->SetRefreshOnPrint(false);
    return converterError == "Ok";
}

void vxModelExportJob::UnloadConverter() {
    if (modelConverter) {
        modelConverter->Shutdown();
    }
    converterError.MakeEmpty();
    converterInitialised = false;
}
