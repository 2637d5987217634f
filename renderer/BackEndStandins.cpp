// Stand-ins for back-end passes whose owners have not landed them yet, so that the view's passes
// link and run. Each is weak, so the real function wins wherever both are linked; each block
// goes when the real function lands.
#include "renderer/BackEndDraw.h"
