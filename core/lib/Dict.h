// vxDict: the ordered key/value dictionary of spawn arguments, entity definitions, GUI state and
// server and user information. Dictionaries own no texts: keys and values are references into
// two global string pools, so a text shared by many dictionaries exists once. Keys are compared
// without case, values exactly.
#ifndef VX_CORE_LIB_DICT_H
#define VX_CORE_LIB_DICT_H

#include <cstddef>
#include <cstdint>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/StrPool.h"

class vxAngles;
class vxCmdArgs;
class vxLibFile;
class vxMat3;
class vxParser;
class vxVec2;
class vxVec3;
class vxVec4;

// One pair: a key of the key pool and a value of the value pool.
class vxKeyValue {
    friend class vxDict;

public:
    vxKeyValue() : key(nullptr), value(nullptr) {}

    const vxStr& GetKey() const { return *key; }
    const vxStr& GetValue() const { return *value; }
    bool operator==(const vxKeyValue& other) const { return key == other.key && value == other.value; }

private:
    const vxPoolStr* key;
    const vxPoolStr* value;
};

// A key looked up often, its folded hash computed once (e.g. a file-scope constant).
class vxDictKey {
public:
    explicit vxDictKey(const char* name) : text(name), hash(name ? vxTextIndexHash(name, true) : 0) {}
    const char* Text() const { return text; }
    int Hash() const { return hash; }

private:
    const char* text;
    int hash;
};

class vxDict {
public:
    vxDict();
    vxDict(const vxDict& other);
    ~vxDict();

    vxDict& operator=(const vxDict& other);
    // Adds the other's pairs, overwriting the values of keys already present.
    void Copy(const vxDict& other);
    // Moves the other's pairs here without touching the pools; the other ends empty, with the
    // storage this one had.
    void TransferKeyValues(vxDict& other);
    // When the spare is empty and holds no storage of its own, and this one's is of the usual
    // size, lets go of the pairs and hands the storage over, for the spare's next filling to
    // take without allocating; otherwise nothing changes. True when handed over.
    bool GiveStorageTo(vxDict& spare);
    // Adds the other's pairs whose keys are missing here.
    void SetDefaults(const vxDict& other);
    void Clear();
    void Print() const;
    size_t Allocated() const;
    // CRC-32 of the pairs sorted by key.
    unsigned int Checksum() const;

    // A null or empty key does nothing.
    void Set(const char* key, const char* value);
    // The same for a reader that has both lengths (strlen of each) already.
    void Set(const char* key, int keyLength, const char* value, int valueLength);
    void Delete(const char* key);

    // A new number after every change, never shared by two dictionaries: a lookup remembered
    // with it, found or not, holds while the number is the same.
    uint64_t ChangeCount() const { return changeCount; }

    int GetNumKeyVals() const { return pairs.Num(); }
    const vxKeyValue* GetKeyVal(int index) const { return index >= 0 && index < pairs.Num() ? &pairs[index] : nullptr; }
    // The pointer stays valid until the dictionary changes.
    const vxKeyValue* FindKey(const char* key) const;
    const vxKeyValue* FindKey(const vxDictKey& key) const;
    int FindKeyIndex(const char* key) const;
    // The next pair after lastMatch (or the first) whose key starts with the prefix.
    const vxKeyValue* MatchPrefix(const char* prefix, const vxKeyValue* lastMatch = nullptr) const;
    // The value of a random pair whose key starts with the prefix, "" when none does.
    const char* RandomPrefix(const char* prefix, int& seed) const;

    // Each parses the key's value, or the default text when the key is missing, and answers
    // whether the key exists.
    const char* GetString(const char* key, const char* defaultString = "") const;
    bool GetFloat(const char* key, const char* defaultString, float& out) const;
    bool GetInt(const char* key, const char* defaultString, int& out) const;
    bool GetBool(const char* key, const char* defaultString, bool& out) const;
    bool GetAngles(const char* key, const char* defaultString, vxAngles& out) const;
    bool GetVector(const char* key, const char* defaultString, vxVec3& out) const;
    bool GetVec2(const char* key, const char* defaultString, vxVec2& out) const;
    bool GetVec4(const char* key, const char* defaultString, vxVec4& out) const;
    bool GetMatrix(const char* key, const char* defaultString, vxMat3& out) const;
    float GetFloat(const char* key, const char* defaultString = "0") const;
    int GetInt(const char* key, const char* defaultString = "0") const;
    bool GetBool(const char* key, const char* defaultString = "0") const;
    // The same with the key's hash taken once.
    const char* GetString(const vxDictKey& key, const char* defaultString = "") const;
    float GetFloat(const vxDictKey& key, const char* defaultString = "0") const;
    int GetInt(const vxDictKey& key, const char* defaultString = "0") const;
    bool GetBool(const vxDictKey& key, const char* defaultString = "0") const;
    // The number getters' reading of a value text, for a pair found another way.
    static float FloatValue(const char* text);
    static int IntValue(const char* text);
    static bool BoolValue(const char* text);
    // Components the text does not supply are zero.
    static vxVec3 VectorValue(const char* text);
    static vxAngles AnglesValue(const char* text);

    // Reads "{" "key" "value" ... "}" through the preprocessor, so defines and includes work;
    // false when a key occurred twice or the text is broken.
    bool Parse(vxParser& parser);

    // The stored form of save games and demos: the pair count, then each key and value as a
    // NUL-terminated text, little-endian.
    void WriteToFileHandle(vxLibFile* f) const;
    void ReadFromFileHandle(vxLibFile* f);

    // Library start and stop.
    static void Init();
    static void Shutdown();

    // Handlers of "showDictMemory", "listDictKeys" and "listDictValues"; the engine core
    // registers them with its common commands.
    static void ShowMemoryUsage(const vxCmdArgs& args);
    static void ListKeys(const vxCmdArgs& args);
    static void ListValues(const vxCmdArgs& args);

    static vxStrPool keyPool;
    static vxStrPool valuePool;

private:
    vxList<vxKeyValue> pairs;
    vxHashIndex keyHash;
    uint64_t changeCount;

    void Changed();
    // Lets go of every pair's key and value, leaving the pairs listed.
    void ReleaseStrings();

    void AppendPair(const vxPoolStr* key, const vxPoolStr* value);
    void SetPair(const char* key, int keyLength, const char* value, int valueLength);
    void ReplaceValue(int index, const vxPoolStr* value);
    void GrowKeyHash();
    // Empties the key hash of the pairs still listed.
    void EmptyKeyHash();
    // The value text for a getter: the pair's when the key exists, else the default.
    const char* ValueOrDefault(const vxDictKey& key, const char* defaultString, bool& found) const;
};

#endif
