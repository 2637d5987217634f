// libFuzzer target for path conversion: the input, cut at its zero bytes into a base folder,
// a game folder and a relative path, goes through BuildOSPath with and without the
// case-sensitive fix-up, OSPathToRelativePath, FilenameCompare and the name hashes. Results
// stay within their 1,024-byte buffers and a name always equals itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/Str.h"
#include "framework/files/FileSystemLocal.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;

std::string Piece(const uint8_t*& data, const uint8_t* end) {
    const uint8_t* start = data;
    while (data < end && *data)
        data++;
    std::string piece(reinterpret_cast<const char*>(start), static_cast<size_t>(data - start));
    if (data < end)
        data++;
    return piece;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    const std::string base = Piece(data, end);
    const std::string game = Piece(data, end);
    const std::string relative = Piece(data, end);
    fs_game.SetString(game.c_str());
    for (bool caseSensitive : {false, true}) {
        fs_caseSensitiveOS.SetBool(caseSensitive);
        const char* built = fileSystemLocal.BuildOSPath(base.c_str(), game.c_str(), relative.c_str());
        if (strlen(built) >= MAX_OSPATH)
            abort();
        const std::string host = built;
        if (strlen(fileSystemLocal.OSPathToRelativePath(host.c_str())) >= MAX_OSPATH)
            abort();
        if (strlen(fileSystemLocal.OSPathToRelativePath(relative.c_str())) >= MAX_OSPATH)
            abort();
    }
    if (fileSystemLocal.FilenameCompare(relative.c_str(), relative.c_str()))
        abort();
    fileSystemLocal.FilenameCompare(relative.c_str(), game.c_str());
    vxFileSystemLocal::HashFileName(relative.c_str());
    vxFileSystemLocal::HashKeyFileName(relative.c_str());
    vxStr::IsPlainRelativePath(relative.c_str());
    testCommon.Reset();
    return 0;
}
