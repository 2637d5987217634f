# Render-demo playback through the session, with the rest of the engine linked.
vx_add_fuzz(renderdemo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RenderDemoFuzz.cpp LIBS vx_renderer)
vx_link_engine(renderdemo_fuzz vx_system)
