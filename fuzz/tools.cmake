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
