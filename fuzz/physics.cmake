# The static physics' snapshot readers and the physics save-game readers, over the game's
# sources (game.cmake, included before this file).
vx_add_fuzz(physics_snapshot SOURCES PhysicsSnapshotFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
vx_add_fuzz(physics_restore SOURCES PhysicsRestoreFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
# The player physics' snapshot reader and save-game reader, chosen by the first byte.
vx_add_fuzz(physics_player SOURCES PhysicsPlayerFuzz.cpp ${VX_GAME_EVENT_FUZZ_SOURCES} PhysicsFuzzGlobals.cpp)
