# The game's save-game readers, spawning and the map life cycle: the whole game over the core
# library (navigation but its interface aside: it reads files through the file system), so a
# new game source joins these targets without a list to keep.
file(GLOB_RECURSE VX_GAME_EVENT_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/*.cpp)
list(FILTER VX_GAME_EVENT_FUZZ_SOURCES EXCLUDE REGEX "/game/ai/AAS[A-Za-z]+\\.cpp$")
list(APPEND VX_GAME_EVENT_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/framework/files/File.cpp
  ${PROJECT_SOURCE_DIR}/framework/files/File_Memory.cpp GameFuzzGlobals.cpp)
vx_add_fuzz(event_restore SOURCES EventRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The targets that start their input's map over the real collision model, with the player.
set(VX_GAME_REAL_WORLD_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/collision/CollisionModel_build.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_contents.cpp ${PROJECT_SOURCE_DIR}/collision/CollisionModel_debug.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_files.cpp ${PROJECT_SOURCE_DIR}/collision/CollisionModel_load.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_proc.cpp ${PROJECT_SOURCE_DIR}/collision/CollisionModel_rotate.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_translate.cpp ${PROJECT_SOURCE_DIR}/collision/CollisionModel_trm.cpp
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclEntityDef.cpp)
# Spawning arbitrary dictionaries into a fresh entity table.
vx_add_fuzz(spawn_dict SOURCES SpawnDictFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# Arbitrary map sources started and ended over the two-room world.
vx_add_fuzz(map_spawn SOURCES MapSpawnFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The entity base's spawn from arbitrary spawn keys.
vx_add_fuzz(entity_spawn SOURCES EntitySpawnFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} ${VX_GAME_REAL_WORLD_FUZZ_SOURCES})
target_compile_definitions(entity_spawn_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The entity's save-game record read into a fresh entity.
vx_add_fuzz(entity_restore SOURCES EntityRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
# The entity script events with arbitrary arguments, and a light's snapshot and network events.
vx_add_fuzz(entity_event SOURCES EntityEventFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The map classes' own save records from arbitrary bytes.
vx_add_fuzz(map_entity_restore SOURCES MapEntityRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The player's own save record read into a fresh player.
vx_add_fuzz(player_restore SOURCES PlayerRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
# The weapon's own save record read into a fresh weapon.
vx_add_fuzz(weapon_restore SOURCES WeaponRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
# The spawn code casts a declaration to the entity definition, whose type record lives with
# the declaration manager, which these targets leave out (their definitions come from a table).
# The same holds for the sound shaders the sound-conversion script and a breaking light walk,
# and for the particle declarations of smoke (the smoke emitter's too) and the entities' sound
# shaders, for the particle and effect declarations the save-game streams find by name and the
# animated entity's joint wounds take, for the figure declarations a restored figure loads, and
# for the PDA and entity definitions a restored or spawned player finds, for the definitions a
# weapon loads, fires and restores, the game-edit services and the type-info tools, and for
# the material whose entity GUI the game reads.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/Spawn.cpp ${PROJECT_SOURCE_DIR}/game/Precache.cpp
  ${PROJECT_SOURCE_DIR}/game/SaveGame.cpp ${PROJECT_SOURCE_DIR}/game/entities/AnimatedEntity.cpp
  ${PROJECT_SOURCE_DIR}/game/actors/AF.cpp
  ${PROJECT_SOURCE_DIR}/game/actors/AFVehicle.cpp
  ${PROJECT_SOURCE_DIR}/game/entities/Light.cpp ${PROJECT_SOURCE_DIR}/game/entities/SmokeParticles.cpp
  ${PROJECT_SOURCE_DIR}/game/entities/EntityDamage.cpp ${PROJECT_SOURCE_DIR}/game/entities/EntitySound.cpp
  ${PROJECT_SOURCE_DIR}/game/entities/StaticEntity.cpp ${PROJECT_SOURCE_DIR}/game/player/PlayerSave.cpp
  ${PROJECT_SOURCE_DIR}/game/player/PlayerSpawn.cpp ${PROJECT_SOURCE_DIR}/game/MaterialName.cpp
  ${PROJECT_SOURCE_DIR}/game/player/Weapon.cpp ${PROJECT_SOURCE_DIR}/game/player/WeaponDef.cpp
  ${PROJECT_SOURCE_DIR}/game/player/WeaponSave.cpp ${PROJECT_SOURCE_DIR}/game/player/WeaponFiring.cpp
  ${PROJECT_SOURCE_DIR}/game/anim/GameEditAnim.cpp ${PROJECT_SOURCE_DIR}/game/TypeInfo.cpp
  ${PROJECT_SOURCE_DIR}/game/GameEdit.cpp
  PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# Debris and tracers cast their particle declarations the same way.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/items/Debris.cpp ${PROJECT_SOURCE_DIR}/game/items/Tracer.cpp
  PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# So do the projectile's launch and its restore.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/items/ProjectileLaunch.cpp
  ${PROJECT_SOURCE_DIR}/game/items/ProjectileNet.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# And the player's PDA and pickups their PDA and media declarations, whose sources most targets leave out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/player/PlayerPda.cpp
  ${PROJECT_SOURCE_DIR}/game/player/PlayerPickups.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The md5anim reader with its poses, over the core library alone.
vx_add_fuzz(md5anim SOURCES Md5AnimFuzz.cpp ${PROJECT_SOURCE_DIR}/game/anim/MD5Anim.cpp
  ${PROJECT_SOURCE_DIR}/game/anim/AnimCache.cpp)
# The cache's warning path calls through the game local, whose type record these sources leave out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/anim/AnimCache.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# Model definitions and the animator's restore, with the game object their frame commands reach.
set(VX_GAME_ANIM_FUZZ_SOURCES ${VX_GAME_EVENT_FUZZ_SOURCES})
vx_add_fuzz(modeldef SOURCES ModelDefFuzz.cpp ${VX_GAME_ANIM_FUZZ_SOURCES})
vx_add_fuzz(animator_restore SOURCES AnimatorRestoreFuzz.cpp ${VX_GAME_ANIM_FUZZ_SOURCES})
# Articulated-figure text loaded onto the demo model, then posed, stepped and pushed.
vx_add_fuzz(af_load SOURCES AFLoadFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclAF.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclAFParse.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclAFWrite.cpp)
target_compile_definitions(af_load_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Entity network events and snapshot fields read by a client, and the commands of in-world GUIs.
vx_add_fuzz(entity_network SOURCES EntityNetworkFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
vx_add_fuzz(gui_command SOURCES GuiCommandFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The PDA's GUI commands and screens from arbitrary command text and GUI state.
vx_add_fuzz(pda_gui SOURCES PdaGuiFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp)
# Declaration files run through the model exporter with a converter double.
vx_add_fuzz(export_section SOURCES ExportSectionFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The game over the core library alone, as the event tests build it: no sound samples.
target_compile_definitions(export_section_fuzz PRIVATE VX_GAME_CORE_ONLY=1)
# The md5camera reader with the views of a few passes.
vx_add_fuzz(md5camera SOURCES Md5CameraFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The game's reliable messages both ways after a scripted connection, and the client's
# snapshot reading against acknowledged bases.
vx_add_fuzz(game_message SOURCES GameMessageFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
vx_add_fuzz(snapshot SOURCES SnapshotFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# A match server's chat and voice requests from clients, with players on both teams and watching.
vx_add_fuzz(mp_chat SOURCES MultiplayerChatFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# A match's menu commands from its GUI files, and the vote requests of clients.
vx_add_fuzz(menu_command SOURCES MenuCommandFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The menus need no models, joints or sound samples: the game over the core library alone.
target_compile_definitions(menu_command_fuzz PRIVATE VX_GAME_CORE_ONLY=1)
# Arbitrary view-notes files read record by record for a player with a HUD.
vx_add_fuzz(view_notes SOURCES ViewNotesFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# Triggers and movers spawned from arbitrary keys, touched and driven for 30 frames, their
# records restored mutated and a mover's snapshot read mutated.
vx_add_fuzz(mover_trigger SOURCES MoverTriggerFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} ${VX_GAME_REAL_WORLD_FUZZ_SOURCES})
target_compile_definitions(mover_trigger_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# A weapon's snapshot fields and network events read by a client, for another's or its own weapon.
vx_add_fuzz(weapon_snapshot SOURCES WeaponSnapshotFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The edit-mode selection asks a sound shader whether its samples defaulted; the fuzz build has
# no sound samples, so it takes the core-only form.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/EditSelection.cpp PROPERTIES COMPILE_DEFINITIONS
  VX_GAME_CORE_ONLY)
# A client projectile reading arbitrary snapshots and impact events.
vx_add_fuzz(projectile_net SOURCES ProjectileNetFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The projectile's and the debris' own save records read into a flying, an exploded projectile and
# a piece of debris.
vx_add_fuzz(projectile_restore SOURCES ProjectileRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The spawn target's effect entities play a declaration of their own, and its players (since the
# PDA) reach the PDA declarations' type records.
target_sources(entity_spawn_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/framework/decls/DeclFX.cpp
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp)
# The monster's joint particles, the effect entity's effect and the player's network entity
# definitions are cast the same way.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/ai/AI.cpp ${PROJECT_SOURCE_DIR}/game/items/EntityFx.cpp
  ${PROJECT_SOURCE_DIR}/game/player/PlayerNetwork.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# A player's entity and state snapshots read by a client, fresh and stale, its own or another's.
vx_add_fuzz(player_snapshot SOURCES PlayerSnapshotFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclEntityDef.cpp)
# A player's network events with arbitrary numbers and payloads, on a client and on the server.
vx_add_fuzz(player_event SOURCES PlayerEventFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclEntityDef.cpp)
# Every target class spawned from arbitrary keys, activated with no activator, a player and a
# monster double, and its own record restored mutated.
vx_add_fuzz(target SOURCES TargetFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclEntityDef.cpp)
# The trigger kinds spawned from arbitrary keys and driven for 60 frames by a player, a monster
# and no one, damaging effects of every type on a victim of each size, then their records
# restored mutated.
vx_add_fuzz(trigger_kinds SOURCES TriggerKindsFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclPDA.cpp ${PROJECT_SOURCE_DIR}/framework/decls/DeclEntityDef.cpp)
# Moveables, barrels and periodic movers spawned from arbitrary keys, killed, activated and hit
# for 30 frames, their records restored mutated, a snapshot and an explosion event read mutated.
vx_add_fuzz(moveable SOURCES MoveableFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} ${VX_GAME_REAL_WORLD_FUZZ_SOURCES})
target_compile_definitions(moveable_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The exploding barrel casts its model definitions the same way.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/movers/Barrel.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# Items, moveable items and effects read by a client from arbitrary snapshots and events 2 to 4,
# and their own save records restored mutated; both play an effect declaration of their own.
vx_add_fuzz(item_fx_net SOURCES ItemFxNetFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclFX.cpp)
vx_add_fuzz(item_fx_restore SOURCES ItemFxRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/framework/decls/DeclFX.cpp)
# The moveable item casts its smoke particle declarations as debris does.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/items/MoveableItem.cpp PROPERTIES COMPILE_OPTIONS
  -fno-sanitize=vptr)
# The monster's move commands, enemy changes and move steps over a floor for 200 tics.
vx_add_fuzz(monster_move SOURCES MonsterMoveFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The first-visible-point walk reads navigation reachabilities, whose type records live with the
# navigation file code the fuzz sources leave out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/MonsterMoveFuzz.cpp ${PROJECT_SOURCE_DIR}/game/ai/AIEnemy.cpp
  PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# Breakable glass and the trail table: saves restored raw and mutated, a client pane's events.
vx_add_fuzz(glass_trail SOURCES GlassTrailFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The pane's wound smoke and the homing cube's kill smoke cast their particle declarations.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/items/BrittleFractureDraw.cpp
  ${PROJECT_SOURCE_DIR}/game/items/GuidedProjectile.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The demo monster spawned from seeded keys, saved and restored, made to fire, strike, take
# damage and die through 300 tics of its think; and its move prediction and obstacle paths.
vx_add_fuzz(monster_spawn SOURCES MonsterSpawnFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The player's abilities cast their entity definitions too, as do the monster target's own
# sources through the first-visible-point walk.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/player/PlayerAbilities.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/MonsterSpawnFuzz.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The liquid's splashes cast their particle declarations.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/items/Liquid.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The monster's and the hurler's script events called by script threads with seeded arguments,
# and the liquid hit by seeded colliders, speeds and masses, between tics of the monsters' think.
vx_add_fuzz(monster_event SOURCES MonsterEventFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The bot spawned with seeded weapon sets, its record saved, restored and saved again, and its and
# its squad's script events called with seeded arguments between tics of its think.
vx_add_fuzz(bot_event SOURCES BotEventFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/BotEventFuzz.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
