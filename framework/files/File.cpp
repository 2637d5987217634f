// The operations every file shares: little-endian typed reads and writes made of bytes (never
// of casts, so a big-endian host stores the same bytes), and the formatted text writers with
// FS_WriteFloatString. Depends on the core library only.
#include "framework/files/File.h"

#include <cstring>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

namespace {

const int FORMAT_BUFFER_SIZE = 4096;
// Longest conversion text FS_WriteFloatString gathers ("%", flags, width, precision, letter).
const int MAX_CONVERSION = 64;

}  // namespace

//
// Formatted text
//

int vxFile::Printf(const char* fmt, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, fmt);
    // 4095 bytes with the terminator: longer text keeps its first 4094 characters.
    vsnprintf(buffer, FORMAT_BUFFER_SIZE - 1, fmt, args);
    va_end(args);
    vxStr text(buffer);
    text.Replace("\n", "\r\n");
    return Write(text.c_str(), text.Length());
}

int vxFile::VPrintf(const char* fmt, va_list args) {
    char buffer[FORMAT_BUFFER_SIZE];
    // Cut like Printf rather than hand a failed length to Write.
    vsnprintf(buffer, FORMAT_BUFFER_SIZE - 1, fmt, args);
    return Write(buffer, static_cast<int>(strlen(buffer)));
}

int vxFile::WriteFloatString(const char* fmt, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, fmt);
    const int length = FS_WriteFloatString(buffer, FORMAT_BUFFER_SIZE, fmt, args);
    va_end(args);
    return Write(buffer, length);
}

namespace {

// The running output of FS_WriteFloatString; everything past the buffer's room is dropped.
struct vxFloatStringOutput {
    char* buffer;
    int size;
    int index;

    int Room() const { return size - 1 - index; }
    void Put(char c) {
        if (Room() > 0) {
            buffer[index++] = c;
        }
    }
    // snprintf's result is the length it wanted; only what fit was stored.
    void Advance(int wanted) {
        if (wanted > 0) {
            index += wanted < Room() ? wanted : Room();
        }
    }
};

// A bare float conversion: ten decimals, then trailing zeros and points go.
void PutBareFloat(vxFloatStringOutput& out, double value) {
    char number[512];
    snprintf(number, sizeof(number), "%1.10f", value);
    int length = static_cast<int>(strlen(number));
    while (length > 0 && number[length - 1] == '0') {
        length--;
    }
    while (length > 0 && number[length - 1] == '.') {
        length--;
    }
    for (int i = 0; i < length; i++) {
        out.Put(number[i]);
    }
}

bool IsConversionFlag(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == '#'; }

// Formats one conversion whose text (from '%' to its letter) is gathered in conversion.
void PutConversion(vxFloatStringOutput& out, const char* conversion, int length, va_list& args) {
    char* dest = out.buffer + out.index;
    const size_t room = static_cast<size_t>(out.Room() + 1);
    switch (conversion[length - 1]) {
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const double value = va_arg(args, double);
            if (length > 2) {
                out.Advance(snprintf(dest, room, conversion, value));
            } else {
                PutBareFloat(out, value);
            }
            break;
        }
        case 'd':
        case 'i': out.Advance(snprintf(dest, room, conversion, va_arg(args, int))); break;
        case 'u':
        case 'o':
        case 'x':
        case 'X': out.Advance(snprintf(dest, room, conversion, va_arg(args, unsigned int))); break;
        case 'c': out.Advance(snprintf(dest, room, conversion, va_arg(args, int) & 0xff)); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            out.Advance(snprintf(dest, room, conversion, text != nullptr ? text : "(null)"));
            break;
        }
        case '%':
            // "%%" writes one percent sign, as printf does.
            out.Put('%');
            break;
        default: vxLib::Error("FS_WriteFloatString: invalid format %s", conversion);
    }
}

}  // namespace

