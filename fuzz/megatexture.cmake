# Mega-textures: the builder's TGA decoder, and the ".mega" header and tile reader.
foreach(kind tga file)
  vx_add_fuzz(mega_${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MegaTextureFuzz.cpp)
  vx_link_engine(mega_${kind}_fuzz vx_system)
  target_compile_definitions(mega_${kind}_fuzz PRIVATE VX_MEGA_FUZZ_KIND="${kind}")
endforeach()
