# The model converters: the md5 readers of version 10 with the writers, and the command options.
file(GLOB VX_CONVERT_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/convert/*.cpp)
foreach(kind md5mesh md5anim options)
  vx_add_fuzz(convert_${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConvertMd5Fuzz.cpp ${VX_CONVERT_FUZZ_SOURCES}
    LIBS vx_renderer)
  vx_link_engine(convert_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(convert_md5mesh_fuzz PRIVATE VX_CONVERT_FUZZ_MESH)
target_compile_definitions(convert_md5anim_fuzz PRIVATE VX_CONVERT_FUZZ_ANIM)
# The version-6 reader and builders.
foreach(kind md5v6mesh md5v6anim)
  vx_add_fuzz(convert_${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConvertMd5V6Fuzz.cpp ${VX_CONVERT_FUZZ_SOURCES}
    LIBS vx_renderer)
  vx_link_engine(convert_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(convert_md5v6mesh_fuzz PRIVATE VX_CONVERT_FUZZ_V6_MESH)
# The IQM reader and its builders, with the static model's surfaces.
vx_add_fuzz(convert_iqm SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConvertIqmFuzz.cpp ${VX_CONVERT_FUZZ_SOURCES}
  LIBS vx_renderer)
vx_link_engine(convert_iqm_fuzz vx_system)
# The glTF reader and its builders: the input as document text, then as a container.
foreach(kind gltf glb)
  vx_add_fuzz(convert_${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConvertGltfFuzz.cpp ${VX_CONVERT_FUZZ_SOURCES}
    LIBS vx_renderer)
  vx_link_engine(convert_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(convert_glb_fuzz PRIVATE VX_CONVERT_FUZZ_GLB)
