// The model manager: the cache of render models by name, the built-in models, level-load
// purging and loading, reloading of changed files, its console commands and memory report.
#include "renderer/models/ModelManagerLocal.h"

#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/MemoryReport.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelBeam.h"
#include "renderer/models/ModelLiquid.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelMD3.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/models/ModelParticle.h"
#include "renderer/models/ModelSprite.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "session/Session.h"
#include "tools/convert/Md5ConvertDefs.h"
#include "tools/convert/Md5Readers.h"

// Keeps one list of model pointers and a hash from name key to list index, so that a name asked
// for twice gives the same model object. FindModel and CheckModel both go through GetModel, which
// returns the cached model or picks a class by extension, loads the file, converts an md5mesh
// first where needed, and caches the result. Init must run before the commands or lookups are
// used, and it fills the first slots with the built-in models. BeginLevelLoad clears a mark on
// each model, GetModel sets it again on use, and EndLevelLoad purges what stayed unmarked.
vxRenderModelManagerLocal localModelManager;
vxRenderModelManager* renderModelManager = &localModelManager;

namespace {

const int MODEL_HASH_SIZE = 1024;

// The manager whose Init registered the commands.
vxRenderModelManagerLocal* commandManager = &localModelManager;

// ASCII letters only, the same rule as vxStr::CompareNoCase, so a name always finds itself.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Writes to the string only where a letter really changes. The result is for messages; lookups
// compare without case and need no lowered copy.
vxStr LoweredName(const char* name) {
    vxStr lowered = name;
    for (int i = 0; i < lowered.Length(); i++) {
        const char c = lowered.c_str()[i];
        if (c != LowerAscii(c)) {
            lowered[i] = LowerAscii(c);
        }
    }
    return lowered;
}

// Purged models stay in the list but are skipped here, so the count and the memory total cover
// loaded models only.
void ListModels_f(const vxCmdArgs&) {
    int totalMem = 0;
    int inUse = 0;
    common->Printf(" mem   srf verts tris\n");
    common->Printf(" ---   --- ----- ----\n");
    for (int i = 0; i < commandManager->NumModels(); i++) {
        vxRenderModel* model = commandManager->ModelByIndex(i);
        if (!model->IsLoaded()) {
            continue;
        }
        model->List();
        totalMem += model->Memory();
        inUse++;
    }
    common->Printf(" ---   --- ----- ----\n");
    common->Printf(" mem   srf verts tris\n");
    common->Printf("%i loaded models\n", inUse);
    common->Printf("total memory: %4.1fM\n", static_cast<float>(totalMem) / (1024.0f * 1024.0f));
}

void PrintModel_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("usage: printModel <modelName>\n");
        return;
    }
    // CheckModel loads a model that is not cached yet, so printing can bring a file into the
    // cache; it returns null rather than making a default model for a missing one.
    vxRenderModel* model = commandManager->CheckModel(args.Argv(1));
    if (!model) {
        common->Printf("model \"%s\" not found\n", args.Argv(1));
        return;
    }
    model->Print();
}

void ReloadModels_f(const vxCmdArgs& args) {
    // Only the word "all", in any case, forces every file; anything else reloads just the files
    // that are newer than their models.
    commandManager->ReloadModels(vxStr::CompareNoCase(args.Argv(1), "all") == 0);
}

void TouchModel_f(const vxCmdArgs& args) {
    const char* modelName = args.Argv(1);
    if (!modelName[0]) {
        common->Printf("usage: touchModel <modelName>\n");
        return;
    }
    common->Printf("touchModel %s\n", modelName);
    if (session) {
        session->UpdateScreen(true);
    }
    // The lookup itself is the touch: it loads the model if needed and marks it as referenced,
    // which keeps it through the next EndLevelLoad if a level is being loaded.
    if (!commandManager->CheckModel(modelName)) {
        common->Printf("...not found\n");
    }
}

}  // namespace

