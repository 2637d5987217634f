// The JSON writer: one printing procedure over an output function, with the engine string, the
// byte list and the caller's function as its three outputs. Strings and keys are escaped as
// JSON requires; numbers are printed in the text form their form flags choose.
#include <cmath>
#include <cstring>

#include "core/text/Json.h"

namespace {

struct vxJSONSink {
    vxJSONWriteFunc put;
    void* userData;

    // Every text handed over is terminated at its length, which the string output relies on.
    void Put(const char* text, int length) const { put(userData, text, length); }
    void Put(const char* text) const { put(userData, text, static_cast<int>(strlen(text))); }
};

// Appends to a vxStr, reserving in doubling steps so long outputs are not copied over and over.
int PutToStr(void* userData, const char* text, int length) {
    vxStr& out = *static_cast<vxStr*>(userData);
    const int needed = out.Length() + length + 1;
    if (needed > out.Allocated()) {
        out.Reserve(needed > 2 * out.Allocated() ? needed : 2 * out.Allocated());
    }
    out += text;
    return length;
}

vxJSONSink StrSink(vxStr& out) { return vxJSONSink{PutToStr, &out}; }

// A byte list as the output of one write. It doubles while it is written; at the end its own
// granularity (16 when it had none) gives it back the size that growing by that step each
// time would have given.
class vxJSONByteListOutput {
public:
    explicit vxJSONByteListOutput(vxList<char>& out) : list(out), granularity(out.GetGranularity()) {}
    ~vxJSONByteListOutput() {
        if (grew) {
            list.SetGranularity(granularity > 0 ? granularity : 16);
        }
    }
    vxJSONByteListOutput(const vxJSONByteListOutput&) = delete;
    vxJSONByteListOutput& operator=(const vxJSONByteListOutput&) = delete;

    vxJSONSink Sink() { return vxJSONSink{Put, this}; }

private:
    static int Put(void* userData, const char* text, int length) {
        vxJSONByteListOutput& out = *static_cast<vxJSONByteListOutput*>(userData);
        for (int i = 0; i < length; i++) {
            if (out.list.Num() == out.list.NumAllocated() && out.list.Num() >= 64) {
                out.list.SetGranularity(out.list.Num());
                out.grew = true;
            }
            out.list.Append(text[i]);
        }
        return length;
    }

    vxList<char>& list;
    const int granularity;
    bool grew = false;
};

void Indent(const vxJSONSink& sink, int units) {
    for (int i = 0; i < units; i++) {
        sink.Put("  ", 2);
    }
}

bool NeedsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// The bytes between the quotes: as stored when nothing needs escaping, else in one piece with
// quotes, backslashes and control bytes escaped.
void PutEscaped(const vxJSONSink& sink, const char* text, int length) {
    if (length <= 0) {
        return;
    }
    int i = 0;
    while (i < length && !NeedsEscape(static_cast<unsigned char>(text[i]))) {
        i++;
    }
    if (i == length) {
        sink.Put(text, length);
        return;
    }
    char* escaped = new char[static_cast<size_t>(length) * 6 + 1];
    int n = 0;
    for (i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) {
            escaped[n++] = static_cast<char>(c);
            continue;
        }
        escaped[n++] = '\\';
        switch (c) {
            case '"': escaped[n++] = '"'; break;
            case '\\': escaped[n++] = '\\'; break;
            case '\b': escaped[n++] = 'b'; break;
            case '\f': escaped[n++] = 'f'; break;
            case '\n': escaped[n++] = 'n'; break;
            case '\r': escaped[n++] = 'r'; break;
            case '\t': escaped[n++] = 't'; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                escaped[n++] = 'u';
                escaped[n++] = '0';
                escaped[n++] = '0';
                escaped[n++] = hex[c >> 4];
                escaped[n++] = hex[c & 15];
            }
        }
    }
    escaped[n] = '\0';
    sink.Put(escaped, n);
    delete[] escaped;
}

// The position of a '.' that is not the first character, or -1.
int FindInnerDot(const char* text) {
    const char* dot = text[0] ? strchr(text + 1, '.') : nullptr;
    return dot ? static_cast<int>(dot - text) : -1;
}

void StripTrailingZeros(char* text) {
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == '0') {
        text[--n] = '\0';
    }
}

// Trailing zeros of a text with an inner dot go, and a bare final dot gets one zero back.
void TrimFraction(char* text) {
    if (FindInnerDot(text) < 0) {
        return;
    }
    StripTrailingZeros(text);
    const size_t n = strlen(text);
    if (n > 0 && text[n - 1] == '.') {
        text[n] = '0';
        text[n + 1] = '\0';
    }
}

// "%E" with the zeros that end the fraction digits removed, the exponent kept as it stands.
void TrimExponent(char* text) {
    const int dot = FindInnerDot(text);
    if (dot < 0) {
        StripTrailingZeros(text);
        return;
    }
    char* e = strchr(text, 'E');
    if (!e || e - text <= dot) {
        TrimFraction(text);
        return;
    }
    char* lastDigit = text + dot;
    for (char* p = text + dot + 1; p < e; p++) {
        if (*p != '0') {
            lastDigit = p;
        }
    }
    memmove(lastDigit + 1, e, strlen(e) + 1);
}

void PutNumber(const vxJSONSink& sink, const vxJSONNumber& number) {
    if (number.form == JSON_NUMBER_INTEGER) {
        sink.Put(FormatTempString("%d", number.intValue));
        return;
    }
    // NaN and the infinities have no JSON text; null is what JSON writers agree on.
    if (!std::isfinite(number.floatValue)) {
        sink.Put("null", 4);
        return;
    }
    const double value = number.floatValue;
    char* text;
    if (number.form == JSON_NUMBER_FRACTION) {
        text = FormatTempString("%f", value);
        TrimFraction(text);
    } else if (number.form == JSON_NUMBER_EXPONENT) {
        text = FormatTempString("%E", value);
        TrimExponent(text);
    } else {
        text = FormatTempString("%G", value);
    }
    sink.Put(text);
}

