# The md5mesh text reader with bind-pose skinning, and the MD3 reader with frame interpolation.
set(VX_MODELMD_FUZZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelMDFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelMD5Mesh.cpp ${PROJECT_SOURCE_DIR}/renderer/models/ModelMD3Load.cpp)
foreach(kind md5mesh md3)
  vx_add_fuzz(model_${kind} SOURCES ${VX_MODELMD_FUZZ_SOURCES} LIBS vx_renderer)
  vx_link_engine(model_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(model_md3_fuzz PRIVATE VX_MODELMD_FUZZ_MD3=1)