void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "models/", 0, ".lwo", ".ase", ".md5mesh", ".ma",
                                             ".md5meshs", ".obj", ".dae", ".psk", ".iqm", ".smd", ".gltf", ".glb",
                                             nullptr);
}

vxRenderModelManagerLocal::vxRenderModelManagerLocal()
    : models(16),
      hash(MODEL_HASH_SIZE, MODEL_HASH_SIZE),
      defaultModel(nullptr),
      beamModel(nullptr),
      spriteModel(nullptr),
      insideLevelLoad(false) {}

// Drops the pointers only. The models themselves are deleted in Shutdown, which has to run
// earlier.
vxRenderModelManagerLocal::~vxRenderModelManagerLocal() {
    models.Clear();
    hash.Free();
}

int vxRenderModelManagerLocal::ModelNameKey(const char* name) {
    uint32_t key = 0;
    for (uint32_t i = 0; name[i]; i++) {
        // Each byte is weighted by its position plus 119, so the order of letters counts: "ab"
        // gives 97*119 + 98*120 = 23303, "AB" the same, and "ba" gives 98*119 + 97*120 = 23302.
        // The unsigned types keep bytes above 127 positive and let a long name's sum wrap in a
        // defined way.
        key += static_cast<uint32_t>(static_cast<unsigned char>(LowerAscii(name[i]))) * (i + 119);
    }
    return static_cast<int>(key);
}

void vxRenderModelManagerLocal::Init() {
    commandManager = this;
    cmdSystem->AddCommand("listModels", ListModels_f, CMDF_RENDERER, "lists all models");
    cmdSystem->AddCommand("printModel", PrintModel_f, CMDF_RENDERER, "prints model info", ArgCompletion_ModelName);
    cmdSystem->AddCommand("reloadModels", ReloadModels_f, CMDF_RENDERER | CMDF_CHEAT, "reloads models");
    cmdSystem->AddCommand("touchModel", TouchModel_f, CMDF_RENDERER, "touches a model", ArgCompletion_ModelName);

    insideLevelLoad = false;

    vxRenderModelStatic* model = new vxRenderModelStatic;
    model->InitEmpty("_DEFAULT");
    model->MakeDefaultModel();
    model->SetLevelLoadReferenced(true);
    defaultModel = model;
    // This must be the first AddModel call: it puts "_DEFAULT" at index 0, the slot ReloadModels
    // skips.
    AddModel(model);

    model = new vxRenderModelBeam;
    model->InitEmpty("_BEAM");
    model->SetLevelLoadReferenced(true);
    beamModel = model;
    AddModel(model);

    model = new vxRenderModelSprite;
    model->InitEmpty("_SPRITE");
    model->SetLevelLoadReferenced(true);
    spriteModel = model;
    AddModel(model);
}

// The list owns its models, the built-in ones included, so this one loop deletes each of them
// once. A model that was removed from the list, or never added, is left to its holder.
void vxRenderModelManagerLocal::Shutdown() {
    for (int i = 0; i < models.Num(); i++) {
        delete models[i];
    }
    models.Clear();
    hash.Free();
}

vxRenderModel* vxRenderModelManagerLocal::FindCached(const char* modelName) const {
    for (int i = hash.First(ModelNameKey(modelName)); i != -1; i = hash.Next(i)) {
        // Different names can share a hash chain, so the full name decides and the key only
        // narrows the search.
        if (vxStr::CompareNoCase(models[i]->Name(), modelName) == 0) {
            return models[i];
        }
    }
    return nullptr;
}