void WriteAny(const vxJSONSink& sink, const vxJSONValue& value, int depth, int nesting);

// An object's members, or with a null object the elements of an array, between their
// brackets. Containers nested deeper than the reader accepts are printed as null, so
// printing never recurses without bound and whatever is printed can be read back.
void WriteContainerTo(const vxJSONSink& sink, const vxJSONObject* object, const vxList<vxJSONValue>* elements,
                      int depth, int nesting) {
    if (nesting > vxJSONParser::MAX_DEPTH) {
        sink.Put("null", 4);
        return;
    }
    const bool indented = depth >= 0;
    const int count = object ? object->keys.Num() : elements->Num();
    sink.Put(object ? "{" : "[", 1);
    if (indented && count > 0) {
        sink.Put("\n", 1);
    }
    for (int i = 0; i < count; i++) {
        if (indented) {
            Indent(sink, depth + 1);
        }
        if (object) {
            const vxStr& key = object->keys[i];
            sink.Put("\"", 1);
            PutEscaped(sink, key.c_str(), key.Length());
            sink.Put("\":", 2);
            const vxJSONValue* member = object->Find(key.c_str());
            WriteAny(sink, member ? *member : vxJSONValue(), indented ? depth + 1 : depth, nesting);
        } else {
            WriteAny(sink, (*elements)[i], indented ? depth + 1 : depth, nesting);
        }
        if (i + 1 < count) {
            sink.Put(",", 1);
            if (indented) {
                sink.Put("\n", 1);
            }
        }
    }
    if (indented && count > 0) {
        sink.Put("\n", 1);
        Indent(sink, depth);
    }
    sink.Put(object ? "}" : "]", 1);
}

void WriteObjectTo(const vxJSONSink& sink, const vxJSONObject& object, int depth, int nesting) {
    WriteContainerTo(sink, &object, nullptr, depth, nesting);
}

void WriteArrayTo(const vxJSONSink& sink, const vxList<vxJSONValue>& elements, int depth, int nesting) {
    WriteContainerTo(sink, nullptr, &elements, depth, nesting);
}

// nesting counts the containers around the value.
void WriteAny(const vxJSONSink& sink, const vxJSONValue& value, int depth, int nesting) {
    switch (value.type) {
        case JSON_BOOL:
            if (value.payload.boolean) {
                sink.Put("true", 4);
            } else {
                sink.Put("false", 5);
            }
            return;
        case JSON_STRING:
            sink.Put("\"", 1);
            PutEscaped(sink, value.payload.string->c_str(), value.payload.string->Length());
            sink.Put("\"", 1);
            return;
        case JSON_NUMBER: PutNumber(sink, value.payload.number); return;
        case JSON_OBJECT: WriteObjectTo(sink, *value.payload.object, depth, nesting + 1); return;
        case JSON_ARRAY: WriteArrayTo(sink, *value.payload.array, depth, nesting + 1); return;
        default: sink.Put("null", 4); return;
    }
}

}  // namespace

void vxJSONWriter::Write(vxStr& out, const vxJSONValue& value, int depth) { WriteAny(StrSink(out), value, depth, 0); }

void vxJSONWriter::Write(vxList<char>& out, const vxJSONValue& value, int depth) {
    vxJSONByteListOutput list(out);
    WriteAny(list.Sink(), value, depth, 0);
}

void vxJSONWriter::Write(vxJSONWriteFunc func, void* userData, const vxJSONValue& value, int depth) {
    WriteAny(vxJSONSink{func, userData}, value, depth, 0);
}

// Every kind of value reaches the same procedure; the names say what the caller has in hand.
void vxJSONWriter::WriteValue(vxStr& out, const vxJSONValue& value, int depth) { Write(out, value, depth); }

void vxJSONWriter::WriteValue(vxList<char>& out, const vxJSONValue& value, int depth) { Write(out, value, depth); }

void vxJSONWriter::WriteValue(vxJSONWriteFunc func, void* userData, const vxJSONValue& value, int depth) {
    Write(func, userData, value, depth);
}

void vxJSONWriter::WriteObject(vxStr& out, const vxJSONObject& object, int depth) {
    WriteObjectTo(StrSink(out), object, depth, 1);
}

void vxJSONWriter::WriteObject(vxList<char>& out, const vxJSONObject& object, int depth) {
    vxJSONByteListOutput list(out);
    WriteObjectTo(list.Sink(), object, depth, 1);
}

void vxJSONWriter::WriteObject(vxJSONWriteFunc func, void* userData, const vxJSONObject& object, int depth) {
    WriteObjectTo(vxJSONSink{func, userData}, object, depth, 1);
}

void vxJSONWriter::WriteArray(vxStr& out, const vxList<vxJSONValue>& array, int depth) {
    WriteArrayTo(StrSink(out), array, depth, 1);
}

void vxJSONWriter::WriteArray(vxList<char>& out, const vxList<vxJSONValue>& array, int depth) {
    vxJSONByteListOutput list(out);
    WriteArrayTo(list.Sink(), array, depth, 1);
}

void vxJSONWriter::WriteArray(vxJSONWriteFunc func, void* userData, const vxList<vxJSONValue>& array, int depth) {
    WriteArrayTo(vxJSONSink{func, userData}, array, depth, 1);
}
