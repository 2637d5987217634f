// What the animated-entity and figure-entity tests share: the six-joint figure as a model
// definition with one anim, declarations that know it along with sound shaders, particles,
// damage definitions and materials by index, a render world that notes world decals, materials
// with surface types, and an animated entity that notes its overlays.
#ifndef VX_TESTS_GAME_ENTITIES_ANIMATEDENTITYTESTSUPPORT_H
#define VX_TESTS_GAME_ENTITIES_ANIMATEDENTITYTESTSUPPORT_H

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "framework/decls/DeclAF.h"
#include "framework/decls/DeclParticle.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/entities/AnimatedEntity.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/game/anim/FigureTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

// Model definitions as text, sound shaders as addresses, and other declarations by index.
class vxAnimatedDecls : public vxModelDeclsDouble {
public:
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        return reinterpret_cast<const vxSoundShader*>(&soundSlots[name]);
    }
    // A named declaration of the type at the next index of that type; a particle one is a real
    // (empty) particle system, as callers cast it so.
    void Add(declType_t type, const char* name) {
        std::vector<Entry>& list = byIndex[type];
        Entry entry;
        entry.decl.reset(type == DECL_PARTICLE ? new vxDeclParticle : new vxDecl);
        entry.record.reset(new vxDeclRecordDouble(entry.decl.get(), name, type, static_cast<int>(list.size())));
        list.push_back(std::move(entry));
    }
    // Parses articulated-figure text as the declaration manager would.
    void DefineFigure(const char* name, const std::string& text) {
        Entry entry;
        vxDeclAF* figure = new vxDeclAF;
        entry.decl.reset(figure);
        entry.record.reset(new vxDeclRecordDouble(figure, name, DECL_AF));
        entry.record->text = text;
        figure->Parse(entry.record->text.c_str(), static_cast<int>(entry.record->text.size()));
        figures.push_back(std::move(entry));
    }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        if (type == DECL_AF) {
            for (const Entry& entry : figures) {
                if (entry.record->name == name) {
                    return entry.decl.get();
                }
            }
            return nullptr;
        }
        for (const Entry& entry : byIndex[type]) {
            if (entry.record->name == name) {
                return entry.decl.get();
            }
        }
        return vxModelDeclsDouble::FindType(type, name, makeDefault);
    }
    int GetNumDecls(declType_t type) override { return static_cast<int>(byIndex[type].size()); }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        const std::vector<Entry>& list = byIndex[type];
        return index >= 0 && index < static_cast<int>(list.size()) ? list[index].decl.get() : nullptr;
    }
    const vxMaterial* MaterialByIndex(int index, bool) override {
        const vxDecl* decl = DeclByIndex(DECL_MATERIAL, index, true);
        return decl && game ? game->Material(decl->GetName()) : nullptr;
    }

    vxGameLocalDouble* game = nullptr;

private:
    struct Entry {
        std::unique_ptr<vxDecl> decl;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, int> soundSlots;
    std::map<int, std::vector<Entry>> byIndex;
    std::vector<Entry> figures;
};

// Surface types of the game double's materials, by name.
class vxSurfaceMaterials : public vxCollisionMaterials {
public:
    std::map<std::string, int> surfaceFlags;
    const vxMaterial* FindMaterial(const char*, bool) override { return nullptr; }
    int GetContentFlags(const vxMaterial*) const override { return 0; }
    int GetSurfaceFlags(const vxMaterial* material) const override {
        auto it = surfaceFlags.find(GetMaterialName(material));
        return it == surfaceFlags.end() ? 0 : it->second;
    }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial* material) const override {
        return material ? reinterpret_cast<const std::string*>(material)->c_str() : "";
    }
};

// World decals by material name; the render entities it holds, by handle.
class vxSplatWorld : public vxMapRecordingWorld {
public:
    std::vector<std::string> decals;
    const renderEntity_t* GetRenderEntity(int handle) const override {
        return handle > 0 && handle < static_cast<int>(records.size()) ? &records[handle] : nullptr;
    }
    void ProjectDecalOntoWorld(const vxWinding&, const vxVec3&, bool, float, const vxMaterial* material, int) override {
        decals.push_back(*reinterpret_cast<const std::string*>(material));
    }
};

// An animated entity that notes its overlays ("material size").
class vxWoundTarget : public vxAnimatedEntity {
public:
    std::vector<std::string> overlays;
    void ProjectOverlay(const vxVec3&, const vxVec3&, float size, const char* material) override {
        overlays.push_back(std::string(material) + " " + std::to_string(static_cast<int>(size)));
    }
    int NumJointEffects() const {
        int n = 0;
        for (const vxJointDamageEffect* de = jointDamageEffects; de; de = de->next) {
            n++;
        }
        return n;
    }
    float SoundVolume() const { return soundRef.parms.volume; }
};

// The object's save record through the class chain given, after its object table.
inline std::vector<char> SaveRecord(const vxClass& obj, const vxClassRecord& type) {
    std::vector<char> bytes(1 << 18);
    vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
    vxSaveGame savefile(&out);
    savefile.WriteObjectTable();
    type.RunSaveChain(&obj, &savefile);
    bytes.resize(out.Tell());
    return bytes;
}

// Where two save records first differ; -1 when they are the same.
inline long FirstDifference(const std::vector<char>& a, const std::vector<char>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        if (a[i] != b[i]) {
            return static_cast<long>(i);
        }
    }
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

const char* const ANIMATED_FIGURE_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim idle1 anims/idle1.md5anim\n"
    "    anim af_pose anims/pose.md5anim\n"
    "}\n";

class AnimatedEntityTest : public MapEntityTest {
protected:
    AnimatedEntityTest() : cvars({"developer", "g_bloodEffects", "g_decals", "g_debugDamage"}) {
        for (const char* name : {"idle1", "pose"}) {
            files.files[std::string("anims/") + name + ".md5anim"] =
                AnimFixture((std::string(name) + ".md5anim").c_str());
        }
        models.models["models/figure.md5mesh"] = MakeFigure();
        animDecls.game = &game;
        animDecls.Define("figure", ANIMATED_FIGURE_DEF);
        cvarSystem->SetCVarBool("developer", true);
        g_bloodEffects.SetBool(true);
        g_decals.SetBool(true);
        g_debugDamage.SetBool(false);
        game.random.SetSeed(0);
    }
    ~AnimatedEntityTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        animDecls.Clear();
        animCache.Shutdown();
    }

    // Draws of the game's generator that lead from one seed to the other; -1 past 64.
    static int DrawsBetween(int from, int to) {
        vxRandom r;
        r.SetSeed(from);
        for (int n = 0; n <= 64; n++) {
            if (r.GetSeed() == to) {
                return n;
            }
            r.RandomInt();
        }
        return -1;
    }

    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxAnimatedDecls animDecls;
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &animDecls};
    vxSplatWorld splatWorld;
    vxScopedGlobal<vxRenderWorld> worldSwap{gameRenderWorld, &splatWorld};
    vxSurfaceMaterials surfaces;
    vxScopedGlobal<vxCollisionMaterials> surfacesSwap{collisionMaterials, &surfaces};
    vxEmptyCollisionWorld emptyWorld;
    vxScopedGlobal<vxCollisionModelManager> emptyWorldSwap{collisionModelManager, &emptyWorld};
    vxCVarSnapshot cvars;
};

#endif
