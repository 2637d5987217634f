// libFuzzer target for the entity base's spawn over a real world: the input's map text (up to a
// zero byte) is started as the game starts a map, its brushes built into the clip world, the
// player spawned at its start. Then a dictionary built from the bytes after it (keys from the
// entity base's, the light's and the world's vocabulary or raw text, values from a table or raw
// text) is spawned as a plain entity, a light, a world or one of the map classes (the "classname"
// key picks one; breakables, launchers and spawners spawn debris, projectiles and list entries of
// the table, actors read their damage-zone and copied-joint keys, and the animated ones also give
// their keys to the leg and arm solvers), then its curve is built, it is presented and
// activated. Debris is also placed, launched and flown a few frames over the floor, bouncing,
// fizzling, exploding or killed, projectiles are launched and flown there until they end, and
// effects play a few frames and fade. The map then runs 20 game frames and ends. A refused spawn
// is a game error (caught here; it ends the map, as any error does); a crash, a leak, an entity left in the table after
// the map, or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/geometry/Curve.h"
#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclFX.h"
#include "framework/decls/DeclManager.h"
#include "fuzz/RealWorldFuzzSupport.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/IK.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/Debris.h"
#include "game/items/EntityFx.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
#include "tests/support/DeclRecordDouble.h"
#include "ui/UserInterface.h"

