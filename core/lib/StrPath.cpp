// vxStr's path and file-name operations: separators, extensions, folders and file names.
#include <cstring>

#include "core/lib/Str.h"
#include "core/lib/Str_Private.h"

using namespace vxStrPrivate;

vxStr& vxStr::BackSlashesToSlashes() {
    for (int i = 0; i < length; i++) {
        if (data[i] == '\\') {
            data[i] = '/';
        }
    }
    return *this;
}

vxStr& vxStr::StripFileExtension() {
    const int dot = Last('.');
    if (dot >= 0) {
        Truncate(dot);
    }
    return *this;
}

vxStr& vxStr::StripFromFirstDot() {
    const int dot = Find('.');
    if (dot >= 0) {
        Truncate(dot);
    }
    return *this;
}

vxStr& vxStr::SetFileExtension(const char* extension) {
    StripFileExtension();
    if (extension[0] != '.') {
        Append('.');
    }
    *this += extension;
    return *this;
}

vxStr& vxStr::DefaultFileExtension(const char* extension) {
    if (Find('.') >= 0) {
        return *this;
    }
    if (extension[0] != '.') {
        Append('.');
    }
    *this += extension;
    return *this;
}

void vxStr::AppendPath(const char* text) {
    if (!text || !text[0]) {
        return;
    }
    // Growth would release a text that lies inside this string.
    vxStr copy;
    if (IsOwnText(text)) {
        copy = text;
        text = copy.data;
    }
    const int textLength = static_cast<int>(strlen(text));
    Reserve(length + textLength + 2);
    int n = length;
    // Only a '/' counts as a trailing separator here; an empty string gets none.
    if (n > 0 && data[n - 1] != '/') {
        data[n++] = '/';
    }
    if (text[0] == '/') {
        text++;
    }
    for (; *text; text++) {
        data[n++] = *text == '\\' ? '/' : *text;
    }
    data[n] = '\0';
    length = n;
}

vxStr& vxStr::PrefixIfRelative(const char* base) {
    if (length > 0 && IsPathSeparator(data[0])) {
        return *this;
    }
    vxStr joined(base);
    joined.AppendStr(*this);
    *this = joined;
    return *this;
}

vxStr& vxStr::StripFilename() {
    int pos = length - 1;
    while (pos > 0 && !IsPathSeparator(data[pos])) {
        pos--;
    }
    Truncate(pos < 0 ? 0 : pos);
    return *this;
}

namespace {

// Start of the last path component: just after the last separator, 0 when there is none.
// Starting one short of the end never looks at the last character.
int PathComponentStart(const char* text, int start) {
    int pos = start;
    while (pos > 0 && !IsPathSeparator(text[pos - 1])) {
        pos--;
    }
    return pos;
}

}  // namespace

vxStr& vxStr::StripPath() {
    Assign(data + PathComponentStart(data, length));
    return *this;
}

void vxStr::ExtractFilePath(vxStr& dest) const { Left(PathComponentStart(data, length), dest); }

// A trailing separator stays in the name: 'a/b/' gives 'b/'.
void vxStr::ExtractFileName(vxStr& dest) const { Right(length - PathComponentStart(data, length - 1), dest); }

void vxStr::ExtractFileBase(vxStr& dest) const {
    int start = PathComponentStart(data, length - 1);
    if (start < 0) {
        start = 0;  // the empty string
    }
    int end = start;
    while (end < length && data[end] != '.') {
        end++;
    }
    MidInto(start, end - start, dest);
}

// Separators are not considered, and a dot in the last position is never found.
void vxStr::ExtractFileExtension(vxStr& dest) const {
    int pos = length - 1;
    while (pos > 0 && data[pos - 1] != '.') {
        pos--;
    }
    if (pos <= 0) {
        dest.MakeEmpty();
        return;
    }
    Right(length - pos, dest);
}

void vxStr::CanonicalMediaName(const char* name, vxStr& dest) {
    dest.MakeEmpty();
    for (const byte* t = Bytes(name); *t && *t != '.'; t++) {
        dest.Append(static_cast<char>(FoldPath(*t)));
    }
}

// The extension's first character (normally its dot) is never compared. An empty extension,
// or a name no longer than the extension, never matches.
bool vxStr::EndsWithNoCase(const char* name, const char* extension) {
    const int nameLength = static_cast<int>(strlen(name));
    const int extensionLength = static_cast<int>(strlen(extension));
    if (extensionLength == 0 || nameLength <= extensionLength) {
        return false;
    }
    const int count = extensionLength - 1;
    const byte* n = Bytes(name) + nameLength - count;
    const byte* e = Bytes(extension) + 1;
    for (int i = 0; i < count; i++) {
        if (ToLowerAscii(n[i]) != ToLowerAscii(e[i])) {
            return false;
        }
    }
    return true;
}
