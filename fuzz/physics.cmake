# The static physics' snapshot readers and the physics save-game readers, over the game's
# sources (game.cmake, included before this file).
vx_add_fuzz(physics_snapshot SOURCES PhysicsSnapshotFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
vx_add_fuzz(physics_restore SOURCES PhysicsRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