namespace {

// The map classes by their definition names.
const std::pair<const char*, const char*> mapClasses[] = {{"func_spawnable", "vxSpawnableEntity"},
                                                          {"info_player_start", "vxPlayerStart"},
                                                          {"func_activator", "vxActivator"},
                                                          {"path_corner", "vxPathCorner"},
                                                          {"func_static", "vxStaticEntity"},
                                                          {"func_emitter", "vxFuncEmitter"},
                                                          {"func_splat", "vxFuncSplat"},
                                                          {"func_smoke", "vxFuncSmoke"},
                                                          {"text", "vxTextEntity"},
                                                          {"info_vacuumSeparator", "vxVacuumSeparatorEntity"},
                                                          {"info_locationSeparator", "vxLocationSeparatorEntity"},
                                                          {"info_vacuum", "vxVacuumEntity"},
                                                          {"info_location", "vxLocationEntity"},
                                                          {"func_beam", "vxBeam"},
                                                          {"func_portal", "vxFuncPortal"},
                                                          {"func_aas_portal", "vxFuncAASPortal"},
                                                          {"func_aas_obstacle", "vxFuncAASObstacle"},
                                                          {"info_portalsky", "vxPortalSky"},
                                                          {"speaker", "vxSound"},
                                                          {"target_music", "vxMusic"},
                                                          {"func_trail", "vxTrailWrapper"},
                                                          {"func_shaking", "vxShaking"},
                                                          {"func_earthquake", "vxEarthQuake"},
                                                          {"func_spring", "vxSpring"},
                                                          {"func_forcefield", "vxForceField"},
                                                          {"func_phantom_objects", "vxPhantomObjects"},
                                                          {"func_damagable", "vxDamagable"},
                                                          {"func_explodable", "vxExplodable"},
                                                          {"func_launcher", "vxProjLauncher"},
                                                          {"func_randomspawner", "vxRandomSpawner"},
                                                          {"func_spawnerselector", "vxRandomSpawnerSelector"},
                                                          {"func_targetselector", "vxRandomTargetSelector"},
                                                          {"func_radiochatter", "vxFuncRadioChatter"},
                                                          {"func_animated", "vxAnimated"},
                                                          {"func_chain", "vxChain"},
                                                          {"monster_actor", "vxActor"},
                                                          {"af_vehicle", "vxAFEntity_Vehicle"},
                                                          {"af_vehicle_simple", "vxAFEntity_VehicleSimple"},
                                                          {"af_vehicle_4wheels", "vxAFEntity_VehicleFourWheels"},
                                                          {"af_vehicle_6wheels", "vxAFEntity_VehicleSixWheels"},
                                                          {"func_securitycamera", "vxSecurityCamera"},
                                                          {"func_steampipe", "vxAFEntity_SteamPipe"},
                                                          {"func_claw", "vxAFEntity_ClawFourFingers"},
                                                          {"func_fx", "vxEntityFx"},
                                                          {"func_teleporter", "vxTeleporter"},
                                                          {"item_generic", "vxItem"},
                                                          {"item_powerup", "vxItemPowerup"},
                                                          {"item_videocd", "vxVideoCDItem"},
                                                          {"item_pda", "vxPDAItem"},
                                                          {"item_remover", "vxItemRemover"},
                                                          {"item_objective_complete", "vxObjectiveComplete"},
                                                          {"monster_ai", "vxAI"},
                                                          {"item_objective", "vxObjective"},
                                                          {"item_interact", "vxItemInteract"},
                                                          {"moveable_item", "vxMoveableItem"},
                                                          {"moveable_pda", "vxMoveablePDAItem"},
                                                          {"moveable_interact", "vxMoveableItemInteract"}};

// One effect of every action type, light and model reused, for the effect entities, beside the
// real world's declarations.
class vxFuzzFxDecls : public vxRealWorldDecls {
public:
    // The effect stands before record because record is given its address: members are built in
    // order of declaration and destroyed in reverse, so the effect exists for as long as the
    // record that points to it.
    vxDeclFX fx;
    vxDeclRecordDouble record{&fx, "fx/fuzz", DECL_FX};
    // Appends one action for each type value from FX_LIGHT to FX_SHOCKWAVE, both included. An
    // action's place in the list is therefore its type minus FX_LIGHT, and the links set below
    // count on that order. The other fields are worked out from the type, so that a single effect
    // mixes zero and non-zero times, fades, links and names; a type added in between shifts the
    // places after it.
    vxFuzzFxDecls() {
        for (int type = FX_LIGHT; type <= FX_SHOCKWAVE; type++) {
            vxFXAction action;
            action.type = type;
            // The remainder picks one of three delays: 0 gives -0.05, 1 gives 0 and 2 gives 2 *
            // 0.05 - 0.05 = 0.05. The effect code thus meets a start time below zero as well as
            // one that lies ahead.
            action.delay = (type % 3) * 0.05f - 0.05f;
            // Odd types last 0.1 and even ones 0. Taken with the delay, a type of value 5 would
            // wait 0.05 and last 0.1, while one of value 6 would have a delay of -0.05 and no
            // duration.
            action.duration = (type % 2) * 0.1f;
            action.restart = type == FX_MODEL ? 1.0f : 0.0f;
            action.fadeIn = type == FX_LIGHT ? 0.1f : 0.0f;
            action.fadeOut = type == FX_PARTICLE ? 0.1f : 0.0f;
            // The decal alone has a random range with some width, 0.01 to 0.02; for the other
            // types both ends are 0, so there is nothing to draw between.
            action.randomMin = type == FX_DECAL ? 0.01f : 0.0f;
            action.randomMax = type == FX_DECAL ? 0.02f : 0.0f;
            action.followOrigin = true;
            action.shakeRange = 64.0f;
            // The shockwave has the marker for no media. The others carry a name for which Start
            // makes no definition, and the game object's FindMaterial returns null for it as for
            // every name, so the actions have to cope with media that is not found.
            action.mediaName = type == FX_SHOCKWAVE ? "<none>" : "fuzz_missing";
            // A link is an index into this same list, and -1 means no link. The attached light
            // points at index 0, the light action appended first, and the attached entity at index
            // 3, the fourth one appended. Changing where the loop starts, or the order of the
            // types, would make these two numbers point at other actions.
            action.linkedAction = type == FX_ATTACHLIGHT ? 0 : (type == FX_ATTACHENTITY ? 3 : -1);
            // The decal's name and the light's fire text on the next line differ in case only,
            // "decal" against "DECAL", so the light finds the action it is to set off only where
            // the two are compared without regard to case. The remaining actions have neither a
            // name of their own nor one to fire.
            action.name = type == FX_DECAL ? "decal" : "<none>";
            action.fire = type == FX_LIGHT ? "DECAL" : "<none>";
            fx.actions.Append(action);
        }
    }
    // Answers for effects itself and hands every other declaration type to the real world's
    // declarations, so maps still find what they need there.
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        if (type != DECL_FX) {
            return vxRealWorldDecls::FindType(type, name, makeDefault);
        }
        // The name is matched without regard to case. Another effect name gives null even when
        // makeDefault is set, so a caller that asks for a default effect must be ready to get
        // none.
        return vxStr::CompareNoCase(name, "fx/fuzz") == 0 ? &fx : nullptr;
    }
    // The count for effects has to agree with DeclByIndex below, which knows index 0 alone; a
    // second effect would need both changed, and FindType as well.
    int GetNumDecls(declType_t type) override { return type == DECL_FX ? 1 : vxRealWorldDecls::GetNumDecls(type); }
    const vxDecl* DeclByIndex(declType_t type, int index, bool makeDefault) override {
        if (type != DECL_FX) {
            return vxRealWorldDecls::DeclByIndex(type, index, makeDefault);
        }
        // An index other than 0, a negative one included, gives null and does not reach into any
        // list.
        return index == 0 ? &fx : nullptr;
    }
};
// A static object, because Start hands its address over once and the inputs that follow run in the
// same process; a local in Start would be gone by the first map.
vxFuzzFxDecls fxDecls;

