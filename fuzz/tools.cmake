# The offline tools: the RoQ encoder's parameter file and the encoder itself, and the
# render-bump tools' parsers and rays, with their
# sources built into the targets so that coverage guides the fuzzer through them.
if(TARGET vx_tools)
  file(GLOB VX_ROQ_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/tools/roqencoder/*.cpp)
  foreach(kind roqparams roqencode)
    if(kind STREQUAL "roqparams")
      set(kindNumber 0)
    else()
      set(kindNumber 1)
    endif()
    vx_add_fuzz(${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RoqFuzz.cpp ${VX_ROQ_FUZZ_SOURCES}
      ${PROJECT_SOURCE_DIR}/tools/ToolPaths.cpp LIBS vx_renderer)
    vx_link_engine(${kind}_fuzz vx_system)
    target_compile_definitions(${kind}_fuzz PRIVATE VX_ROQ_FUZZ_KIND=${kindNumber})
  endforeach()
  # The render-bump tools' parsers, hash and rays, without a window.
  file(GLOB VX_RENDERBUMP_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/tools/renderbump/*.cpp)
  vx_add_fuzz(renderbumpline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RenderBumpFuzz.cpp ${VX_RENDERBUMP_FUZZ_SOURCES}
    ${PROJECT_SOURCE_DIR}/tools/ToolPaths.cpp LIBS vx_renderer)
  vx_link_engine(renderbumpline_fuzz vx_system)
endif()
# The offline tools, with the rest of the engine linked: the map compiler's first stages over
# box maps made from the input bytes.
vx_add_fuzz(dmap SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DmapFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp
  LIBS vx_tools)
vx_link_engine(dmap_fuzz vx_system)
vx_add_fuzz(dmapareas SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DmapFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp
  LIBS vx_tools)
target_compile_definitions(dmapareas_fuzz PRIVATE VX_FUZZ_AREAS=1)
vx_link_engine(dmapareas_fuzz vx_system)
vx_add_fuzz(procwrite SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DmapFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp
  LIBS vx_tools)
target_compile_definitions(procwrite_fuzz PRIVATE VX_FUZZ_PROCWRITE=1)
vx_link_engine(procwrite_fuzz vx_system)
# The triangle optimiser over coplanar groups, and the offline shadow optimiser over cap triangles.
vx_add_fuzz(optimize SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OptimizeFuzz.cpp LIBS vx_tools)
vx_link_engine(optimize_fuzz vx_system)
vx_add_fuzz(shadowopt SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OptimizeFuzz.cpp LIBS vx_tools)
target_compile_definitions(shadowopt_fuzz PRIVATE VX_FUZZ_SHADOWOPT=1)
vx_link_engine(shadowopt_fuzz vx_system)
# The AAS compiler's brushes and ".proc" reader.
vx_add_fuzz(aasbrush SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AASBrushFuzz.cpp LIBS vx_tools)
vx_link_engine(aasbrush_fuzz vx_system)
vx_add_fuzz(aasproc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AASBrushFuzz.cpp LIBS vx_tools)
target_compile_definitions(aasproc_fuzz PRIVATE VX_FUZZ_AASPROC=1)
vx_link_engine(aasproc_fuzz vx_system)
# The AAS compiler's whole pipeline over box maps, its files read back by the game's loader.
vx_add_fuzz(aascompile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AASCompileFuzz.cpp ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp
  LIBS vx_tools)
vx_link_engine(aascompile_fuzz vx_system)
# The AAS compiler's subdivisions, portal merging and melting over box terrains.
vx_add_fuzz(aassubdivide SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AASSubdivideFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp LIBS vx_tools)
vx_link_engine(aassubdivide_fuzz vx_system)
# The AAS compiler's reachabilities and clusters over changed generated navigation files and
# terraces of boxes, with the navigation file's loader and writer built in, and rows of rooms with
# area portals compiled by the whole pipeline.
file(GLOB VX_AASREACH_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/ai/AASFile*.cpp)
vx_add_fuzz(aasreach SOURCES AASReachFuzz.cpp ${PROJECT_SOURCE_DIR}/tools/aascompiler/Reachability.cpp
  ${PROJECT_SOURCE_DIR}/tools/aascompiler/Clustering.cpp ${PROJECT_SOURCE_DIR}/tools/aascompiler/LeafMerge.cpp
  ${VX_AASREACH_FUZZ_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/AASGen.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/BoxMap.cpp LIBS vx_tools)
vx_link_engine(aasreach_fuzz vx_system)