// The class that loads a file of this extension; null for an extension no model knows.
static vxRenderModelStatic* NewModelForExtension(const char* extension) {
    // All of these are read by the one static class. The caller gets an object without a name or
    // data, must initialise it, and owns it until AddModel.
    static const char* const staticExtensions[] = {"ase", "lwo", "flt", "ma",  "md5meshs", "obj",
                                                   "dae", "psk", "iqm", "smd", "gltf",     "glb"};
    if (vxStr::CompareNoCase(extension, "md5mesh") == 0) {
        return new vxRenderModelMD5;
    }
    if (vxStr::CompareNoCase(extension, "md3") == 0) {
        return new vxRenderModelMD3;
    }
    if (vxStr::CompareNoCase(extension, "prt") == 0) {
        return new vxRenderModelPrt;
    }
    if (vxStr::CompareNoCase(extension, "liquid") == 0) {
        return new vxRenderModelLiquid;
    }
    for (const char* ext : staticExtensions) {
        if (vxStr::CompareNoCase(extension, ext) == 0) {
            return new vxRenderModelStatic;
        }
    }
    return nullptr;
}

bool vxRenderModelManagerLocal::ConvertedThisLevel(const char* definitionName) const {
    for (int i = 0; i < convertedThisLevel.Num(); i++) {
        if (vxStr::CompareNoCase(convertedThisLevel[i].c_str(), definitionName) == 0) {
            return true;
        }
    }
    return false;
}

bool vxRenderModelManagerLocal::ConvertNow(const char* definitionName) {
    // Noted before the run, so a failed conversion counts as done too and is not repeated for each
    // request until BeginLevelLoad clears the list.
    convertedThisLevel.Append(definitionName);
    return FindMd5ConvertEntityDef(definitionName);
}

// A missing md5mesh may be described by an md5convert definition of the same name (less the
// extension): converting it first lets the load below find the file. True when a conversion ran.
bool vxRenderModelManagerLocal::ConvertMissingMd5Mesh(const char* modelName, const char* extension) {
    // ReadFile without a buffer serves as a test for existence: a result below zero means the file
    // is absent.
    if (vxStr::CompareNoCase(extension, "md5mesh") != 0 || fileSystem->ReadFile(modelName, nullptr, nullptr) >= 0) {
        return false;
    }
    vxStr name = modelName;
    name.StripFileExtension();
    if (!ConvertedThisLevel(name.c_str())) {
        ConvertNow(name.c_str());
    }
    // Reached for every missing md5mesh, even when its definition had already run this level or
    // the run failed. GetModel takes the true as a sign not to attempt a second conversion.
    return true;
}

// A converted md5mesh that no longer loads (cut, garbage, a lying count) would give the default
// model on every start: when an md5convert definition describes it, it is converted again from
// its source. True when the conversion ran and the file is worth loading again.
bool vxRenderModelManagerLocal::ReconvertBrokenMd5Mesh(const char* modelName, const char* extension) {
    if (vxStr::CompareNoCase(extension, "md5mesh") != 0 || fileSystem->ReadFile(modelName, nullptr, nullptr) < 0) {
        return false;
    }
    vxStr name = modelName;
    name.StripFileExtension();
    // The definition is looked up before anything is converted, so a broken file that nothing
    // describes stays as it is and the model keeps its default shape.
    if (ConvertedThisLevel(name.c_str()) || !HasMd5ConvertEntityDef(name.c_str())) {
        return false;
    }
    common->Warning("Model '%s' does not load: converting it again from its source", modelName);
    return ConvertNow(name.c_str());
}

namespace {

// The converters' own reader checks every count and index and only warns: a cut file never
// reaches the game's parser, for which a malformed anim is fatal.
bool Md5AnimReadsWhole(const char* animFileName) {
    vxMd5ConvertAnim anim;
    return vxMd5AnimReader::Parse(anim, animFileName) == 1;
}

}  // namespace

