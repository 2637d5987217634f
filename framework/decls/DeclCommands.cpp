// The declaration manager around the level cycle (what is purged and parsed again when a map
// loads), reloading files, declarations generated from dictionaries, the decl_show prints, the
// precache list and the console commands.
#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclHuffman.h"
#include "framework/decls/DeclLocal.h"
#include "framework/files/FileSystem.h"
#include "sound/SoundSystem.h"

// Offers the same 0 to 2 range that the variable below is registered with; change both together.
static void DeclShowCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 2);
}

// MediaPrint tests only for a nonzero value, so 1 and 2 both let its messages through.
vxCVar decl_show("decl_show", "0", CVF_SYSTEM, "set to 1 to print parses, 2 to also print references", 0, 2,
                 DeclShowCompletion);

// ---------------------------------------------------------------------------------------------
// Level loads and reloads

void vxDeclManagerLocal::BeginLevelLoad() {
    // Raised before the purge loop, so whatever PurgeForLevel runs already sees a load in
    // progress. It stays set after this method returns, until EndLevelLoad clears it, so the two
    // calls must be paired.
    levelLoading = true;
    // Walks every list slot up to DECL_MAX_TYPES without asking whether a type is registered
    // there; an empty list simply gives no iterations.
    for (int i = 0; i < DECL_MAX_TYPES; i++) {
        for (int j = 0; j < declLists[i].Num(); j++) {
            declLists[i][j]->PurgeForLevel();
        }
    }
}

void vxDeclManagerLocal::EndLevelLoad() { levelLoading = false; }

// With force each known file is loaded and parsed again unconditionally; without it the file's own
// Reload decides what to do.
void vxDeclManagerLocal::Reload(bool force) {
    for (int i = 0; i < files.Num(); i++) {
        if (force) {
            files[i]->LoadAndParse();
        } else {
            files[i]->Reload(false);
        }
    }
}

// The name is matched without regard to case and the loop does not stop at a hit, so every
// matching entry is reloaded. A name that matches nothing is ignored without a message.
void vxDeclManagerLocal::ReloadFile(const char* filename, bool force) {
    for (int i = 0; i < files.Num(); i++) {
        if (SameNoCase(files[i]->fileName, filename)) {
            if (force) {
                files[i]->LoadAndParse();
            } else {
                files[i]->Reload(false);
            }
        }
    }
}

