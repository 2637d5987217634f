# The navigation file loader, its validation and the queries on what it loads.
file(GLOB VX_AAS_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/ai/AASFile*.cpp ${PROJECT_SOURCE_DIR}/game/ai/AASSettings.cpp)
vx_add_fuzz(aasfile SOURCES AASFileFuzz.cpp ${VX_AAS_FUZZ_SOURCES} ${PROJECT_SOURCE_DIR}/framework/files/File.cpp
  ${PROJECT_SOURCE_DIR}/framework/files/File_Memory.cpp)
# The settings look entity definitions up through the game, which this target leaves out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/ai/AASSettings.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
