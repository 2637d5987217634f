# The renderer back end: the gamma text written into ARB fragment programs.
vx_add_fuzz(arb_gamma SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ARBGammaFuzz.cpp LIBS vx_renderer)
vx_link_engine(arb_gamma_fuzz vx_system)
