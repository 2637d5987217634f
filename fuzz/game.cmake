# The game's save-game readers.
set(VX_GAME_EVENT_FUZZ_SOURCES
  game/GameServices.cpp game/Entity.cpp game/SysCvar.cpp game/SaveGame.cpp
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
vx_add_fuzz(event_restore SOURCES EventRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES})
