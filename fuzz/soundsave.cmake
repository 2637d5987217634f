# The sound world's save games and demo records.
vx_add_fuzz(sndsave SOURCES ${PROJECT_SOURCE_DIR}/fuzz/SoundSaveFuzz.cpp LIBS vx_sound)
vx_link_engine(sndsave_fuzz vx_system)
target_compile_definitions(sndsave_fuzz PRIVATE VX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
