// JSON documents in memory: vxJSONValue, a tagged value whose objects and arrays own their
// children; vxJSONObject, an object's members in first-insertion order behind a table of hash
// chains that is made with the first member and doubles as members come; the reader that builds trees from text, the
// writer that prints them and the path lookup that walks them.
#ifndef VX_CORE_TEXT_JSON_H
#define VX_CORE_TEXT_JSON_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxLexer;
class vxJSONObject;

// Value types.
enum { JSON_NULL = 0, JSON_STRING = 1, JSON_BOOL = 2, JSON_NUMBER = 3, JSON_OBJECT = 4, JSON_ARRAY = 5 };

// Number forms: they choose how the writer prints a number.
enum { JSON_NUMBER_INTEGER = 1, JSON_NUMBER_FRACTION = 2, JSON_NUMBER_EXPONENT = 4 };

struct vxJSONNumber {
    int form;
    float floatValue;
    int intValue;
};

// A plain record: copies are shallow and destruction releases nothing. Whoever holds the root
// of a tree calls Clear once to free it.
class vxJSONValue {
public:
    vxJSONValue() : type(JSON_NULL) { payload.number = vxJSONNumber{0, 0.0f, 0}; }

    void FreeData();
    void Clear();
    bool IsNull() const { return type == JSON_NULL; }
    int GetType() const { return type; }
    int GetNumberForm() const { return type == JSON_NUMBER ? payload.number.form : 0; }

    // Const queries; a miss answers sharedNull, 0, 0.0, false or a null pointer.
    int Size() const;
    const vxJSONValue& At(int index) const;
    char CharAt(int index) const;
    const vxJSONValue& Member(const char* key) const;
    const char* GetString() const;
    bool IsTrue() const;
    int GetInt() const;
    float GetFloat() const;
    const vxList<vxJSONValue>& GetArray() const;
    const vxJSONObject& GetObject() const;
    vxList<vxStr> Keys() const;
    vxList<int> Indexes() const;

    // Writable access; a value of another type is converted first.
    vxStr& StringRef();
    byte& BoolRef();
    int& IntRef();
    float& FloatRef();
    vxList<vxJSONValue>& ArrayRef();
    vxJSONObject& ObjectRef();
    vxJSONValue& ElementRef(int index);
    char& CharRef(int index);
    vxJSONValue& MemberRef(const char* key);

    // Path lookup (a.b[2].c); prints why on standard output and answers null on failure.
    static vxJSONValue* FindPath(vxJSONValue* root, const char* path, char separator);
    static bool FindPathStep(vxJSONValue** current, const char* key);

    // What a missed const lookup returns; its content lasts only until the next lookup.
    static vxJSONValue sharedNull;

    int type;
    union {
        byte boolean;
        vxStr* string;
        vxJSONObject* object;
        vxList<vxJSONValue>* array;
        vxJSONNumber number;
    } payload;

    // Frees a string now, or queues a container for FreeData's work list.
    void ReleaseLater(vxList<vxJSONValue>& pending) const;

private:
    static const vxJSONValue& Missed();
    void MakeType(int newType);
};

struct vxJSONNode {
    vxStr key;
    vxJSONValue value;
    vxJSONNode* next;         // the chain
    vxJSONNode* nextInOrder;  // every node of the object in insertion order, for freeing
};

class vxJSONObject {
public:
    static const int FIRST_TABLE_SIZE = 4;

    vxJSONObject();
    // Frees the nodes left, their keys and the table; member values are the caller's to free.
    ~vxJSONObject();
    vxJSONObject(const vxJSONObject&) = delete;
    vxJSONObject& operator=(const vxJSONObject&) = delete;

    // The value under the key, created as null (and the key appended) when missing.
    vxJSONValue& FindOrAdd(const char* key);
    // The same, telling whether the key was there already.
    vxJSONValue& FindOrAdd(const char* key, bool* existed);
    // The value under the key, or null when there is none.
    const vxJSONValue* Find(const char* key) const;
    vxJSONValue* Find(const char* key) {
        return const_cast<vxJSONValue*>(static_cast<const vxJSONObject*>(this)->Find(key));
    }
    int Num() const { return keys.Num(); }
    // Frees every node; member strings are freed and member containers queued for FreeData.
    void ReleaseMembers(vxList<vxJSONValue>& pending);

    static int HashKey(const char* key);

    vxList<vxStr> keys;  // every key once, in order of first insertion
    vxJSONNode** table;  // tableSize chains, each in ascending key order; null while empty
    int tableSize;
    int numNodes;
    int mask;
    vxJSONNode* firstNode;
    vxJSONNode* lastNode;

private:
    void GrowTable();
};

// The output function of the writer's third kind; its result is ignored. The text need not
// end at the given length.
typedef int (*vxJSONWriteFunc)(void* userData, const char* text, int length);

// Prints trees as JSON text: indented from a depth of 0 or more, compact for a negative depth.
class vxJSONWriter {
public:
    static void Write(vxStr& out, const vxJSONValue& value, int depth);
    static void Write(vxList<char>& out, const vxJSONValue& value, int depth);
    static void Write(vxJSONWriteFunc func, void* userData, const vxJSONValue& value, int depth);

    static void WriteValue(vxStr& out, const vxJSONValue& value, int depth);
    static void WriteValue(vxList<char>& out, const vxJSONValue& value, int depth);
    static void WriteValue(vxJSONWriteFunc func, void* userData, const vxJSONValue& value, int depth);

    static void WriteObject(vxStr& out, const vxJSONObject& object, int depth);
    static void WriteObject(vxList<char>& out, const vxJSONObject& object, int depth);
    static void WriteObject(vxJSONWriteFunc func, void* userData, const vxJSONObject& object, int depth);

    static void WriteArray(vxStr& out, const vxList<vxJSONValue>& array, int depth);
    static void WriteArray(vxList<char>& out, const vxList<vxJSONValue>& array, int depth);
    static void WriteArray(vxJSONWriteFunc func, void* userData, const vxList<vxJSONValue>& array, int depth);
};

// Reads JSON text into a tree. The target is written only when a whole value was read; it
// should be null, since whatever it held is overwritten, not freed.
class vxJSONParser {
public:
    // Objects and arrays nested deeper than this are refused rather than read recursively.
    static const int MAX_DEPTH = 256;
    // A document whose tree would hold more than MemoryBound of its length (by the reader's
    // count of what it allocates) is refused rather than read until memory runs out. The
    // costliest shape, arrays of one number, takes about 120 bytes a text byte.
    static const int MAX_BYTES_PER_TEXT_BYTE = 160;
    static const int MAX_BYTES_BESIDES_TEXT = 1 << 16;
    static int64_t MemoryBound(int64_t textLength);

    // Through a lexer, bound by the text it has left.
    static bool Parse(vxJSONValue& target, vxLexer& lexer);
    // The text needs no terminator: reading stops at the length or at a zero byte.
    static bool ParseText(vxJSONValue& target, const char* text, int length);
    // The same with a bound of the caller's.
    static bool ParseTextWithin(vxJSONValue& target, const char* text, int length, int64_t maxBytes);
    static bool ParseFile(vxJSONValue& target, const char* fileName);
    static bool ParseObject(vxJSONValue& target, vxLexer& lexer);
    static bool ParseArray(vxJSONValue& target, vxLexer& lexer);
    static bool ParseValue(vxJSONValue& target, vxLexer& lexer);
};

// One number from the lexer's tokens (the lexer splits -1.5E-3 into five of them).
bool ParseJSONNumber(vxJSONValue& value, vxLexer& lexer);

#endif
