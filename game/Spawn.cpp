// Spawning entities from dictionaries: definition lookup with the multiplayer variant, the
// merge over the definition, game classes and script functions, random classes, the skill
// and mode filter of map entities, the clients' players and the spots they first enter at.
#include "game/GameServices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

namespace {

// The keys every spawn asks, hashed once.
const vxDictKey CLASSNAME_KEY("classname");
const vxDictKey NAME_KEY("name");
const vxDictKey RANDOM_CLASS_KEY("random_class");
const vxDictKey SPAWNCLASS_KEY("spawnclass");
const vxDictKey SPAWN_ENTNUM_KEY("spawn_entnum");

// " on '<name>'" for the warnings, or nothing without a name.
vxStr NameSuffix(const vxDict& args) {
    const vxKeyValue* kv = args.FindKey(NAME_KEY);
    if (!kv) {
        return vxStr();
    }
    // Built, not formatted into a buffer: the name is the map's and may be of any length.
    vxStr text = " on '";
    text += kv->GetValue().c_str();
    text += "'";
    return text;
}

// GetInt's answer with "0" for the default, without reading the default when the key is absent.
bool RandomClassAsked(const vxDict& dict) {
    const vxKeyValue* kv = dict.FindKey(RANDOM_CLASS_KEY);
    return kv && vxDict::IntValue(kv->GetValue().c_str()) != 0;
}

// An explicit entity number must name a free slot below the world's; anything else would write
// past the table or orphan the slot's entity.
bool ExplicitSlotFree(const char* text, const vxEntity* const* entities) {
    char* end = nullptr;
    errno = 0;
    const long number = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0) {
        return false;
    }
    return number >= 0 && number <= ENTITYNUM_WORLD && !entities[number];
}

// An error inside a spawn may end only a script thread and let the game go on: the half-built
// entity must not stay registered without its physics. An error that ends the map has already
// deleted it with the map's other entities once it was registered: its spawn id is gone then.
void RunSpawnOrDelete(vxGameLocal& game, vxClass* obj) {
    const int spawnId = game.spawnCount;
    try {
        obj->RunSpawn();
    } catch (...) {
        bool deletedWithTheMap = game.spawnCount != spawnId;
        for (int i = 0; deletedWithTheMap && i < MAX_GENTITIES; i++) {
            deletedWithTheMap = !(game.entities[i] == obj && game.spawnIds[i] == spawnId);
        }
        if (!deletedWithTheMap) {
            delete obj;
        }
        throw;
    }
}

// A draw below n; n of 0 gives 0 and leaves the generator alone.
int RandomBelow(vxRandom& random, int n) { return n > 0 ? random.RandomInt() % n : 0; }

vxVec3 PhysicsOrigin(const vxEntity* ent) {
    return ent->PhysicsObject() ? ent->PhysicsObject()->GetOrigin() : vxVec3(0.0f, 0.0f, 0.0f);
}

}  // namespace

int CompareSpawnSpotDistance(const void* a, const void* b) {
    const int distA = static_cast<const vxSpawnSpot*>(a)->dist;
    const int distB = static_cast<const vxSpawnSpot*>(b)->dist;
    return distA > distB ? -1 : (distA < distB ? 1 : 0);
}

const vxDict* vxGameLocal::FindEntityDefDict(const char* name, bool makeDefault) const {
    if (!declManager) {
        return nullptr;
    }
    const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, name, makeDefault);
    return decl ? &static_cast<const vxDeclEntityDef*>(decl)->keyValues : nullptr;
}

const vxDict* vxGameLocal::LookupEntityDefDict(const char* name, bool makeDefault) const {
    if (isMultiplayer) {
        char mpName[1024];
        vxStr::snPrintf(mpName, sizeof(mpName), "%s_mp", name);
        const vxDict* mp = FindEntityDefDict(mpName, false);
        if (mp) {
            return mp;
        }
    }
    return FindEntityDefDict(name, makeDefault);
}

bool vxGameLocal::SpawnEntityFromDict(const vxDict& args, vxEntity** ent, bool) {
    if (ent) {
        *ent = nullptr;
    }
    const vxKeyValue* classKey = args.FindKey(CLASSNAME_KEY);
    if (!classKey) {
        PrintWarning("Could not spawn an entity without a classname%s.", NameSuffix(args).c_str());
        return false;
    }
    const char* classname = classKey->GetValue().c_str();
    const vxDict* def = LookupEntityDefDict(classname, false);
    if (!def) {
        PrintWarning("Unknown classname '%s'%s.", classname, NameSuffix(args).c_str());
        return false;
    }
    if (RandomClassAsked(*def) || RandomClassAsked(args)) {
        return RandomEntityClass(args, ent, *def);
    }
    return SpawnFromEntityDef(args, ent, *def, classname);
}

