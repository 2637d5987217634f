# The static physics' snapshot readers and the physics save-game readers.
file(GLOB VX_PHYSICS_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/physics/*.cpp ${PROJECT_SOURCE_DIR}/game/gamesys/*.cpp
  ${PROJECT_SOURCE_DIR}/game/script/*.cpp)
list(APPEND VX_PHYSICS_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/GameServices.cpp ${PROJECT_SOURCE_DIR}/game/Entity.cpp
  ${PROJECT_SOURCE_DIR}/game/SysCvar.cpp ${PROJECT_SOURCE_DIR}/game/SaveGame.cpp
  ${PROJECT_SOURCE_DIR}/framework/files/File.cpp ${PROJECT_SOURCE_DIR}/framework/files/File_Memory.cpp
  PhysicsFuzzGlobals.cpp)
vx_add_fuzz(physics_snapshot SOURCES PhysicsSnapshotFuzz.cpp ${VX_PHYSICS_FUZZ_SOURCES})
vx_add_fuzz(physics_restore SOURCES PhysicsRestoreFuzz.cpp ${VX_PHYSICS_FUZZ_SOURCES})
