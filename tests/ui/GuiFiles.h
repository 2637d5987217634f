// GUI files held in memory for the user-interface and manager tests: the parser and the
// manager read them through the file system, with a modification time per file.
#ifndef VX_TESTS_UI_GUIFILES_H
#define VX_TESTS_UI_GUIFILES_H

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/File.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/UserInterfaceManagerLocal.h"

class vxMemoryGuiFiles : public vxFileSystemDouble {
public:
    struct File {
        std::string text;
        int time;
    };
    std::map<std::string, File> files;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (timestamp) {
            *timestamp = it->second.time;
        }
        const int length = static_cast<int>(it->second.text.size());
        if (buffer) {
            char* data = static_cast<char*>(malloc(length + 1));
            memcpy(data, it->second.text.c_str(), length + 1);
            *buffer = data;
        }
        return length;
    }
    void FreeFile(void* buffer) override { free(buffer); }

    // One demo file, written and read back in memory.
    std::string demo;
    class DemoOut : public vxFile_Memory {
    public:
        explicit DemoOut(std::string& to) : vxFile_Memory("gui.demo"), to(to) {}
        ~DemoOut() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };
    vxFile* OpenFileWrite(const char* name, const char*) override {
        return strcmp(name, "gui.demo") == 0 ? new DemoOut(demo) : nullptr;
    }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = demo.data();  // the const form opens the file for reading
        return new vxFile_Memory("gui.demo", bytes, static_cast<int>(demo.size()));
    }
};

// A test with the files in place and the manager drawing into a recording context; every GUI
// loaded is freed afterwards.
class vxGuiFilesTest : public testing::Test {
protected:
    vxGuiFilesTest() {
        testCommon.Reset();
        uiManagerLocal.SetDrawContext(&dc);
    }
    ~vxGuiFilesTest() override {
        uiManagerLocal.Shutdown();
        uiManagerLocal.SetDrawContext(savedDc);
    }
    void AddFile(const char* path, const std::string& text, int time = 100) { files.files[path] = {text, time}; }
    bool Warned(const char* part) const { return UiTest_Warned(part); }

    vxMaterialDeclManager decls;
    vxScopedGlobal<vxDeclManager> declsGuard{declManager, &decls};
    vxMemoryGuiFiles files;
    vxScopedGlobal<vxFileSystem> fsGuard{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFsGuard{vxLib::fileSystem, &files};
    vxRecordingDrawContext dc;
    vxGuiDrawContext* savedDc = uiManagerLocal.GetDrawContext();
};

#endif
