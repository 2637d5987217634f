// The file system's global pointer. It stays null until the file system exists; callers
// check it before use.
#include "framework/files/FileSystem.h"

vxFileSystem* fileSystem = nullptr;