// Prints a message indented by the current nesting depth, four spaces per level: a printIndent of
// 2 puts eight spaces before the text. When decl_show is 0 it returns before any formatting work
// is done.
void vxDeclManagerLocal::MediaPrint(const char* fmt, ...) {
    if (!decl_show.GetInteger()) {
        return;
    }
    for (int i = 0; i < printIndent; i++) {
        common->Printf("    ");
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign left in it is not read as a
    // format a second time. A format holding "50%%" has already become "50%" here.
    common->Printf("%s", text);
}

// Writes one line per declaration referenced in this level, in the "touch <type> <name>" form that
// TouchDecl_f accepts, so running the output as commands looks the same declarations up again.
// Each line goes to both the console and the file.
void vxDeclManagerLocal::WritePrecacheCommands(vxFile* f) {
    for (int type = 0; type < types.Num(); type++) {
        // The type table can have empty slots, which have no type name to print.
        if (!types[type]) {
            continue;
        }
        for (int i = 0; i < declLists[type].Num(); i++) {
            const vxDeclLocal* decl = declLists[type][i];
            if (!decl->referencedThisLevel) {
                continue;
            }
            char line[1024];
            vxStr::snPrintf(line, sizeof(line), "touch %s %s\n", types[type]->typeName.c_str(), decl->GetName());
            common->Printf("%s", line);
            f->Printf("%s", line);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Generated declarations

// The name becomes a path under the save folder: it must stay below the generated folder.
static bool IsSafeGeneratedName(const char* name) { return vxStr::IsPlainRelativePath(name); }

// Turns a dictionary into declaration text, writes it under the save path, registers a declaration
// with that path as its source, parses the text from memory and removes the file again. Each
// failure after the name check also warns and returns null, so callers must test the result.
// Without overwrite, an existing declaration of that name is returned as it is and the dictionary
// is not used.
const vxDecl* vxDeclManagerLocal::GenerateDeclaration(declType_t type, const char* name, const vxDict& dict,
                                                      bool overwrite) {
    if (!IsSafeGeneratedName(name)) {
        common->Warning("Generate def '%s' refused: not a plain relative name", name ? name : "");
        return nullptr;
    }
    // The range test must come before types[type], because the type has not been checked yet. A
    // bad type skips this lookup and is reported by the GetDeclType check that follows.
    if (!overwrite && type >= 0 && type < types.Num() && types[type]) {
        if (const vxDecl* existing = FindDeclWithoutParsing(type, name, false)) {
            return existing;
        }
    }
    const vxDeclType* declType = GetDeclType(type);
    if (!declType) {
        common->Warning("Generate def '%s' type '%d' not found", name, type);
        return nullptr;
    }
    // The first folder whose default type matches supplies both the directory and the extension;
    // later folders of the same type are not considered.
    const vxDeclFolder* folder = nullptr;
    for (int i = 0; i < folders.Num(); i++) {
        if (folders[i]->defaultType == type) {
            folder = folders[i];
            break;
        }
    }
    if (!folder) {
        common->Warning("Generate def '%s' folder '%d' not found", name, type);
        return nullptr;
    }

    vxStr path;
    // For a folder "skins" and the name "crate", the path starts as
    // "_program_generated/skins/crate", and the folder's extension is then applied to it.
    vxStr::Format(path, "_program_generated/%s/%s", folder->folder.c_str(), name);
    path.SetFileExtension(folder->extension.c_str());

    // Builds the type name, the declaration name and a braced block with one quoted key and value
    // per line. An entry "a" with value "1" becomes the line "a" "1", indented by four spaces. An
    // empty dictionary still gives a valid pair of braces.
    vxStr text = declType->typeName.c_str();
    text += " ";
    text += name;
    text += " {\n";
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* pair = dict.GetKeyVal(i);
        text += "    \"";
        text += pair->GetKey().c_str();
        text += "\" \"";
        text += pair->GetValue().c_str();
        text += "\"\n";
    }
    text += "}\n";

    // The text always holds at least the type name and the braces, so a result below 1 can only
    // mean that the write failed. Nothing has been registered at this point.
    if (fileSystem->WriteFile(path.c_str(), text.c_str(), text.Length(), "fs_savepath") < 1) {
        common->Warning("Write generated def file '%s' to '%s' fail", name, path.c_str());
        return nullptr;
    }
    vxDecl* decl = CreateNewDecl(type, name, path.c_str());
    if (!decl) {
        common->Warning("Generate decl '%s' fail", name);
        return nullptr;
    }
    // Parsed from the text in memory: reading the file back could be refused by the search
    // rules (pure or restricted), and the file is removed at once anyway.
    if (vxDeclFile* file = FindFile(path.c_str())) {
        // No buffer is passed, so only the time stamp is fetched. This has to happen before
        // RemoveFile, while there is still a file to ask.
        fileSystem->ReadFile(path.c_str(), nullptr, &file->timeStamp);
        file->ParseText(text.c_str(), text.Length());
    }
    fileSystem->RemoveFile(path.c_str());
    return decl;
}

// ---------------------------------------------------------------------------------------------
// Listing and printing

void vxDeclManagerLocal::ListType(const vxCmdArgs& args, declType_t type) {
    // The type indexes declLists below, so a bad one is treated as fatal instead of being skipped.
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::ListType: bad type: %i", type);
    }
    // Only "all" and "ever" are tested for. The word "current" offered by the completion has no
    // test of its own and gets the default listing, as does any other word.
    const char* which = args.Argv(1);
    const bool all = vxStr::CompareNoCase(which, "all") == 0;
    const bool ever = vxStr::CompareNoCase(which, "ever") == 0;

    common->Printf("--------------------\n");
    int printed = 0;
    for (int i = 0; i < declLists[type].Num(); i++) {
        const vxDeclLocal* decl = declLists[type][i];
        // "all" shows everything, even unparsed entries. "ever" shows whatever has been parsed or
        // defaulted, and the default also requires a reference in this level. A declaration parsed
        // for an earlier level but not referenced now therefore appears under "ever" and not in
        // the default list.
        if (!all) {
            if (decl->state == UNPARSED) {
                continue;
            }
            if (!ever && !decl->referencedThisLevel) {
                continue;
            }
        }
        // The first column is "*" for referenced this level, "." for referenced only earlier and
        // blank for never; the second is "D" when defaulted. A defaulted declaration with index
        // 12, in use now, starts with "*D  12: ".
        const char* referenced = decl->referencedThisLevel ? "*" : decl->everReferenced ? "." : " ";
        common->Printf("%s%s%4i: ", referenced, decl->state == DEFAULTED ? "D" : " ", decl->index);
        printed++;
        // Reached only with "all". An unparsed entry prints just its name, as its typed object is
        // not relied on before parsing.
        if (decl->state == UNPARSED) {
            common->Printf("%s\n", decl->GetName());
        } else {
            decl->typedObject->List();
        }
    }
    common->Printf("--------------------\n");
    common->Printf("%i of %i %s\n", printed, declLists[type].Num(), GetDeclNameFromType(type));
}

namespace {

// A declaration's text starts right after the one before it, with the blank lines and comments
// between them: its own line is that of its first token.
int FirstTokenLine(const char* text, int length, const vxDeclLocal* decl) {
    // Starting the lexer at the declaration's stored line makes token lines count within the whole
    // file. With a stored line of 10 and two line breaks before the first word, the result is 12.
    vxLexer src;
    if (!src.LoadMemory(text, length, decl->GetFileName(), decl->lineNumber)) {
        return decl->lineNumber;
    }
    // Only a position is wanted, so the lexer is kept quiet; if no token can be read, the stored
    // line is used.
    src.SetFlags(LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_NO_FATAL_ERRORS);
    vxToken token;
    return src.ReadToken(&token) ? token.line : decl->lineNumber;
}

}  // namespace

// Looks the declaration up without parsing it, so that the state printed is the one it was in
// before the command.
void vxDeclManagerLocal::PrintType(const vxCmdArgs& args, declType_t type) {
    if (!GetDeclType(type)) {
        common->FatalError("vxDeclManager::PrintType: bad type: %i", type);
    }
    // The count includes the command word itself, so 2 means that a name was given.
    if (args.Argc() < 2) {
        common->Printf("USAGE: Print<decl type> <decl name> [type specific parms]\n");
        return;
    }
    const vxDeclLocal* decl = FindTypeWithoutParsing(type, args.Argv(1), false);
    if (!decl) {
        common->Printf("%s '%s' not found.\n", GetDeclNameFromType(type), args.Argv(1));
        return;
    }
    common->Printf("%s %s:\n", GetDeclNameFromType(type), decl->GetName());
    if (decl->HasText()) {
        // The extra byte is for the terminator that printing with "%s" needs; the length handed to
        // FirstTokenLine leaves it out.
        char* text = static_cast<char*>(Mem_Alloc(decl->textLength + 1));
        decl->GetText(text);
        common->Printf("source: %s:%i\n", decl->GetFileName(), FirstTokenLine(text, decl->textLength, decl));
        common->Printf("----------\n");
        common->Printf("%s\n", text);
        Mem_Free(text);
    } else {
        common->Printf("source: %s:%i\n", decl->GetFileName(), decl->lineNumber);
        common->Printf("----------\n");
        common->Printf("NO SOURCE\n");
    }
    common->Printf("----------\n");
    switch (decl->state) {
        case DEFAULTED: common->Printf("<DEFAULTED>\n"); break;
        case PARSED: common->Printf("Parsed.\n"); break;
        default: common->Printf("Unparsed.\n"); break;
    }
    // The current level is tested first, so a declaration with both flags set is reported as in
    // use now.
    if (decl->referencedThisLevel) {
        common->Printf("Currently referenced this level.\n");
    } else if (decl->everReferenced) {
        common->Printf("Referenced in a previous level.\n");
    } else {
        common->Printf("Never referenced.\n");
    }
    if (decl->typedObject) {
        decl->typedObject->Print();
    }
}

// ---------------------------------------------------------------------------------------------
// Console commands

namespace {

void ListDecls_f(const vxCmdArgs&) {
    vxDeclManagerLocal& manager = declManagerLocal;
    size_t totalBytes = 0;
    int totalDecls = 0;
    for (int type = 0; type < manager.GetNumDeclTypes(); type++) {
        if (!manager.GetDeclType(type)) {
            continue;
        }
        const declType_t declType = static_cast<declType_t>(type);
        size_t bytes = 0;
        const vxList<vxDeclLocal*>& decls = manager.GetDeclList(type);
        const int count = decls.Num();
        for (int i = 0; i < count; i++) {
            // A declaration may have no typed object yet, in which case only its own size is
            // counted.
            bytes += decls[i]->Size() + (decls[i]->typedObject ? decls[i]->typedObject->Size() : 0);
        }
        common->Printf("%4ik %4i %s\n", static_cast<int>(bytes / 1024), count, manager.GetDeclNameFromType(declType));
        // Totals are summed in bytes and divided only at the end, so they can exceed the sum of
        // the rows. Two types of 1536 bytes each print as 1k, while the total prints as 3KB.
        totalBytes += bytes;
        totalDecls += count;
    }
    int textBytes = 0;
    int numFiles = 0;
    for (int i = 0; i < manager.GetNumFiles(); i++) {
        textBytes += manager.GetFile(i)->length;
        numFiles++;
    }
    common->Printf("%i total decls is %i decl files\n", totalDecls, numFiles);
    common->Printf("%iKB in text, %iKB in structures\n", textBytes / 1024, static_cast<int>(totalBytes / 1024));
}

// The argument "all" forces every file to be parsed again. Sound is muted for the length of the
// reload, so any early return added here must unmute it first.
void ReloadDecls_f(const vxCmdArgs& args) {
    const bool force = vxStr::CompareNoCase(args.Argv(1), "all") == 0;
    common->Printf(force ? "reloading all decl files:\n" : "reloading changed decl files:\n");
    soundSystem->SetMute(true);
    declManagerLocal.Reload(force);
    soundSystem->SetMute(false);
}

void TouchDecl_f(const vxCmdArgs& args) {
    vxDeclManagerLocal& manager = declManagerLocal;
    if (args.Argc() != 3) {
        common->Printf("usage: touch <type> <name>\n");
        common->Printf("valid types: ");
        for (int type = 0; type < manager.GetNumDeclTypes(); type++) {
            if (manager.GetDeclType(type)) {
                common->Printf("%s ", manager.GetDeclNameFromType(static_cast<declType_t>(type)));
            }
        }
        common->Printf("\n");
        return;
    }
    const declType_t type = manager.GetDeclTypeFromName(args.Argv(1));
    // DECL_MAX_TYPES is the lookup's answer for an unknown type name, so it must be caught before
    // the value is used as a type.
    if (type == DECL_MAX_TYPES) {
        common->Printf("unknown decl type '%s'\n", args.Argv(1));
        return;
    }
    // The lookup itself is the purpose of the command: unlike the print commands it uses FindType,
    // not the variant that avoids parsing. A hit prints nothing.
    if (!manager.FindType(type, args.Argv(2), false)) {
        common->Printf("%s '%s' not found\n", manager.GetDeclNameFromType(type), args.Argv(2));
    }
}

// Each suggestion is the whole command line, such as "listSkins all", not just the argument.
void ListDeclStrings(const vxCmdArgs& args, void (*callback)(const char* s)) {
    static const char* const words[] = {"current", "all", "ever"};
    for (const char* word : words) {
        callback(FormatTempString("%s %s", args.Argv(0), word));
    }
}

// A command handler receives only its arguments, so the type is fixed as a template parameter,
// giving each table row a plain function of its own. PrintOf and DeclNameCompletion work the same
// way.
template <declType_t type>
void ListOf(const vxCmdArgs& args) {
    declManager->ListType(args, type);
}

template <declType_t type>
void PrintOf(const vxCmdArgs& args) {
    declManager->PrintType(args, type);
}

template <declType_t type>
void DeclNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, type);
}

struct declCommand_t {
    const char* name;
    cmdHandlerFn handler;
    const char* description;
    argCompletionFn completion;
};

// RegisterCommands and RemoveCommands both walk this table, so a new row is added and removed
// without further code. In a print row the handler and the completion name the type separately and
// must agree, or the names suggested would belong to another type.
const declCommand_t declCommands[] = {
    {"listDecls", ListDecls_f, "lists all decls", nullptr},
    {"reloadDecls", ReloadDecls_f, "reloads decls", nullptr},
    {"touch", TouchDecl_f, "touches a decl", nullptr},
    {"listTables", ListOf<DECL_TABLE>, "lists tables", ListDeclStrings},
    {"listMaterials", ListOf<DECL_MATERIAL>, "lists materials", ListDeclStrings},
    {"listSkins", ListOf<DECL_SKIN>, "lists skins", ListDeclStrings},
    {"listSoundShaders", ListOf<DECL_SOUND>, "lists sound shaders", ListDeclStrings},
    {"listEntityDefs", ListOf<DECL_ENTITYDEF>, "lists entity defs", ListDeclStrings},
    {"listFX", ListOf<DECL_FX>, "lists FX systems", ListDeclStrings},
    {"listParticles", ListOf<DECL_PARTICLE>, "lists particle systems", ListDeclStrings},
    {"listAF", ListOf<DECL_AF>, "lists articulated figures", ListDeclStrings},
    {"listPDAs", ListOf<DECL_PDA>, "lists PDAs", ListDeclStrings},
    {"listEmails", ListOf<DECL_EMAIL>, "lists Emails", ListDeclStrings},
    {"listVideos", ListOf<DECL_VIDEO>, "lists Videos", ListDeclStrings},
    {"listAudios", ListOf<DECL_AUDIO>, "lists Audios", ListDeclStrings},
    {"printTable", PrintOf<DECL_TABLE>, "prints a table", DeclNameCompletion<DECL_TABLE>},
    {"printMaterial", PrintOf<DECL_MATERIAL>, "prints a material", DeclNameCompletion<DECL_MATERIAL>},
    {"printSkin", PrintOf<DECL_SKIN>, "prints a skin", DeclNameCompletion<DECL_SKIN>},
    {"printSoundShader", PrintOf<DECL_SOUND>, "prints a sound shader", DeclNameCompletion<DECL_SOUND>},
    {"printEntityDef", PrintOf<DECL_ENTITYDEF>, "prints an entity def", DeclNameCompletion<DECL_ENTITYDEF>},
    {"printFX", PrintOf<DECL_FX>, "prints an FX system", DeclNameCompletion<DECL_FX>},
    {"printParticle", PrintOf<DECL_PARTICLE>, "prints a particle system", DeclNameCompletion<DECL_PARTICLE>},
    {"printAF", PrintOf<DECL_AF>, "prints an articulated figure", DeclNameCompletion<DECL_AF>},
    {"printPDA", PrintOf<DECL_PDA>, "prints an PDA", DeclNameCompletion<DECL_PDA>},
    {"printEmail", PrintOf<DECL_EMAIL>, "prints an Email", DeclNameCompletion<DECL_EMAIL>},
    {"printVideo", PrintOf<DECL_VIDEO>, "prints an Video", DeclNameCompletion<DECL_VIDEO>},
    {"printAudio", PrintOf<DECL_AUDIO>, "prints a Audio", DeclNameCompletion<DECL_AUDIO>},
    {"listHuffmanFrequencies", ListHuffmanFrequencies_f, "lists decl text character frequencies", nullptr},
};

}  // namespace

void vxDeclManagerLocal::RegisterCommands() {
    for (const declCommand_t& command : declCommands) {
        cmdSystem->AddCommand(command.name, command.handler, CMDF_SYSTEM, command.description, command.completion);
    }
}

// Commands are removed by name alone, so the names must be the ones they were registered under.
void vxDeclManagerLocal::RemoveCommands() {
    for (const declCommand_t& command : declCommands) {
        cmdSystem->RemoveCommand(command.name);
    }
}
