# The model readers: OBJ text into its record, and the ASE word reader.
vx_add_fuzz(model_obj SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelBuildFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelObj.cpp LIBS vx_renderer)
vx_link_engine(model_obj_fuzz vx_system)
vx_add_fuzz(ase_token SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelBuildFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelAse.cpp LIBS vx_renderer)
target_compile_definitions(ase_token_fuzz PRIVATE VX_FUZZ_ASE_TOKEN)
vx_link_engine(ase_token_fuzz vx_system)
# The surface builders over scenes decoded from the input.
vx_add_fuzz(model_build SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelBuildScenesFuzz.cpp LIBS vx_renderer)
vx_link_engine(model_build_fuzz vx_system)
