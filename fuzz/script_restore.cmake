# The script state's save-game readers: program, threads and interpreters, over real saves.
file(GLOB VX_SCRIPT_RESTORE_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/script/*.cpp ${PROJECT_SOURCE_DIR}/game/gamesys/*.cpp
  ${PROJECT_SOURCE_DIR}/game/physics/*.cpp)
list(APPEND VX_SCRIPT_RESTORE_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/GameServices.cpp ${PROJECT_SOURCE_DIR}/game/EntityTable.cpp ${PROJECT_SOURCE_DIR}/game/Spawn.cpp
  ${PROJECT_SOURCE_DIR}/game/entities/Entity.cpp ${PROJECT_SOURCE_DIR}/game/SysCvar.cpp ${PROJECT_SOURCE_DIR}/game/SaveGame.cpp)
vx_add_fuzz(script_restore SOURCES ScriptRestoreFuzz.cpp ScriptFuzzTypes.cpp ${VX_SCRIPT_RESTORE_FUZZ_SOURCES})
vx_link_engine(script_restore_fuzz vx_system)
target_compile_definitions(script_restore_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
