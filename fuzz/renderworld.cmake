# The render world's compiled-map reader, with the rest of the renderer linked.
vx_add_fuzz(renderworld SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RenderWorldFuzz.cpp LIBS vx_renderer)
vx_link_engine(renderworld_fuzz vx_system)