// Monsters are on, as the game's default has them.
vxFuzzCVar monstersOn(1.0f);

// Runs once per process, from the static in the entry point, and fills the definitions that every
// later input shares. The definitions refer to one another by name and are looked up when
// something spawns, so the order in which they are added here does not matter. Nothing in this
// target changes them afterwards, which keeps one input from affecting the next through them.
void Start() {
    StartRealWorld(&fxDecls);
    // The variable is given the address of monstersOn and no copy, so monstersOn has to be a
    // static object that outlives the inputs.
    g_monsters.SetInternalVar(&monstersOn);
    // FindEntityDefDict looks in this map before its built-in "fuzz_ent", so from here on this
    // entry is the one found. It names the same class, and having it in the map puts it beside the
    // others.
    fuzzGame.defs["fuzz_ent"].Set("spawnclass", "vxFuzzEntity");
    fuzzGame.defs["light"].Set("spawnclass", "vxLight");
    fuzzGame.defs["worldspawn"].Set("spawnclass", "vxWorldspawn");
    // This entry has no spawnclass: it is a plain dictionary for another entity to refer to, as
    // def_sound_skin can with the value "sounds", and not something meant to be spawned.
    fuzzGame.defs["sounds"].Set("snd_step", "step");
    // What breakables throw, launchers fire and random spawners draw from.
    fuzzGame.defs["fuzz_debris"].Set("classname", "fuzz_debris");
    // The debris and projectile definitions also carry their own name as "classname", unlike
    // "fuzz_ent" or "light". The entity that throws or fires them can then use the definition
    // itself as spawn arguments and the spawn still finds the way back to it.
    fuzzGame.defs["fuzz_debris"].Set("spawnclass", "vxDebris");
    // Brass as a weapon throws it: a light, bouncing, spinning piece with a fuse and a bounce sound.
    vxDict& brass = fuzzGame.defs["fuzz_brass"];
    // The reference stays good while further definitions are added, because a std::map does not
    // move its elements on insertion. The pointers that FindEntityDefDict returns rest on the same
    // property; a container that moves its elements would break both.
    brass.Set("classname", "fuzz_brass");
    brass.Set("spawnclass", "vxDebris");
    brass.Set("mass", "0.1");
    brass.Set("velocity", "0 40 120");
    brass.Set("angular_velocity", "90 180 0");
    brass.Set("random_velocity", "1");
    brass.Set("angular_velocity_rand", "0.5");
    brass.Set("bounce", "0.6");
    brass.Set("contact_friction", "0.2");
    brass.Set("gravity", "1066");
    brass.Set("fuse", "0.1");
    brass.Set("snd_bounce", "brass_bounce");
    brass.Set("next_sound_time", "32");
    brass.Set("smoke_fly", "brass_smoke");
    brass.Set("health", "1");
    // The rocket has a name and a class and nothing else, so launching it shows how the projectile
    // class gets on without size, mass, velocity or fuse. The bullet and the grenade below are its
    // counterparts with those keys filled in.
    fuzzGame.defs["fuzz_rocket"].Set("classname", "fuzz_rocket");
    fuzzGame.defs["fuzz_rocket"].Set("spawnclass", "vxProjectile");
    // Projectiles that fly: a bullet with a tracer, and a grenade that throws the debris.
    const char* const bullet[][2] = {{"classname", "fuzz_bullet"},
                                     {"spawnclass", "vxProjectile"},
                                     {"size", "2 2 2"},
                                     {"mass", "1"},
                                     {"velocity", "900 0 0"},
                                     {"fuse", "1"},
                                     {"detonate_on_world", "1"},
                                     {"impact_damage_effect", "1"},
                                     {"tracers", "1"},
                                     {"model_tracer", "models/tracer"},
                                     {"def_damage", "fuzz_ent"}};
    // The first turn creates the entry and the later ones add to it. The damage definition named
    // in the table, "fuzz_ent", exists but holds just a spawnclass, so a hit finds a dictionary in
    // which every damage key is absent.
    for (const auto& kv : bullet) {
        fuzzGame.defs["fuzz_bullet"].Set(kv[0], kv[1]);
    }
    // The grenade reaches the brass definition through def_debris, with a count of 5, so the
    // pieces are spawned by the projectile's own code and not by this file. They do not pass
    // through FlyDebris; what moves them is the map's own frames. Like the bullet's damage, the
    // splash damage names a definition without damage keys.
    const char* const grenade[][2] = {{"classname", "fuzz_grenade"},
                                      {"spawnclass", "vxProjectile"},
                                      {"size", "4 4 4"},
                                      {"mass", "5"},
                                      {"velocity", "300 0 0"},
                                      {"gravity", "800"},
                                      {"bounce", "0.5"},
                                      {"contact_friction", "0.5"},
                                      {"fuse", "0.1"},
                                      {"detonate_on_fuse", "1"},
                                      {"debris_count", "5"},
                                      {"def_debris", "fuzz_brass"},
                                      {"def_splash_damage", "fuzz_ent"},
                                      {"model_detonate", "models/boom"},
                                      {"mtr_explode_light_shader", "lights/boom"},
                                      {"explode_light_radius", "64"}};
    for (const auto& kv : grenade) {
        fuzzGame.defs["fuzz_grenade"].Set(kv[0], kv[1]);
    }
    // The list is a dictionary of numbered keys and has no class of its own. One entry is a plain
    // entity and the other debris, so a spawner that draws from it can end up with either kind.
    fuzzGame.defs["fuzz_list"].Set("def1", "fuzz_ent");
    fuzzGame.defs["fuzz_list"].Set("def2", "fuzz_debris");
    // Gives each map class a definition with its class and nothing more; the remaining keys come
    // from the map text or the input's dictionary. A name that is missing from the values table,
    // such as "func_claw", can still be chosen by raw text or by the map, but not by a single
    // value byte.
    for (const auto& def : mapClasses) {
        fuzzGame.defs[def.first].Set("spawnclass", def.second);
    }
}

