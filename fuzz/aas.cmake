# The navigation file loader, its validation and the queries on what it loads.
file(GLOB VX_AAS_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/ai/AASFile*.cpp ${PROJECT_SOURCE_DIR}/game/ai/AASSettings.cpp)
vx_add_fuzz(aasfile SOURCES AASFileFuzz.cpp ${VX_AAS_FUZZ_SOURCES} ${PROJECT_SOURCE_DIR}/framework/files/File.cpp
  ${PROJECT_SOURCE_DIR}/framework/files/File_Memory.cpp)
# The settings look entity definitions up through the game, which this target leaves out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/ai/AASSettings.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
# The navigation runtime over a changed generated file: routes, paths, goal searches, area
# states and obstacles.
file(GLOB VX_AAS_RUNTIME_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/ai/AAS*.cpp)
# The debug drawing draws through the game's render world and reads its variables: not here.
list(REMOVE_ITEM VX_AAS_RUNTIME_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/ai/AASDebug.cpp)
vx_add_fuzz(aasroute SOURCES AASRouteFuzz.cpp AASDebugStandin.cpp ${VX_AAS_RUNTIME_FUZZ_SOURCES}
  ${PROJECT_SOURCE_DIR}/tests/support/AASGen.cpp ${PROJECT_SOURCE_DIR}/framework/files/File.cpp
  ${PROJECT_SOURCE_DIR}/framework/files/File_Memory.cpp)
# Its print goes through the game, which this target leaves out.
set_source_files_properties(${PROJECT_SOURCE_DIR}/game/ai/AASLocal.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
