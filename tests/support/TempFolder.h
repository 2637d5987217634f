// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it when the
// object goes. The removal walks the tree itself: no shell ever reads the path.
#ifndef VX_TESTS_SUPPORT_TEMPFOLDER_H
#define VX_TESTS_SUPPORT_TEMPFOLDER_H

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

class vxTempFolder {
public:
    // name is a short tag in the folder name; Path() is empty when no folder could be made.
    explicit vxTempFolder(const char* name = "vx") : path(Create(name)) {}
    ~vxTempFolder() { Remove(); }
    vxTempFolder(const vxTempFolder&) = delete;
    vxTempFolder& operator=(const vxTempFolder&) = delete;

    const std::string& Path() const { return path; }
    bool Created() const { return !path.empty(); }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // Removes the folder and its contents now; true when nothing is left.
    bool Remove() {
        if (path.empty()) {
            return true;
        }
        const bool removed = RemoveTree(path);
        path.clear();
        return removed;
    }

    // Makes a new folder that the caller removes with RemoveTree; "" when none could be made.
    static std::string Create(const char* name) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + name + "_XXXXXX";
        return mkdtemp(&pattern[0]) ? pattern : std::string();
    }

    // Removes a file or a whole folder tree, links not followed; true when nothing is left.
    // Folders a test made read-only are opened up for their owner first.
    static bool RemoveTree(const std::string& root) {
        nftw(root.c_str(), OpenFolder, 16, FTW_PHYS);
        return nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
    }

private:
    static int OpenFolder(const char* entry, const struct stat* st, int type, struct FTW*) {
        if (type == FTW_D || type == FTW_DNR) {
            chmod(entry, (st->st_mode & 07777) | S_IRWXU);
        }
        return 0;
    }
    static int RemoveEntry(const char* entry, const struct stat*, int, struct FTW*) { return std::remove(entry); }

    std::string path;
};

#endif