// An input byte picks a key by its position, so inserting, removing or moving an entry changes
// what stored inputs mean. Byte 9 is "origin" and byte 39 is "classname". Some entries are a
// prefix followed by a name, such as "copy_joint neck", and others are the bare prefix with
// nothing after the space, for code that takes the rest of the key as a name. A few keys stand
// here twice, which just makes them more likely.
const char* const keys[] = {"name",
                            "size",
                            "mins",
                            "maxs",
                            "cylinder",
                            "cone",
                            "noclipmodel",
                            "clipmodel",
                            "model",
                            "origin",
                            "angle",
                            "rotation",
                            "_color",
                            "shaderParm3",
                            "shader_post",
                            "hide",
                            "neverDormant",
                            "solidForTeam",
                            "cinematic",
                            "networkSync",
                            "health",
                            "target",
                            "guiTarget",
                            "bind",
                            "cameraTarget",
                            "def_sound_skin",
                            "s_diversity",
                            "s_volume",
                            "s_shader",
                            "s_waitfortrigger",
                            "s_soundClass",
                            "scriptobject",
                            "spawn_entnum",
                            "curve_CatmullRomSpline",
                            "curve_nubs",
                            "curve_nurbs",
                            "curve_other",
                            "gui_parm1",
                            "jpt_monster_pass",
                            "classname",
                            "light_origin",
                            "light_target",
                            "light_up",
                            "light_right",
                            "light_end",
                            "light_radius",
                            "light",
                            "light_rotation",
                            "levels",
                            "count",
                            "break",
                            "start_off",
                            "broken",
                            "texture",
                            "shaderParm4",
                            "gravity",
                            "no_stamina",
                            "call",
                            "stay_on",
                            "push",
                            "visualEffect",
                            "visualView",
                            "visualFx",
                            "teleportDelay",
                            "mtr_teleportFx",
                            "inline",
                            "solid",
                            "platform",
                            "runGui",
                            "cycleTrigger",
                            "splatDelay",
                            "splatCount",
                            "mtr_splat",
                            "splatSize",
                            "smoke",
                            "random",
                            "wait",
                            "move",
                            "rotate",
                            "fadeout",
                            "width",
                            "fadeTime",
                            "end_color",
                            "removeAfterFade",
                            "text",
                            "force",
                            "playerOriented",
                            "start_on",
                            "location",
                            "triggered",
                            "trailSize",
                            "startActive",
                            "def_trail",
                            "shake",
                            "period",
                            "shakeTime",
                            "snd_quake",
                            "ent1",
                            "ent2",
                            "id1",
                            "point2",
                            "constant",
                            "damping",
                            "restlength",
                            "randomTorque",
                            "uniform",
                            "explosion",
                            "implosion",
                            "increase_w_dist",
                            "decrease_w_dist",
                            "dist_offset",
                            "dist_radius",
                            "applyForce",
                            "applyImpulse",
                            "oldVelocityPct",
                            "playerOnly",
                            "monsterOnly",
                            "time",
                            "speed",
                            "shake_time",
                            "min_wait",
                            "max_wait",
                            "shake_ang",
                            "end_time",
                            "solid_to_actors",
                            "broken_ent",
                            "fixed_ent",
                            "deadHidden",
                            "deadSolid",
                            "def_splash_damage",
                            "def_expl_debris",
                            "def_dmg_debris",
                            "snd_explode",
                            "mtr_lightexplode",
                            "mtr_burnmark",
                            "model_detonate",
                            "def_dropItem",
                            "dropItemOffset",
                            "numstates",
                            "cycle",
                            "forcestate",
                            "updParm4",
                            "restore",
                            "restoreDelay",
                            "chainDelay",
                            "score",
                            "def_damage",
                            "def_projectile",
                            "net_instanthit",
                            "def_rndlist",
                            "triggerOnSpawn",
                            "randomPct",
                            "snd_radiochatter",
                            "editor_usage",
                            "ik_numLegs",
                            "ik_numArms",
                            "ik_foot1",
                            "ik_ankle1",
                            "ik_knee1",
                            "ik_hip1",
                            "ik_dir1",
                            "ik_waist",
                            "ik_hand1",
                            "ik_elbow1",
                            "ik_shoulder1",
                            "ik_footSize",
                            "ik_smoothing",
                            "ik_usePivot",
                            "ik_minWaistFloorDist",
                            "ik_minWaistAnkleDist",
                            "links",
                            "length",
                            "drop",
                            "density",
                            "num_anims",
                            "anim",
                            "anim1",
                            "anim2",
                            "remove",
                            "auto_advance",
                            "loop_last_anim",
                            "start_anim",
                            "sound_bone",
                            "ragdoll",
                            "combatModel",
                            "takeDamage",
                            "blend_in",
                            "damage_zone head",
                            "damage_zone damage_zone legs damage_zone ",
                            "damage_scale head",
                            "damage_scale legs",
                            "copy_joint neck",
                            "copy_joint_world chest",
                            "copy_joint ",
                            "copy_joint_world ",
                            "def_head",
                            "head_joint",
                            "def_attach",
                            "fov",
                            "pain_delay",
                            "isXlocked",
                            "eye_height",
                            "bone_leftEye",
                            "eyesJoint",
                            "steeringWheelJoint",
                            "wheelRadius",
                            "steerSpeed",
                            "smoke_vehicle_dust",
                            "articulatedFigure",
                            "wheelJointFrontLeft",
                            "wheelJointRearRight",
                            "wheelBodyFrontLeft",
                            "wheelBodyMiddleRight",
                            "steeringHingeFrontLeft",
                            "steeringHingeRearRight",
                            "velocity",
                            "angular_velocity",
                            "linear_friction",
                            "angular_friction",
                            "contact_friction",
                            "bounce",
                            "mass",
                            "fuse",
                            "random_velocity",
                            "smoke_continuous",
                            "linear_velocity_rand",
                            "angular_velocity_rand",
                            "waterGravityMult",
                            "detonate_on_fuse",
                            "snd_fly",
                            "smoke_fly",
                            "snd_bounce",
                            "next_sound_time",
                            "snd_fizzle",
                            "smoke_fuse",
                            "smoke_detonate",
                            "detonate_on_death",
                            "fx",
                            "triggered",
                            "test",
                            "start",
                            "restart",
                            "manualRemove",
                            "toggle",
                            "fxActionDelay",
                            "effect_lapse",
                            "forceChangeXpos",
                            "totalForce",
                            "use_aas",
                            "look_joint neck",
                            "bone_focus",
                            "bone_orientation",
                            "bone_flytilt",
                            "smokeParticleSystem",
                            "smokeParticleSystem2",
                            "noMove",
                            "num_cinematics",
                            "big_monster",
                            "def_projectile",
                            "npc_name",
                            "talks",
                            "turn_rate",
                            "flashTime",
                            "focus_align_time",
                            "af_push_moveables",
                            "disable_moving",
                            "triggersize",
                            "spin",
                            "nopulse",
                            "triggerFirst",
                            "no_touch",
                            "dropToFloor",
                            "inv_carry",
                            "inv_weapon",
                            "inv_objective",
                            "respawn",
                            "fxRespawn",
                            "screenshot",
                            "camShot",
                            "objectivetitle",
                            "clipshrink",
                            "density",
                            "friction",
                            "bouncyness",
                            "smoke_trail",
                            "smoke_gib"};
