# The session's frame and input routing over recording doubles, with the rest of the engine linked.
vx_add_fuzz(session_event SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SessionEventFuzz.cpp LIBS vx_session)
vx_link_engine(session_event_fuzz vx_system)
