# Shadow volumes: the builder over small outside casters and lights.
vx_add_fuzz(shadow_volume SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ShadowVolumeFuzz.cpp LIBS vx_renderer)
vx_link_engine(shadow_volume_fuzz vx_system)