// Any value can land on any key, so the table mixes well-formed text with text of the wrong kind.
// It holds numbers at the edge of an int, vectors with nan, inf and 1e30, and names of definitions
// from Start. "3 ( 0 0 0 1 1 1 2 2 2 )" announces three points and gives nine numbers, while "5 (
// 1 2 3 )" announces more than it gives. As with the keys, a position is what an input byte stands
// for, so a change in the order gives stored inputs another meaning.
const char* const values[] = {"",
                              "0",
                              "1",
                              "-1",
                              "3",
                              "2000000000",
                              "32 32 64",
                              "1 2 3",
                              "-1 -1 -1",
                              "nan 0 0",
                              "inf 1 1",
                              "1e30 1e30 1e30",
                              "null_entity",
                              "NULL",
                              "a",
                              "b",
                              "sounds",
                              "#str_1",
                              "3 ( 0 0 0 1 1 1 2 2 2 )",
                              "5 ( 1 2 3 )",
                              "1 0 0 0 1 0 0 0 1",
                              "32",
                              "light",
                              "worldspawn",
                              "fuzz_ent",
                              "info_player_start",
                              "func_activator",
                              "path_corner",
                              "func_static",
                              "func_emitter",
                              "func_splat",
                              "func_smoke",
                              "text",
                              "info_vacuumSeparator",
                              "info_locationSeparator",
                              "info_vacuum",
                              "info_location",
                              "func_beam",
                              "func_portal",
                              "func_aas_portal",
                              "func_aas_obstacle",
                              "info_portalsky",
                              "speaker",
                              "target_music",
                              "func_spawnable",
                              "func_trail",
                              "func_shaking",
                              "func_earthquake",
                              "func_spring",
                              "func_forcefield",
                              "func_phantom_objects",
                              "func_damagable",
                              "func_explodable",
                              "func_launcher",
                              "func_randomspawner",
                              "func_spawnerselector",
                              "func_targetselector",
                              "func_radiochatter",
                              "fuzz_debris",
                              "fuzz_rocket",
                              "fuzz_list",
                              "-2147483648",
                              "0.0001",
                              "func_animated",
                              "func_chain",
                              "-7",
                              "12",
                              "origin",
                              "monster_actor",
                              "*",
                              "neck chest -origin",
                              "0.25",
                              "af_vehicle",
                              "af_vehicle_simple",
                              "af_vehicle_4wheels",
                              "af_vehicle_6wheels",
                              "fuzz_brass",
                              "0 0 -600",
                              "1e-30",
                              "fuzz_bullet",
                              "fuzz_grenade",
                              "fx/fuzz",
                              "func_fx",
                              "func_teleporter",
                              "smoke-origin",
                              "-origin",
                              "smoke-",
                              "aas48",
                              "monster_ai",
                              "item_objective",
                              "item_interact",
                              "moveable_item",
                              "moveable_pda",
                              "moveable_interact",
                              "box",
                              "../../x"};