bool vxGameLocal::SpawnFromEntityDef(const vxDict& args, vxEntity** ent, const vxDict& def, const char* classname) {
    // The class name may live in args, which spawnArgs is about to replace.
    const vxStr className = classname;
    // Filled into the storage it holds, a removed entity's (an assignment would allocate anew).
    if (&args != &spawnArgs) {
        spawnArgs.Clear();
        spawnArgs.Copy(args);
    }
    const vxStr suffix = NameSuffix(spawnArgs);
    spawnArgs.SetDefaults(def);

    const vxKeyValue* spawnClass = spawnArgs.FindKey(SPAWNCLASS_KEY);
    if (spawnClass) {
        vxClassRecord* cls = vxClassRecord::FindByName(spawnClass->GetValue().c_str());
        if (!cls) {
            PrintWarning("Could not spawn '%s'.  Class '%s' not found%s.", className.c_str(),
                         spawnClass->GetValue().c_str(), suffix.c_str());
            return false;
        }
        // Only entities have an owner once spawned: any other instance would be lost.
        if (!cls->IsType(vxEntity::Type)) {
            PrintWarning("Could not spawn '%s'.  Class '%s' is not an entity class%s.", className.c_str(),
                         spawnClass->GetValue().c_str(), suffix.c_str());
            return false;
        }
        const vxKeyValue* entnum = spawnArgs.FindKey(SPAWN_ENTNUM_KEY);
        if (entnum && !ExplicitSlotFree(entnum->GetValue().c_str(), entities)) {
            PrintWarning("Could not spawn '%s'.  spawn_entnum '%s' is not a free entity number%s.", className.c_str(),
                         entnum->GetValue().c_str(), suffix.c_str());
            return false;
        }
        vxClass* obj = cls->CreateInstance();
        if (!obj) {
            PrintWarning("Could not spawn '%s'. Instance could not be created%s.", className.c_str(), suffix.c_str());
            return false;
        }
        RunSpawnOrDelete(*this, obj);
        if (ent) {
            *ent = static_cast<vxEntity*>(obj);
        }
        return true;
    }

    const vxKeyValue* spawnFunc = spawnArgs.FindKey("spawnfunc");
    if (spawnFunc) {
        const vxScriptFunction* func = program ? program->FindFunction(spawnFunc->GetValue().c_str()) : nullptr;
        if (!func) {
            PrintWarning("Could not spawn '%s'.  Script function '%s' not found%s.", className.c_str(),
                         spawnFunc->GetValue().c_str(), suffix.c_str());
            return false;
        }
        // The thread list owns the thread from here.
        vxThread* thread = new vxThread(func);
        thread->DelayedStart(0);
        return true;
    }

    PrintWarning("%s doesn't include a spawnfunc or spawnclass%s.", className.c_str(), suffix.c_str());
    return false;
}

