# Shadow volumes: the builder over small outside casters and lights, its source compiled in
# for coverage and the rest of the renderer linked.
vx_add_fuzz(shadow_volume SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ShadowVolumeFuzz.cpp
            ${PROJECT_SOURCE_DIR}/renderer/shadows/ShadowVolume.cpp LIBS vx_renderer)
vx_link_engine(shadow_volume_fuzz vx_system)