// Pairs of a key byte and a value byte; 0xFF as a value byte takes raw text up to a zero.
void ReadDict(const uint8_t* data, size_t size, vxDict& dict) {
    // Example: the bytes 9, 7, 39, 22 give "origin" the value "1 2 3" and "classname" the value
    // "light". The position is unsigned and may end one past the size, which is why the loop adds
    // to it and compares, and does not subtract from the size.
    size_t pos = 0;
    // Both bytes of a pair must be there, so a single byte left at the end is ignored. Fewer than
    // two bytes leave the dictionary empty.
    while (pos + 1 < size) {
        const char* key = keys[data[pos] % (sizeof(keys) / sizeof(keys[0]))];
        // This test comes before the table lookup, so 0xFF as a value byte does not wrap round to
        // an entry. The key byte has no such special value and goes through the remainder whatever
        // it is.
        if (data[pos + 1] == 0xFF) {
            pos += 2;
            std::string text;
            // The text ends at a zero byte, at the end of the input or at 96 characters, whichever
            // comes first. The size is tested before the byte is read, so the order of the
            // conditions matters. As a zero ends the text, c_str() below passes on the whole of
            // it.
            while (pos < size && data[pos] != 0 && text.size() < 96) {
                text += static_cast<char>(data[pos++]);
            }
            dict.Set(key, text.c_str());
            // Steps over the zero that ended the text. After a text cut at 96 characters it drops
            // the next byte instead, whatever that is, and reading goes on with a key byte after
            // it. At the end of the input it moves one past the size, and the outer test then
            // stops the loop.
            pos++;
        } else {
            // The table has 96 entries, so value bytes from 96 up wrap round: 118 leaves 22, which
            // is "light", the same as byte 22.
            dict.Set(key, values[data[pos + 1] % (sizeof(values) / sizeof(values[0]))]);
            pos += 2;
        }
    }
}