// True tells the caller to go ahead with the anim, false that it is still unreadable after a
// conversion. Models that are not md5mesh, or that no definition describes, get true without the
// anim being opened.
bool vxRenderModelManagerLocal::PrepareConvertedAnim(const char* modelName, const char* animFileName) {
    vxStr extension;
    vxStr(modelName).ExtractFileExtension(extension);
    if (vxStr::CompareNoCase(extension.c_str(), "md5mesh") != 0) {
        return true;
    }
    vxStr name = modelName;
    name.StripFileExtension();
    // The order of the two tests matters for cost: the whole anim is parsed only when a definition
    // exists that could rebuild it.
    if (!HasMd5ConvertEntityDef(name.c_str()) || Md5AnimReadsWhole(animFileName)) {
        return true;
    }
    if (ConvertedThisLevel(name.c_str())) {
        // The conversion ran this level and could not mend it: a second run would write the same.
        return false;
    }
    common->Warning("Anim '%s' of model '%s' does not load: converting it again from its source", animFileName,
                    modelName);
    // The file decides, not the conversion's result: another anim of the model may have failed.
    ConvertNow(name.c_str());
    return Md5AnimReadsWhole(animFileName);
}

vxRenderModel* vxRenderModelManagerLocal::GetModel(const char* modelName, bool createIfNotFound) {
    // A null or empty name gives null even through FindModel, so its callers cannot count on a
    // model in that case.
    if (!modelName || !modelName[0]) {
        return nullptr;
    }

    vxRenderModel* model = FindCached(modelName);
    if (model) {
        if (!model->IsLoaded()) {
            // A purged model keeps its place in the cache and is loaded again into the same
            // object, so pointers held elsewhere stay valid.
            model->LoadModel();
        } else if (insideLevelLoad && !model->IsLevelLoadReferenced()) {
            // Runs at most once per model in a level load, because the mark set just below turns
            // the condition off until the next BeginLevelLoad.
            model->TouchData();
        }
        // This mark is what saves the model from the purge in EndLevelLoad. The cached path
        // returns default models to CheckModel as well, since the test for them further down sees
        // only newly created ones.
        model->SetLevelLoadReferenced(true);
        return model;
    }

    vxStr extension;
    vxStr(modelName).ExtractFileExtension(extension);
    vxRenderModelStatic* created = NewModelForExtension(extension.c_str());
    const bool known = created != nullptr;
    if (!created) {
        // An unknown extension still needs an object to carry the name and the default shape, so a
        // static model is used.
        created = new vxRenderModelStatic;
    }
    if (known) {
        // A file the conversion just wrote is not converted again when it does not load.
        const bool justConverted = ConvertMissingMd5Mesh(modelName, extension.c_str());
        created->InitFromFile(modelName);
        // The tests run from cheap to costly: a conversion is considered only after the load gave
        // a default model and no conversion was tried just before it.
        if (created->IsDefaultModel() && !justConverted && ReconvertBrokenMd5Mesh(modelName, extension.c_str())) {
            // A fresh model: the default one keeps its mark through a reload.
            delete created;
            created = NewModelForExtension(extension.c_str());
            created->InitFromFile(modelName);
        }
    } else {
        // A name without any extension skips the warning but is otherwise handled like an unknown
        // type.
        if (extension.Length()) {
            common->Warning("unknown model type '%s'", LoweredName(modelName).c_str());
        }
        if (!createIfNotFound) {
            delete created;
            return nullptr;
        }
        created->InitEmpty(modelName);
        created->MakeDefaultModel();
    }
    created->SetLevelLoadReferenced(true);
    // CheckModel reports a failed load as null. The model is not in the cache yet, so a plain
    // delete is enough.
    if (!createIfNotFound && created->IsDefaultModel()) {
        delete created;
        return nullptr;
    }
    // For FindModel a default model is cached too, so later requests for the same bad name find it
    // instead of creating another.
    AddModel(created);
    return created;
}

// The new model is not in the cache. The caller holds it until it is passed to AddModel or
// FreeModel.
vxRenderModel* vxRenderModelManagerLocal::AllocModel() { return new vxRenderModelStatic; }

