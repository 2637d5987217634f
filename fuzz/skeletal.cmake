# The skeletal surface builders over reader records decoded from the input.
vx_add_fuzz(model_skeletal SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelBuildSkeletalFuzz.cpp LIBS vx_renderer)
vx_link_engine(model_skeletal_fuzz vx_system)
