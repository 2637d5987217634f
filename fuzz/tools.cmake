# The offline tools: the RoQ encoder's parameter file and the encoder itself, with their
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
endif()