void vxRenderModelManagerLocal::FreeModel(vxRenderModel* model) {
    if (!model) {
        return;
    }
    if (!dynamic_cast<vxRenderModelStatic*>(model)) {
        common->Error("vxRenderModelManager::FreeModel: model '%s' is not a static model", model->Name());
    }
    // The three built-in models are refused because the manager keeps pointers to them for its
    // whole run and hands out the default one through DefaultModel.
    if (model == defaultModel) {
        common->Error("vxRenderModelManager::FreeModel: can't free the default model");
    }
    if (model == beamModel) {
        common->Error("vxRenderModelManager::FreeModel: can't free the beam model");
    }
    if (model == spriteModel) {
        common->Error("vxRenderModelManager::FreeModel: can't free the sprite model");
    }
    // Entity definitions let go of the model while it still exists; after the delete they would
    // point at freed memory.
    R_FreeEntityDefsUsingModel(model);
    // A cached model leaves the cache first, so no lookup can return it after the delete.
    RemoveModel(model);
    delete model;
}

void vxRenderModelManagerLocal::AddModel(vxRenderModel* model) {
    // Append returns the new index, which the hash stores under the name's key. The model must
    // have its final name by now, and nothing checks whether that name is already present.
    hash.Add(ModelNameKey(model->Name()), models.Append(model));
}

void vxRenderModelManagerLocal::RemoveModel(vxRenderModel* model) {
    for (int i = 0; i < models.Num(); i++) {
        if (models[i] == model) {
            // The key is worked out again from the name, so a model must not be renamed while it
            // is cached or its hash entry would not be found. The model is not deleted here.
            hash.RemoveIndex(ModelNameKey(model->Name()), i);
            models.RemoveIndex(i);
            return;
        }
    }
}

void vxRenderModelManagerLocal::ReloadModels(bool forceAll) {
    common->Printf(forceAll ? "Reloading all model files...\n" : "Checking for changed model files...\n");
    // Data derived from the old geometry goes before any model changes, and the world references
    // are rebuilt only after the last reload. Models are reloaded in place, so their addresses do
    // not change.
    R_FreeAllDerivedData();
    // The "_DEFAULT" model at index 0 is never reloaded.
    for (int i = 1; i < models.Num(); i++) {
        vxRenderModel* model = models[i];
        if (!model->IsReloadable()) {
            continue;
        }
        if (!forceAll) {
            // Starts at zero so that a read which reports no time does not count as newer. With a
            // model time of 500, a file time of 500 is skipped and 501 is reloaded.
            int current = 0;
            fileSystem->ReadFile(model->Name(), nullptr, &current);
            if (current <= model->Timestamp()) {
                continue;
            }
        }
        common->DeveloperPrintf("reloading %s.\n", model->Name());
        model->LoadModel();
    }
    R_ReCreateWorldReferences();
}

void vxRenderModelManagerLocal::FreeModelVertexCaches() {
    for (int i = 0; i < models.Num(); i++) {
        models[i]->FreeVertexCache();
    }
}

void vxRenderModelManagerLocal::WritePrecacheCommands(vxFile* f) {
    for (int i = 0; i < models.Num(); i++) {
        vxRenderModel* model = models[i];
        if (!model || !model->IsReloadable()) {
            continue;
        }
        vxStr line = "touchModel ";
        line += model->Name();
        line += "\n";
        common->Printf("%s", line.c_str());
        // The name goes through "%s" because a percent sign in it would otherwise be read as a
        // format. Each line is a touchModel command that loads the model again when executed.
        f->Printf("%s", line.c_str());
    }
}

void vxRenderModelManagerLocal::BeginLevelLoad() {
    insideLevelLoad = true;
    // A level is the next chance for a conversion that failed: its source may be mended now.
    convertedThisLevel.Clear();
    const bool purgeAll = cvarSystem->GetCVarBool("com_purgeAll");
    for (int i = 0; i < models.Num(); i++) {
        vxRenderModel* model = models[i];
        if (purgeAll && model->IsReloadable()) {
            // With com_purgeAll set, entities are detached before the data they use is purged; the
            // same order holds in EndLevelLoad.
            R_FreeEntityDefsUsingModel(model);
            model->PurgeModel();
        }
        // Cleared on every model, the built-in ones too, so after this only requests made during
        // the load can set it.
        model->SetLevelLoadReferenced(false);
    }
    R_PurgeTriSurfAllocators(currentFrameData);
}

