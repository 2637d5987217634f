// Builds small pk4 archives for the file-system tests with minizip's writer. An entry whose
// name ends in '/' is written as an empty folder entry.
#ifndef VX_TESTS_FRAMEWORK_FILES_PK4WRITERSUPPORT_H
#define VX_TESTS_FRAMEWORK_FILES_PK4WRITERSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <zip.h>

typedef std::vector<std::pair<std::string, std::string>> Pk4Entries;

inline void WritePk4(const std::string& path, const Pk4Entries& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr) << path;
    for (const auto& entry : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(
            zipOpenNewFileInZip64(zf, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0),
            ZIP_OK);
        if (!entry.second.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zf, entry.second.data(), static_cast<unsigned>(entry.second.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

#endif
