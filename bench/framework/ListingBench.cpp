// Listing one folder of a 200,000-entry pk4: ListFiles (the "dir" command) against
// ListFilesTree (the "dirtree" command) over the same folder, which has no sub-folders, so the
// two find the same names. Both must stay linear in the number of entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zip.h>

#include "bench/framework/BenchBaseFolder.h"
#include "framework/files/FileSystemLocal.h"

namespace {

const int LIST_ENTRIES = 200000;

void PutLittle(std::string& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; i++)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// minizip's writer stores at most 65,535 entries in the end record and writes no zip64 records
// for more; the records that hold the true count go in front of the end record, as zip tools
// write them.
void AddZip64EndRecords(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        abort();
    std::string bytes;
    char buffer[1 << 16];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, got);
    fclose(f);
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos)
        abort();
    auto little32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const uint64_t directorySize = little32(end + 12);
    const uint64_t directoryOffset = little32(end + 16);
    std::string records;
    PutLittle(records, 0x06064b50u, 4);
    PutLittle(records, 44, 8);
    PutLittle(records, 45, 2);
    PutLittle(records, 45, 2);
    PutLittle(records, 0, 4);
    PutLittle(records, 0, 4);
    PutLittle(records, LIST_ENTRIES, 8);
    PutLittle(records, LIST_ENTRIES, 8);
    PutLittle(records, directorySize, 8);
    PutLittle(records, directoryOffset, 8);
    PutLittle(records, 0x07064b50u, 4);
    PutLittle(records, 0, 4);
    PutLittle(records, end, 8);
    PutLittle(records, 1, 4);
    bytes.insert(end, records);
    f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
        abort();
}

struct ListingArchive {
    std::string root;
    bool startedFileSystem = false;

    ListingArchive() {
        root = MakeBaseFolder("vx_listbench");
        zipFile zf = zipOpen64((root + "/base/pak_list.pk4").c_str(), APPEND_STATUS_CREATE);
        if (!zf)
            abort();
        for (int i = 0; i < LIST_ENTRIES; i++) {
            char name[64];
            snprintf(name, sizeof(name), "list/entry%06d.dat", i);
            zip_fileinfo info = {};
            if (zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) != ZIP_OK ||
                zipWriteInFileInZip(zf, "x", 1) != ZIP_OK || zipCloseFileInZip(zf) != ZIP_OK) {
                abort();
            }
        }
        if (zipClose(zf, nullptr) != ZIP_OK)
            abort();
        AddZip64EndRecords(root + "/base/pak_list.pk4");
        startedFileSystem = StartFileSystemAt(root);
    }
    ~ListingArchive() {
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }

    // Other benchmarks point the one file system elsewhere; bring it back here.
    void Use() {
        if (std::string(fs_basepath.GetString()) != root)
            StartFileSystemAt(root);
    }
};

ListingArchive& Archive() {
    static ListingArchive archive;
    archive.Use();
    return archive;
}

void BM_ListPk4Folder_ours(benchmark::State& state) {
    Archive();
    for (auto _ : state) {
        vxFileList* list = fileSystemLocal.ListFiles("list", ".dat");
        if (list->GetNumFiles() != LIST_ENTRIES) {
            fprintf(stderr, "listed %d of %d names\n", list->GetNumFiles(), LIST_ENTRIES);
            abort();
        }
        fileSystemLocal.FreeFileList(list);
    }
}
BENCHMARK(BM_ListPk4Folder_ours)->Unit(benchmark::kMillisecond);

void BM_ListPk4Folder_dirtree(benchmark::State& state) {
    Archive();
    for (auto _ : state) {
        vxFileList* list = fileSystemLocal.ListFilesTree("list", ".dat");
        if (list->GetNumFiles() != LIST_ENTRIES) {
            fprintf(stderr, "listed %d of %d names\n", list->GetNumFiles(), LIST_ENTRIES);
            abort();
        }
        fileSystemLocal.FreeFileList(list);
    }
}
BENCHMARK(BM_ListPk4Folder_dirtree)->Unit(benchmark::kMillisecond);

}  // namespace