// Throws the piece as a thrower would, above the floor, and flies it until it ends or 20 frames
// pass; the last input byte picks how it may end early. The piece may remove itself on the way.
void FlyDebris(vxDebris* debris, uint8_t ending) {
    // The handle gives null once the entity is gone, whereas the plain pointer would be left
    // dangling. After the launch the piece is reached through the handle alone.
    vxEntityPtr<vxDebris> piece;
    piece = debris;
    // The piece has to have its place before Launch sets it moving. It starts at height 24, turned
    // by 90 degrees, and has no owner entity to go with it.
    debris->PlaceAt(nullptr, vxVec3(0.0f, 0.0f, 24.0f), vxAngles(0.0f, 90.0f, 0.0f).ToMat3());
    debris->Launch();
    // Twenty frames of 16 ms come to 320 ms of game time. The handle is asked before every frame,
    // as the frame before may have removed the piece.
    for (int frame = 0; frame < 20 && piece.GetEntity(); frame++) {
        // The old time is saved before the clock moves, so that the two stay 16 ms apart and the
        // physics has a step to work with. The clock is not put back when the flight ends.
        fuzzGame.previousTime = fuzzGame.time;
        fuzzGame.time += 16;
        piece.GetEntity()->Think();
        // Frame 10 is the eleventh turn, 176 ms after the launch, so the piece has been moving for
        // a while. The handle is asked again because the Think just above may have ended the
        // piece.
        if (frame == 10 && piece.GetEntity()) {
            // The remainder turns the byte into four endings: 7 leaves 3 and kills the piece,
            // while 4 leaves 0, which lets it run its natural course.
            switch (ending % 4) {
                case 1: piece.GetEntity()->Fizzle(); break;
                case 2: piece.GetEntity()->Explode(); break;
                case 3: piece.GetEntity()->Killed(nullptr, nullptr, 1, vxVec3(0.0f, 0.0f, 1.0f), 0); break;
                default: break;
            }
        }
        // Events come after Think and at the new time, so those that fell due in this frame, a
        // fuse or a removal among them, take effect before the loop asks the handle again.
        vxEvent::ServiceEvents();
    }
}

// Launches the projectile as a weapon would, above the floor, and flies it until it is gone or
// 20 frames pass; its fuse and impacts end it on the way.
void FlyProjectile(vxProjectile* projectile) {
    vxEntityPtr<vxProjectile> shot;
    shot = projectile;
    // Preparing comes before launching, from the same point. The direction given here is level,
    // while the launch itself points downwards, so the launch has to replace what was prepared.
    projectile->PrepareLaunch(nullptr, vxVec3(0.0f, 0.0f, 24.0f), vxVec3(1.0f, 0.0f, 0.0f));
    // The direction has length 1, as 0.6 * 0.6 + 0.8 * 0.8 = 1, and slopes down. Leaving the added
    // upward velocity and gravity aside, a shot from height 24 comes to height 0 after 24 / 0.8 =
    // 30 units of travel, 18 of them along x, so it is aimed to meet the floor soon after it
    // starts.
    projectile->Launch(vxVec3(0.0f, 0.0f, 24.0f), vxVec3(0.6f, 0.0f, -0.8f), vxVec3(0.0f, 0.0f, 10.0f), 0.05f, 1.0f,
                       2.0f);
    // The same frame as for debris, but without a forced ending: the projectile has to end through
    // its own keys or is still there after 20 frames, in which case it is left to the map.
    for (int frame = 0; frame < 20 && shot.GetEntity(); frame++) {
        fuzzGame.previousTime = fuzzGame.time;
        fuzzGame.time += 16;
        shot.GetEntity()->Think();
        vxEvent::ServiceEvents();
    }
}

// Runs the effect's timeline for a few frames, fades it half way and lets it end.
void PlayFx(vxEntityFx* fx) {
    vxEntityPtr<vxEntityFx> effect;
    effect = fx;
    // The loop covers 24 * 16 = 384 ms. An effect that removes itself earlier ends it, since the
    // handle then gives null.
    for (int frame = 0; frame < 24 && effect.GetEntity(); frame++) {
        fuzzGame.previousTime = fuzzGame.time;
        fuzzGame.time += 16;
        effect.GetEntity()->Think();
        // Fading starts after the thirteenth Think, 208 ms in, which leaves eleven frames for the
        // fade to play. The effect may have ended in that same Think, hence the second look at the
        // handle.
        if (frame == 12 && effect.GetEntity()) {
            effect.GetEntity()->FadeOut();
        }
        vxEvent::ServiceEvents();
    }
}

// The game thinks only active entities.
void ThinkIfActive(vxEntity* ent) {
    // Asked afresh at each call, because presenting or activating an entity can switch its
    // activity on or off between two calls.
    if (ent->IsActive()) {
        ent->Think();
    }
}

