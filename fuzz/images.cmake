# The image readers: one target per file kind, each reading the input as a whole file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FUZZ_STB REQUIRED IMPORTED_TARGET stb)
set(VX_IMAGE_FUZZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ImageFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageFiles.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageBimage.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageDxt.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageWrite.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageFilesPNG.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageFilesJPG.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageProcess.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageCVars.cpp
  ${PROJECT_SOURCE_DIR}/renderer/world/RenderCommon.cpp)
foreach(kind tga bmp pcx png jpg)
  vx_add_fuzz(image_${kind} SOURCES ${VX_IMAGE_FUZZ_SOURCES} LIBS PkgConfig::FUZZ_PNG)
  target_include_directories(image_${kind}_fuzz SYSTEM PRIVATE ${FUZZ_STB_INCLUDE_DIRS})
  target_compile_definitions(image_${kind}_fuzz PRIVATE VX_IMAGE_FUZZ_EXTENSION="${kind}")
endforeach()
# The DDS reader, with the rest of the renderer linked.
# The reader is built into the target so that coverage guides the fuzzer through it.
vx_add_fuzz(image_dds SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImageDDSFuzz.cpp ${PROJECT_SOURCE_DIR}/renderer/images/ImageDDS.cpp
  LIBS vx_renderer)
vx_link_engine(image_dds_fuzz vx_system)
