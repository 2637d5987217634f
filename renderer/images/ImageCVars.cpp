// The image console variables, in their declaration order.
#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "renderer/images/ImageLocal.h"

// Defines the renderer's image settings as global console variables, each built with a name, a
// default, flags and a help text. The filter names below serve image_filter three times: entry 1
// is its default, the array is its list of values, and ArgCompletion_ImageFilter walks it to offer
// completions. The closing nullptr ends that walk and must stay last, and moving entry 1 would
// change the default filter.
const char* imageFilterNames[] = {"GL_LINEAR_MIPMAP_NEAREST",  "GL_LINEAR_MIPMAP_LINEAR",  "GL_NEAREST", "GL_LINEAR",
                                  "GL_NEAREST_MIPMAP_NEAREST", "GL_NEAREST_MIPMAP_LINEAR", nullptr};

// Offers one full command line per filter by joining the word being completed with each name, for
// example "image_filter GL_NEAREST".
static void ArgCompletion_ImageFilter(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; imageFilterNames[i]; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), imageFilterNames[i]));
    }
}

static const int IMAGE_VAR = CVF_RENDERER;
// Adds CVF_ARCHIVE to the renderer flag, for settings meant to be kept. The variables declared
// with plain IMAGE_VAR are the debugging, file-writing and reporting switches, which lack that
// flag.
static const int IMAGE_ARCHIVED = CVF_RENDERER | CVF_ARCHIVE;

// The default is taken from the name array, so the two cannot drift apart in spelling.
vxCVar image_filter("image_filter", imageFilterNames[1], IMAGE_ARCHIVED,
                    "changes texture filtering on mipmapped images", imageFilterNames, ArgCompletion_ImageFilter);
vxCVar image_anisotropy("image_anisotropy", "0", IMAGE_ARCHIVED, "set the maximum texture anisotropy if available");
vxCVar image_lodbias("image_lodbias", "0", IMAGE_ARCHIVED, "change lod bias on mipmapped images");
vxCVar image_downSize("image_downSize", "0", IMAGE_ARCHIVED, "controls texture downsampling");
vxCVar image_forceDownSize("image_forceDownSize", "0", IMAGE_ARCHIVED | CVF_BOOL, "");
vxCVar image_roundDown("image_roundDown", "1", IMAGE_ARCHIVED | CVF_BOOL,
                       "round bad sizes down to nearest power of two");
vxCVar image_colorMipLevels("image_colorMipLevels", "0", IMAGE_VAR | CVF_BOOL,
                            "development aid to see texture mip usage");
vxCVar image_preload("image_preload", "1", IMAGE_ARCHIVED | CVF_BOOL, "if 0, dynamically load all images");
vxCVar image_useCompression("image_useCompression", "1", IMAGE_ARCHIVED | CVF_BOOL,
                            "0 = force everything to high quality");
vxCVar image_useAllFormats("image_useAllFormats", "1", IMAGE_ARCHIVED | CVF_BOOL,
                           "allow alpha/intensity/luminance/luminance+alpha");
// The generators of the flat and ambient normal maps test this for exactly 1. With 1 they keep X
// in the red channel; with another value, such as the default 2, the ambient map carries X in
// alpha, and a layout change must be made in both generators and in whatever samples them.
vxCVar image_useNormalCompression("image_useNormalCompression", "2", IMAGE_ARCHIVED | CVF_INTEGER,
                                  "2 = use rxgb compression for normal maps, 1 = use 256 color compression for "
                                  "normal maps if available");
vxCVar image_usePrecompressedTextures("image_usePrecompressedTextures", "1", IMAGE_ARCHIVED | CVF_BOOL,
                                      "use .dds files if present");
vxCVar image_writePrecompressedTextures("image_writePrecompressedTextures", "0", IMAGE_VAR | CVF_BOOL,
                                        "write .dds files if necessary");
vxCVar image_writeNormalTGA("image_writeNormalTGA", "0", IMAGE_VAR | CVF_BOOL,
                            "write .tgas of the final normal maps for debugging");
vxCVar image_writeNormalTGAPalletized("image_writeNormalTGAPalletized", "0", IMAGE_VAR | CVF_BOOL,
                                      "write .tgas of the final palletized normal maps for debugging");
vxCVar image_writeTGA("image_writeTGA", "0", IMAGE_VAR | CVF_BOOL, "write .tgas of the non normal maps for debugging");
vxCVar image_useOfflineCompression("image_useOfflineCompression", "0", IMAGE_VAR | CVF_BOOL,
                                   "write a batch file for offline compression of DDS files");
vxCVar image_cacheMinK("image_cacheMinK", "200", IMAGE_ARCHIVED | CVF_INTEGER,
                       "maximum KB of precompressed files to read at specification time");
vxCVar image_cacheMegs("image_cacheMegs", "20", IMAGE_ARCHIVED,
                       "maximum MB set aside for temporary loading of full-sized precompressed images");
vxCVar image_useCache("image_useCache", "0", IMAGE_ARCHIVED | CVF_BOOL, "1 = do background load image caching");
vxCVar image_showBackgroundLoads("image_showBackgroundLoads", "0", IMAGE_VAR | CVF_BOOL,
                                 "1 = print number of outstanding background loads");
vxCVar image_downSizeSpecular("image_downSizeSpecular", "0", IMAGE_ARCHIVED, "controls specular downsampling");
vxCVar image_downSizeBump("image_downSizeBump", "0", IMAGE_ARCHIVED, "controls normal map downsampling");
vxCVar image_downSizeSpecularLimit("image_downSizeSpecularLimit", "64", IMAGE_ARCHIVED,
                                   "controls specular downsampled limit");
vxCVar image_downSizeBumpLimit("image_downSizeBumpLimit", "128", IMAGE_ARCHIVED,
                               "controls normal map downsample limit");
vxCVar image_ignoreHighQuality("image_ignoreHighQuality", "0", IMAGE_ARCHIVED,
                               "ignore high quality setting on materials");
vxCVar image_downSizeLimit("image_downSizeLimit", "256", IMAGE_ARCHIVED, "controls diffuse map downsample limit");
