// vxLangDict: the language dictionary, mapping string-table identifiers ("#str_" and digits) to
// localised texts, read from and written to the ".lang" string table files.
#ifndef VX_CORE_LIB_LANGDICT_H
#define VX_CORE_LIB_LANGDICT_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxLangKeyValue {
public:
    vxStr key;
    vxStr value;
};

class vxLangDict {
public:
    vxLangDict();
    ~vxLangDict();

    // Drops every entry; keeps the hash storage and the base identifier.
    void Clear();
    // Reads a string table through the file system and the lexer; without clear the file's
    // entries join those present.
    bool Load(const char* fileName, bool clear = true);
    // Reads a string table from memory with a scanner of its own; the dictionary is not cleared.
    bool LoadFromBuffer(const char* buffer, int length, const char* name);
    void Save(const char* fileName) const;

    // The text of an identifier; any other text comes back unchanged.
    const char* GetString(const char* str) const;
    // The identifier of an entry holding the text, made when needed; excluded texts come back
    // unchanged.
    const char* AddString(const char* str);
    void AddKeyVal(const char* key, const char* val);
    // True for texts that are not to be localised.
    bool ExcludeString(const char* str) const;
    int GetNextId() const;
    int GetNumKeyVals() const { return entries.Num(); }
    // Null for an index outside 0 to count-1.
    const vxLangKeyValue* GetKeyVal(int index) const {
        return index >= 0 && index < entries.Num() ? &entries[index] : nullptr;
    }

    // The smallest number handed out to new identifiers.
    void SetBaseID(int id) { baseId = id; }
    int GetBaseID() const { return baseId; }

private:
    vxLangDict(const vxLangDict&) = delete;
    vxLangDict& operator=(const vxLangDict&) = delete;

    static int GetHashKey(const char* str);
    void AddEntry(const char* key, const char* val);
    bool ReadBufferPair(const char* text, int length, const char* name, int& pos, int& line);

    vxList<vxLangKeyValue> entries;
    vxHashIndex numberHash;
    int baseId;
};

#endif
