# The network's message layer: a set-up channel fed arbitrary datagrams, and every
# connectionless reader on arbitrary bytes.
vx_add_fuzz(net_channel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetChannelFuzz.cpp LIBS vx_session)
vx_link_engine(net_channel_fuzz vx_system)
vx_add_fuzz(net_connectionless SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetChannelFuzz.cpp LIBS vx_session)
target_compile_definitions(net_connectionless_fuzz PRIVATE VX_FUZZ_CONNECTIONLESS)
vx_link_engine(net_connectionless_fuzz vx_system)
# A spawned dedicated server over a game double and an in-memory port, with a client in a slot.
vx_add_fuzz(net_server SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ServerMessageFuzz.cpp LIBS vx_session)
vx_link_engine(net_server_fuzz vx_system)
# A client joined to a scripted server over in-memory ports.
vx_add_fuzz(net_client SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ClientMessageFuzz.cpp LIBS vx_session)
vx_link_engine(net_client_fuzz vx_system)
# The pure checks and download offers, the server's and the client's readers.
vx_add_fuzz(net_pure SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PureDownloadFuzz.cpp LIBS vx_session)
vx_link_engine(net_pure_fuzz vx_system)
# The server scan and browser list fed arbitrary answers and master lists in each scan state.
vx_add_fuzz(net_scan SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ServerScanFuzz.cpp LIBS vx_session)
vx_link_engine(net_scan_fuzz vx_system)
# The client's fetch of an offered archive with the real file system: body, ".part", checksum, add.
vx_add_fuzz(net_fetch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ArchiveFetchFuzz.cpp LIBS vx_session)
vx_link_engine(net_fetch_fuzz vx_system)
