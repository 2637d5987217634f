# Materials: the declaration parser fed one text, and the image-program text reader.
file(GLOB VX_MATERIAL_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/renderer/materials/Material*.cpp)
list(APPEND VX_MATERIAL_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/renderer/images/ImageProgram.cpp)
vx_add_fuzz(material_parse SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MaterialFuzz.cpp ${VX_MATERIAL_FUZZ_SOURCES} LIBS vx_renderer)
vx_link_engine(material_parse_fuzz vx_system)
vx_add_fuzz(image_program SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MaterialFuzz.cpp ${VX_MATERIAL_FUZZ_SOURCES} LIBS vx_renderer)
target_compile_definitions(image_program_fuzz PRIVATE VX_FUZZ_IMAGE_PROGRAM)
vx_link_engine(image_program_fuzz vx_system)