// Drives the spawned entity as its class is: its curve, presence, activations, the leg and arm
// solvers, its posted events and then its flight or effect. A game error on the way reaches the
// caller.
void Drive(vxEntity* ent, uint8_t ending) {
    // The caller owns the curve that is returned, so it is deleted at once; building it from the
    // keys is what is being tried. Deleting null does nothing, so a dictionary without a curve
    // needs no test of its own.
    delete ent->CurveFromSpawnArgs();
    ent->Present();
    ThinkIfActive(ent);
    // Every class's activation, twice: on and off again.
    for (int i = 0; i < 2; i++) {
        // There is no activator, so each class has to handle a null one. The cast gives the null
        // the entity pointer type that the event's argument is made from. The event runs at once
        // and not from the queue, so the Think after it sees its result.
        ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
        ThinkIfActive(ent);
    }
    // The leg and arm solvers read their keys from any animated entity.
    if (ent->GetAnimator()) {
        // Both solvers live in this block and are gone before the posted events run below, so
        // neither is left holding an entity that an event has removed.
        vxIK_Walk walk;
        vxIK_Reach reach;
        // Init says whether the entity's keys and joints make a usable set of legs, and the solver
        // is run only when they do. Two evaluations in a row let the second start from the state
        // the first one left. The joint changes are cleared before the arm solver begins on the
        // same entity.
        if (walk.Init(ent, "idle", vxVec3(0, 0, 0))) {
            walk.EnableAll();
            walk.Evaluate();
            walk.Evaluate();
            walk.ClearJointMods();
        }
        if (reach.Init(ent, "idle", vxVec3(0, 0, 0))) {
            reach.Evaluate();
            reach.ClearJointMods();
        }
    }
    // The posted spawn events may remove it ("bind" naming the entity itself).
    vxEntityPtr<vxEntity> spawned;
    // From here the entity is known through the handle while events run, then the plain pointer is
    // taken from it again. It is null if an event removed the entity, and the tests below all
    // begin with that case.
    spawned = ent;
    vxEvent::ServiceEvents();
    ent = spawned.GetEntity();
    // The class test is what makes the cast in each branch valid. At most one branch is taken; an
    // entity of any other class has had its turn and goes on living in the map's frames.
    if (ent && ent->IsOfClass(vxDebris::Type)) {
        FlyDebris(static_cast<vxDebris*>(ent), ending);
    } else if (ent && ent->IsOfClass(vxProjectile::Type)) {
        FlyProjectile(static_cast<vxProjectile*>(ent));
    } else if (ent && ent->IsOfClass(vxEntityFx::Type)) {
        PlayFx(static_cast<vxEntityFx*>(ent));
    }
}

// The dictionary of the bytes after the map text spawned into the running map and driven. False
// when that raised an error, which ends the map.
bool SpawnAndDrive(const vxRealWorldInput& in) {
    // Spawning and driving share one try block, so an error from either ends the map in the same
    // way. An exception of a type not listed here is let through and stops the fuzzer, which makes
    // it a finding.
    vxDict args;
    ReadDict(in.data, in.size, args);
    // Only a missing key is filled in. A "classname" that names no definition goes to the spawn as
    // it stands, so that the refusal is tried as well.
    if (!args.FindKey("classname")) {
        args.Set("classname", "fuzz_ent");
    }
    try {
        vxEntity* ent = nullptr;
        fuzzGame.SpawnEntityFromDict(args, &ent);
        // The pointer can still be null after a spawn that raised no error. There is then nothing
        // to drive, and the map goes on, because the result is true all the same.
        if (ent) {
            // The byte that picks the debris ending is the last one of the input, which ReadDict
            // has usually read too, as a value byte or as text. With an odd number of bytes and no
            // raw text it is the one left over. The size test keeps an empty rest from being read
            // before its start.
            Drive(ent, in.size ? in.data[in.size - 1] : 0);
        }
        return true;
    } catch (const vxFuzzError&) {
        // The message is taken from lastError, where RaiseError formatted it before throwing; the
        // exception's own text is the same fixed words for every game error. The other type below
        // brings its message with it.
        TraceEnd("the spawned entity", fuzzGame.lastError);
    } catch (const vxTestError& error) {
        TraceEnd("the spawned entity", error.what());
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs Start and yields true, so the static is set up on the first input
    // and skipped on later ones. Definitions and declarations thus carry over, while the map is
    // started and ended anew for each input.
    static bool started = (Start(), true);
    (void)started;
    vxRealWorldInput in;
    // The order of the tests carries the logic. StartRealWorldMap fills in the rest of the input,
    // which the other two read, so it must come first. If no bytes are left after the map text,
    // the spawn is skipped and the map still runs; if the spawn or the drive raised an error, the
    // frames are skipped.
    if (StartRealWorldMap(data, size, in) && (in.Done() || SpawnAndDrive(in))) {
        // The work is done in the condition, so the body is empty. A frame that returns false
        // stops the loop before the twentieth.
        for (int frame = 0; frame < 20 && RunRealWorldFrame(in); frame++) {
        }
    }
    // Reached on every path, also when the map did not start or an error ended it, so it has to
    // cope with a map that is only partly there. Nothing above may return early, or the next input
    // would begin on the remains of this one.
    EndRealWorldMap();
    return 0;
}
