# The session's frame and input routing over recording doubles, with the rest of the engine linked.
vx_add_fuzz(session_event SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SessionEventFuzz.cpp LIBS vx_session)
vx_link_engine(session_event_fuzz vx_system)
# A save file's session header and its description file, on arbitrary bytes.
vx_add_fuzz(save_header SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaveHeaderFuzz.cpp LIBS vx_session)
vx_link_engine(save_header_fuzz vx_system)
# A command demo played through the session into its map, with a game double.
vx_add_fuzz(cmd_demo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CmdDemoFuzz.cpp LIBS vx_session)
vx_link_engine(cmd_demo_fuzz vx_system)
