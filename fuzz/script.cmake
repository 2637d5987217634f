# The script compiler on arbitrary text, over the game's class and event system.
file(GLOB VX_SCRIPT_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/script/*.cpp ${PROJECT_SOURCE_DIR}/game/gamesys/*.cpp
  ${PROJECT_SOURCE_DIR}/game/physics/*.cpp)
list(APPEND VX_SCRIPT_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/GameServices.cpp ${PROJECT_SOURCE_DIR}/game/EntityTable.cpp ${PROJECT_SOURCE_DIR}/game/Spawn.cpp ${PROJECT_SOURCE_DIR}/game/entities/Entity.cpp
  ${PROJECT_SOURCE_DIR}/game/SysCvar.cpp ${PROJECT_SOURCE_DIR}/game/SaveGame.cpp)
vx_add_fuzz(script SOURCES ScriptCompileFuzz.cpp ScriptFuzzTypes.cpp ${VX_SCRIPT_FUZZ_SOURCES})
vx_link_engine(script_fuzz vx_system)
target_compile_definitions(script_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
