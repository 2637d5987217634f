# The game's save-game readers, spawning and the map life cycle.
set(VX_GAME_EVENT_FUZZ_SOURCES
  game/GameServices.cpp game/GameInit.cpp game/GameCommands.cpp game/EntityTable.cpp game/Spawn.cpp
  game/entities/Entity.cpp game/entities/EntityPhysics.cpp game/entities/EntityRender.cpp
  game/entities/EntitySpawn.cpp game/entities/EntityThink.cpp game/entities/EntityDamage.cpp game/SysCvar.cpp
  game/SaveGame.cpp
  game/mp/MultiplayerGame.cpp game/network/NetEventQueue.cpp game/player/Player.cpp game/ai/AAS.cpp
  game/entities/SmokeParticles.cpp game/items/TrailManager.cpp game/anim/ModelExport.cpp game/GameEdit.cpp
  game/Pvs.cpp
  game/gamesys/Class.cpp game/gamesys/ClassDispatch.cpp game/gamesys/Event.cpp
  game/gamesys/EventDef.cpp game/gamesys/EventSave.cpp
  framework/files/File.cpp framework/files/File_Memory.cpp)
list(TRANSFORM VX_GAME_EVENT_FUZZ_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
# Entities carry a script object: the script records come along.
file(GLOB VX_GAME_EVENT_FUZZ_SCRIPT_SOURCES ${PROJECT_SOURCE_DIR}/game/script/*.cpp)
list(APPEND VX_GAME_EVENT_FUZZ_SOURCES ${VX_GAME_EVENT_FUZZ_SCRIPT_SOURCES})
# The game local holds the clip world.
file(GLOB VX_GAME_EVENT_FUZZ_PHYSICS_SOURCES ${PROJECT_SOURCE_DIR}/game/physics/*.cpp)
list(APPEND VX_GAME_EVENT_FUZZ_SOURCES ${VX_GAME_EVENT_FUZZ_PHYSICS_SOURCES})
# The game object's own sources and the small parts of the game they reach, over the core.
set(VX_GAME_OBJECT_FUZZ_SOURCES
  game/GameInit.cpp game/GameMap.cpp game/GameFrame.cpp game/GameWorld.cpp game/Precache.cpp game/Pvs.cpp
  game/GameCommands.cpp game/GameEdit.cpp game/network/NetEventQueue.cpp game/player/Player.cpp game/ai/AAS.cpp
  game/entities/SmokeParticles.cpp game/entities/WorldSpawn.cpp game/entities/PlayerStart.cpp
  game/entities/Light.cpp game/items/TrailManager.cpp
  game/anim/ModelExport.cpp game/anim/AnimCache.cpp game/anim/MD5Anim.cpp game/mp/MultiplayerGame.cpp)
list(TRANSFORM VX_GAME_OBJECT_FUZZ_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(APPEND VX_GAME_EVENT_FUZZ_SOURCES ${VX_GAME_OBJECT_FUZZ_SOURCES} GameFuzzGlobals.cpp)
vx_add_fuzz(event_restore SOURCES EventRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# Spawning arbitrary dictionaries into a fresh entity table.
vx_add_fuzz(spawn_dict SOURCES SpawnDictFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# Arbitrary map sources started and ended over the two-room world.
vx_add_fuzz(map_spawn SOURCES MapSpawnFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The entity base's spawn from arbitrary spawn keys.
vx_add_fuzz(entity_spawn SOURCES EntitySpawnFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
# The spawn code casts a declaration to the entity definition, whose type record lives with
# the declaration manager, which these targets leave out (their definitions come from a table).
# The same holds for the sound shaders the sound-conversion script and a breaking light walk.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/Spawn.cpp ${PROJECT_SOURCE_DIR}/game/Precache.cpp
  ${PROJECT_SOURCE_DIR}/game/entities/Light.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The md5anim reader with its poses, over the core library alone.
vx_add_fuzz(md5anim SOURCES Md5AnimFuzz.cpp ${PROJECT_SOURCE_DIR}/game/anim/MD5Anim.cpp
  ${PROJECT_SOURCE_DIR}/game/anim/AnimCache.cpp)
# The cache's warning path calls through the game local, whose type record these sources leave out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/anim/AnimCache.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# Model definitions and the animator's restore, with the game object their frame commands reach.
set(VX_GAME_ANIM_FUZZ_SOURCES
  game/anim/DeclModelDef.cpp game/anim/Anim.cpp game/anim/AnimBlend.cpp game/anim/Animator.cpp
  game/anim/AnimEditFrame.cpp game/anim/AnimFrameCommands.cpp game/items/EntityFx.cpp)
list(TRANSFORM VX_GAME_ANIM_FUZZ_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
list(APPEND VX_GAME_ANIM_FUZZ_SOURCES ${VX_GAME_EVENT_FUZZ_SOURCES})
vx_add_fuzz(modeldef SOURCES ModelDefFuzz.cpp ${VX_GAME_ANIM_FUZZ_SOURCES})
vx_add_fuzz(animator_restore SOURCES AnimatorRestoreFuzz.cpp ${VX_GAME_ANIM_FUZZ_SOURCES})