void vxRenderModelManagerLocal::EndLevelLoad() {
    common->Printf("----- vxRenderModelManagerLocal::EndLevelLoad -----\n");
    const unsigned int start = Sys_Milliseconds();
    insideLevelLoad = false;

    int purgeCount = 0;
    int keepCount = 0;
    for (int i = 0; i < models.Num(); i++) {
        vxRenderModel* model = models[i];
        // All three conditions are needed: unused in this level, holding data now, and able to be
        // loaded again later. A model that cannot be reloaded is kept, since its data could not be
        // brought back.
        if (!model->IsLevelLoadReferenced() && model->IsLoaded() && model->IsReloadable()) {
            purgeCount++;
            R_FreeEntityDefsUsingModel(model);
            model->PurgeModel();
        } else {
            // Counts whatever was not purged just now, including models that were already
            // unloaded.
            keepCount++;
        }
    }
    // Placed between the two loops, so the allocators are purged after the old models are gone and
    // before new ones are loaded.
    R_PurgeTriSurfAllocators(currentFrameData);

    int loadCount = 0;
    for (int i = 0; i < models.Num(); i++) {
        vxRenderModel* model = models[i];
        // Picks up models that were marked without being loaded. Those purged above are unmarked,
        // so they are not loaded straight back.
        if (model->IsLevelLoadReferenced() && !model->IsLoaded() && model->IsReloadable()) {
            loadCount++;
            model->LoadModel();
            // True for every sixteenth load, at 16, 32, 48 and so on; the counter is raised first,
            // so it is never zero here.
            if ((loadCount & 15) == 0 && session) {
                session->PacifierUpdate();
            }
        }
    }

    const unsigned int end = Sys_Milliseconds();
    common->Printf("%5i models purged from previous level, ", purgeCount);
    common->Printf("%5i models kept.\n", keepCount);
    if (loadCount) {
        // The time runs from the start of the function, so it includes the purge: 2500
        // milliseconds print as 2.5 seconds.
        common->Printf("%5i new models loaded in %5.1f seconds\n", loadCount, static_cast<float>(end - start) * 0.001f);
    }
}

void vxRenderModelManagerLocal::PrintMemInfo(memoryReport_t* mi) {
    vxStr fileName = mi->mapName;
    fileName += "_models.txt";
    vxFile* f = fileSystem->OpenFileWrite(fileName.c_str(), "fs_savepath");
    if (!f) {
        // When the file cannot be opened, modelBytes in the report keeps the value it had.
        return;
    }
    const int count = models.Num();
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<int> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        order[i] = i;
        // Each size is asked for once, so the sorting, the printed lines and the total all use the
        // same numbers.
        sizes[i] = models[i]->Memory();
    }
    // Largest first, by exchange: equal sizes are never swapped.
    for (int i = 0; i < count - 1; i++) {
        for (int j = i + 1; j < count; j++) {
            // Sorts the indexes and leaves the model list alone, because the hash refers to
            // positions in it. Sizes 10, 30, 20 start as order 0, 1, 2, become 1, 0, 2 after the
            // first pass and end as 1, 2, 0.
            if (sizes[order[j]] > sizes[order[i]]) {
                const int swap = order[i];
                order[i] = order[j];
                order[j] = swap;
            }
        }
    }
    int totalMem = 0;
    for (int i = 0; i < count; i++) {
        vxRenderModel* model = models[order[i]];
        if (!model->IsLoaded()) {
            // Unloaded models are left out of both the lines and the total, so the total matches
            // the sum of the lines written.
            continue;
        }
        totalMem += sizes[order[i]];
        f->Printf("%s %s\n", vxStr::FormatNumber(sizes[order[i]]).c_str(), model->Name());
    }
    mi->modelBytes = totalMem;
    f->Printf("\nTotal model bytes allocated: %s\n", vxStr::FormatNumber(totalMem).c_str());
    fileSystem->CloseFile(f);
}
