# The model importers: each reader on arbitrary bytes, then the builders on its scene.
vx_add_fuzz(ase_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AseReaderFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tools/importers/AseModel.cpp LIBS vx_tools vx_renderer)
vx_link_engine(ase_reader_fuzz vx_system)
vx_add_fuzz(lwo_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LwoReaderFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tools/importers/LwoObject.cpp ${PROJECT_SOURCE_DIR}/tools/importers/LwoSurface.cpp
  ${PROJECT_SOURCE_DIR}/tools/importers/LwobObject.cpp LIBS vx_tools vx_renderer)
vx_link_engine(lwo_reader_fuzz vx_system)
vx_add_fuzz(collada_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ColladaReaderFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tools/importers/ColladaParser.cpp ${PROJECT_SOURCE_DIR}/tools/importers/XmlPullReader.cpp
  LIBS vx_tools vx_renderer)
vx_link_engine(collada_reader_fuzz vx_system)
vx_add_fuzz(maya_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MayaReaderFuzz.cpp
  ${PROJECT_SOURCE_DIR}/tools/importers/MayaReader.cpp LIBS vx_tools vx_renderer)
vx_link_engine(maya_reader_fuzz vx_system)