int FS_WriteFloatString(char* buffer, int bufferSize, const char* fmt, va_list argPtr) {
    if (bufferSize <= 0) {
        return 0;
    }
    vxFloatStringOutput out = {buffer, bufferSize, 0};
    va_list args;
    va_copy(args, argPtr);
    while (*fmt != '\0') {
        if (*fmt == '%') {
            char conversion[MAX_CONVERSION];
            int length = 0;
            conversion[length++] = *fmt++;
            while (IsConversionFlag(*fmt) && length < MAX_CONVERSION - 2) {
                conversion[length++] = *fmt++;
            }
            conversion[length++] = *fmt;
            conversion[length] = '\0';
            if (*fmt == '\0' || IsConversionFlag(*fmt)) {
                va_end(args);
                vxLib::Error("FS_WriteFloatString: invalid format %s", conversion);
            }
            PutConversion(out, conversion, length, args);
            fmt++;
        } else if (*fmt == '\\') {
            switch (fmt[1]) {
                case 't': out.Put('\t'); break;
                case 'v': out.Put('\v'); break;
                case 'n': out.Put('\n'); break;
                case '\\': out.Put('\\'); break;
                default: va_end(args); vxLib::Error("FS_WriteFloatString: unknown escape character '%c'", fmt[1]);
            }
            fmt += 2;
        } else {
            out.Put(*fmt++);
        }
    }
    va_end(args);
    buffer[out.index] = '\0';
    return out.index;
}

//
// Typed values: least significant byte first, each in one Read or Write (or in the lent window)
//

int vxFile::ReadString(vxStr& string) {
    int length;
    if (ReadInt(length) != 4 || length < 0) {
        return 0;
    }
    // The stored length is data, not a promise: the string grows as characters arrive, so a
    // damaged length cannot make us allocate gigabytes for a file of a few bytes.
    vxStr text;
    char chunk[FORMAT_BUFFER_SIZE];
    int total = 0;
    while (total < length) {
        const int want = length - total < FORMAT_BUFFER_SIZE ? length - total : FORMAT_BUFFER_SIZE;
        const int got = ReadValueBytes(chunk, want);
        if (got <= 0) {
            break;
        }
        text.Reserve(total + got + 1);
        for (int i = 0; i < got; i++) {
            text.Append(chunk[i]);
        }
        total += got;
        if (got < want) {
            break;
        }
    }
    if (total < length) {
        vxLib::Warning("vxFile::ReadString: %s ended after %d of %d characters", GetName(), total, length);
    }
    string = text;
    return total;
}

int vxFile::ReadVec2(vxVec2& vec) { return ReadWords(vec.ToFloatPtr(), 2); }
int vxFile::ReadVec3(vxVec3& vec) { return ReadWords(vec.ToFloatPtr(), 3); }
int vxFile::ReadVec4(vxVec4& vec) { return ReadWords(vec.ToFloatPtr(), 4); }
int vxFile::ReadVec6(vxVec6& vec) { return ReadWords(vec.ToFloatPtr(), 6); }
int vxFile::ReadMat3(vxMat3& mat) { return ReadWords(mat.ToFloatPtr(), 9); }

// Where the host stores words little-endian the fields are already the file's bytes; elsewhere
// each word is turned in place once read, or in a copy before it is written.
int vxFile::ReadWords(void* words, int count) {
    VX_ASSERT(count > 0 && count <= MAX_WORD_RUN);
    const int size = count * 4;
    byte* stored = static_cast<byte*>(words);
    const int got = ReadValueBytes(stored, size);
    if (got != size) {
        memset(stored, 0, static_cast<size_t>(size));
        return got;
    }
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    for (int i = 0; i < count; i++) {
        const uint32_t word = ReadLittleUInt32(stored + i * 4);
        memcpy(stored + i * 4, &word, sizeof(word));
    }
#endif
    return got;
}

int vxFile::WriteWords(const void* words, int count) {
    VX_ASSERT(count > 0 && count <= MAX_WORD_RUN);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return WriteValueBytes(words, count * 4);
#else
    const byte* from = static_cast<const byte*>(words);
    byte stored[MAX_WORD_RUN * 4];
    for (int i = 0; i < count; i++) {
        uint32_t word;
        memcpy(&word, from + i * 4, sizeof(word));
        WriteLittleUInt32(stored + i * 4, word);
    }
    return WriteValueBytes(stored, count * 4);
#endif
}

int vxFile::WriteString(const char* string) {
    const int length = static_cast<int>(strlen(string));
    WriteInt(length);
    return WriteValueBytes(string, length);
}

int vxFile::WriteVec2(const vxVec2& vec) { return WriteWords(vec.ToFloatPtr(), 2); }
int vxFile::WriteVec3(const vxVec3& vec) { return WriteWords(vec.ToFloatPtr(), 3); }
int vxFile::WriteVec4(const vxVec4& vec) { return WriteWords(vec.ToFloatPtr(), 4); }
int vxFile::WriteVec6(const vxVec6& vec) { return WriteWords(vec.ToFloatPtr(), 6); }
int vxFile::WriteMat3(const vxMat3& mat) { return WriteWords(mat.ToFloatPtr(), 9); }
