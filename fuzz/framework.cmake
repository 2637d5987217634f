# Fuzz targets of the engine core's readers: pk4 archives through the real file system, the
# stored dictionary, journal play-back, the console history, the command buffer and path
# conversion. They link the engine as the engine-core tests do; the sources under test are
# compiled in.
function(vx_add_engine_fuzz name)
  vx_add_fuzz(${name} ${ARGN})
  vx_link_engine(${name}_fuzz vx_system)
endfunction()

set(VX_FS_SOURCE_DIR ${PROJECT_SOURCE_DIR}/framework/files)
# The typed reads of file objects, so that the targets see how far a reader got.
set(VX_FILE_SOURCES ${VX_FS_SOURCE_DIR}/File.cpp ${VX_FS_SOURCE_DIR}/File_Memory.cpp)
vx_add_engine_fuzz(pk4 SOURCES Pk4Fuzz.cpp
  ${VX_FS_SOURCE_DIR}/FileSystemPak.cpp ${VX_FS_SOURCE_DIR}/FileSystemOpen.cpp
  ${VX_FS_SOURCE_DIR}/FileSystemListing.cpp ${VX_FS_SOURCE_DIR}/File_InZip.cpp
  ${VX_FS_SOURCE_DIR}/ZipReaderPool.cpp ${VX_FILE_SOURCES})
vx_add_engine_fuzz(dict SOURCES DictFuzz.cpp ${PROJECT_SOURCE_DIR}/core/lib/Dict.cpp ${VX_FILE_SOURCES})
vx_add_engine_fuzz(journal SOURCES JournalFuzz.cpp ${PROJECT_SOURCE_DIR}/framework/EventLoop.cpp ${VX_FILE_SOURCES})
vx_add_engine_fuzz(history SOURCES HistoryFuzz.cpp ${PROJECT_SOURCE_DIR}/framework/Console.cpp ${VX_FILE_SOURCES})
vx_add_engine_fuzz(cmdbuffer SOURCES CmdBufferFuzz.cpp ${PROJECT_SOURCE_DIR}/framework/CmdSystem.cpp)
vx_add_engine_fuzz(paths SOURCES PathsFuzz.cpp ${VX_FS_SOURCE_DIR}/FileSystemPaths.cpp)
vx_add_engine_fuzz(addonconf SOURCES AddonConfFuzz.cpp ${VX_FS_SOURCE_DIR}/FileSystemAddon.cpp)