bool vxGameLocal::RandomEntityClass(const vxDict& args, vxEntity** ent, const vxDict& def) {
    Print("*** vxGameLocal::RandomEntityClass *** \n");
    const char* name = args.GetString("name");
    const vxDict* list = LookupEntityDefDict(def.GetString("def_rndlist"), false);
    if (!list) {
        PrintWarning("No def_rndlist found on %s.", name);
        return false;
    }
    int seed = random.GetSeed();
    const vxStr newClass = list->RandomPrefix("def", seed);
    random.SetSeed(seed);
    if (newClass.Length() == 0) {
        Print("No new classname found for %s!\n", name);
        return false;
    }
    Print("New classname is '%s'!\n", newClass.c_str());
    const vxDict* newDef = LookupEntityDefDict(newClass.c_str(), false);
    if (!newDef) {
        PrintWarning("Unknown classname '%s' for %s.", newClass.c_str(), name);
        return false;
    }
    vxDict newArgs = args;
    newArgs.Set("classname", newClass.c_str());
    StripSpawnClassKeys(newArgs);
    newArgs.Delete("random_class");
    for (int i = 0; i < newArgs.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = newArgs.GetKeyVal(i);
        Print("%s = %s\n", kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    return SpawnFromEntityDef(newArgs, ent, *newDef, newClass.c_str());
}

vxEntity* vxGameLocal::CreateEntityInstance(const vxClassRecord& cls, const vxDict* args) {
    if (!cls.IsType(vxEntity::Type)) {
        RaiseError("Attempted to spawn non-entity class '%s'", cls.classname);
    }
    if (args) {
        spawnArgs = *args;
    } else {
        spawnArgs.Clear();
    }
    vxClass* obj = cls.CreateInstance();
    if (obj) {
        RunSpawnOrDelete(*this, obj);
    }
    spawnArgs.Clear();
    return static_cast<vxEntity*>(obj);
}

void vxGameLocal::StripSpawnClassKeys(vxDict& dict) {
    for (const char* key : {"model", "anim", "size", "spawnclass", "scriptobject"}) {
        dict.Delete(key);
    }
}

bool vxGameLocal::SpawnInhibited(const vxDict& args) const {
    bool result;
    if (isMultiplayer) {
        result = args.GetBool("not_multiplayer", "0");
    } else if (g_skill.GetInteger() == 0) {
        result = args.GetBool("not_easy", "0");
    } else if (g_skill.GetInteger() == 1) {
        result = args.GetBool("not_medium", "0");
    } else {
        result = args.GetBool("not_hard", "0");
    }
    const char* classname = args.GetString("classname");
    if (g_skill.GetInteger() == 3 && (vxStr::CompareNoCase(classname, "item_medkit") == 0 ||
                                      vxStr::CompareNoCase(classname, "item_medkit_small") == 0)) {
        result = true;
    }
    if (isMultiplayer && (vxStr::CompareNoCase(classname, "weapon_beamball") == 0 ||
                          vxStr::CompareNoCase(classname, "weapon_homingcube") == 0)) {
        result = true;
    }
    return result;
}

void vxGameLocal::SpawnPlayer(int clientNum) {
    VX_ASSERT(clientNum >= 0 && clientNum < MAX_CLIENTS);
    Print("SpawnPlayer: %i\n", clientNum);
    char text[32];
    vxDict args;
    vxStr::snPrintf(text, sizeof(text), "%i", clientNum);
    args.Set("spawn_entnum", text);
    vxStr::snPrintf(text, sizeof(text), "player%d", clientNum + 1);
    args.Set("name", text);
    const char* classname;
    if (isMultiplayer) {
        classname = "player_vornmarine_mp";
    } else {
        classname = pm_character.GetBool() ? "player_kestrel" : "player_vornmarine";
    }
    args.Set("classname", classname);

    vxEntity* ent = nullptr;
    // A spawn function answers true without an entity: that is no player either.
    if (!SpawnEntityFromDict(args, &ent) || !ent || !entities[clientNum]) {
        RaiseError("Failed to spawn player as '%s'", classname);
    }
    if (!ent->IsOfClass(vxPlayer::Type)) {
        RaiseError("'%s' spawned the player as a '%s'.  Player spawnclass must be a subclass of vxPlayer.", classname,
                   ent->ClassName());
    }
    if (clientNum >= numClients) {
        numClients = clientNum + 1;
    }
    mpGame.SpawnPlayer(clientNum);
}

vxEntity* vxGameLocal::SelectInitialSpawnPoint(vxPlayer* player) {
    if (!isMultiplayer || spawnSpots.Num() == 0) {
        vxEntity* start = FindEntityByDefName(nullptr, "info_player_start");
        if (!start) {
            RaiseError("No info_player_start on map.\n");
        }
        return start;
    }
    if (player->spectating) {
        return spawnSpots[RandomBelow(random, spawnSpots.Num())].ent;
    }
    if (player->useInitialSpawns && currentInitialSpot < initialSpots.Num()) {
        return initialSpots[currentInitialSpot++];
    }
    bool alone = true;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (entities[i] && entities[i] != player) {
            alone = false;
            break;
        }
    }
    if (alone) {
        return spawnSpots[RandomBelow(random, spawnSpots.Num())].ent;
    }

    // Far from every other player in play: one of the farther half at random.
    for (int s = 0; s < spawnSpots.Num(); s++) {
        vxSpawnSpot& spot = spawnSpots[s];
        spot.dist = INT_MAX;
        const vxVec3 spotOrigin = PhysicsOrigin(spot.ent);
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (!entities[i] || entities[i] == player || !entities[i]->IsOfClass(vxPlayer::Type)) {
                continue;
            }
            const vxPlayer* other = static_cast<const vxPlayer*>(entities[i]);
            if (other->spectating) {
                continue;
            }
            const float distSqr = (spotOrigin - PhysicsOrigin(other)).LengthSqr();
            if (distSqr < static_cast<float>(spot.dist)) {
                spot.dist = vxMath::FloatToIntSat(distSqr);
            }
        }
    }
    qsort(&spawnSpots[0], spawnSpots.Num(), sizeof(vxSpawnSpot), CompareSpawnSpotDistance);
    return spawnSpots[RandomBelow(random, spawnSpots.Num() / 2)].ent;
}
