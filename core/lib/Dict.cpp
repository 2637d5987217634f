// vxDict: pairs of pooled strings, their key hash, the typed getters, the text and stored forms
// and the console reports on the two pools.
#include "core/lib/Dict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/types.h>

#include "core/lib/LibServices.h"
#include "core/math/Angles.h"
#include "core/math/CRC32.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "core/text/Parser.h"

// Key pool first: the pools are destroyed in the opposite order.
vxStrPool vxDict::keyPool;
vxStrPool vxDict::valuePool;

static const int MAX_STORED_TEXT = 1024;  // reading buffer; stored texts hold at most 1023 bytes
static const int MAX_RANDOM_CANDIDATES = 2048;
static const int KEY_HASH_SIZE = 128;
static const int KEY_INDEX_SIZE = 16;
static const int FEW_PAIRS = 8;

// Dictionaries change on one thread at a time, as the pools they share require.
static uint64_t lastChangeCount = 0;

// Keys are filed under the pools' index hash, folded (see vxTextIndexHash): a pooled key carries
// it already.
static int KeyHash(const char* key) { return vxTextIndexHash(key, true); }
static int KeyHash(const vxPoolStr* key) {
    VX_ASSERT(key->FoldedHash() == KeyHash(key->c_str()));
    return key->FoldedHash();
}

// The index of the pair whose key is the text, looked up under the text's key hash; -1 for none.
// A bucket's keys of another hash are passed over without comparing their texts.
static int FindPairIndex(const vxList<vxKeyValue>& pairs, const vxHashIndex& keyHash, const char* key, int hash) {
    for (int i = keyHash.First(hash); i != -1; i = keyHash.Next(i)) {
        const vxPoolStr& stored = static_cast<const vxPoolStr&>(pairs[i].GetKey());
        if (stored.FoldedHash() == hash && vxStr::CompareNoCase(stored.c_str(), key) == 0) {
            return i;
        }
    }
    return -1;
}

// Appends the pair under its key's hash; true when the pairs now outnumber the buckets.
static bool FilePair(vxList<vxKeyValue>& pairs, vxHashIndex& keyHash, const vxKeyValue& kv, int hash) {
    keyHash.Add(hash, pairs.Append(kv));
    return pairs.Num() > keyHash.GetHashSize();
}

vxDict::vxDict() : pairs(16), changeCount(0) {
    keyHash.SetGranularity(16);
    keyHash.ClearFree(KEY_HASH_SIZE, KEY_INDEX_SIZE);
    Changed();
}

vxDict::vxDict(const vxDict& other) : vxDict() { *this = other; }

// The storage goes with the dictionary: only the strings need letting go.
vxDict::~vxDict() { ReleaseStrings(); }

void vxDict::ReleaseStrings() {
    for (int i = 0; i < pairs.Num(); i++) {
        keyPool.FreeString(pairs[i].key);
        valuePool.FreeString(pairs[i].value);
    }
}

void vxDict::Changed() { changeCount = ++lastChangeCount; }

void vxDict::AppendPair(const vxPoolStr* key, const vxPoolStr* value) {
    vxKeyValue kv;
    kv.key = key;
    kv.value = value;
    if (FilePair(pairs, keyHash, kv, KeyHash(key))) {
        GrowKeyHash();
    }
}

// The usual dictionary stays within its 128 buckets. A very large one doubles them whenever it
// outgrows them, so its lookups keep short chains instead of walking hundreds of keys.
void vxDict::GrowKeyHash() {
    keyHash.ClearFree(keyHash.GetHashSize() * 2, keyHash.GetIndexSize());
    for (int i = 0; i < pairs.Num(); i++) {
        keyHash.Add(KeyHash(pairs[i].key), i);
    }
}

// The new value is taken before the old is released, so setting a key to its own value never
// destroys the string on the way.
void vxDict::ReplaceValue(int index, const vxPoolStr* value) {
    const vxPoolStr* old = pairs[index].value;
    pairs[index].value = value;
    valuePool.FreeString(old);
}

vxDict& vxDict::operator=(const vxDict& other) {
    if (this == &other) {
        return *this;
    }
    Clear();
    pairs = other.pairs;
    keyHash = other.keyHash;
    for (int i = 0; i < pairs.Num(); i++) {
        pairs[i].key = keyPool.CopyString(pairs[i].key);
        pairs[i].value = valuePool.CopyString(pairs[i].value);
    }
    Changed();
    return *this;
}

void vxDict::Copy(const vxDict& other) {
    if (this == &other) {
        return;
    }
    const int count = other.pairs.Num();
    // Every key is looked up before anything changes here.
    vxList<int> found(16);
    if (pairs.Num() > 0 && count > 0) {
        found.Resize(count);
        for (int i = 0; i < count; i++) {
            found.Append(FindKeyIndex(other.pairs[i].key->c_str()));
        }
    }
    for (int i = 0; i < count; i++) {
        const vxKeyValue& kv = other.pairs[i];
        const int index = found.Num() > 0 ? found[i] : -1;
        if (index != -1) {
            ReplaceValue(index, valuePool.CopyString(kv.value));
        } else {
            AppendPair(keyPool.CopyString(kv.key), valuePool.CopyString(kv.value));
        }
    }
    Changed();
}

void vxDict::TransferKeyValues(vxDict& other) {
    if (this == &other) {
        return;
    }
    if (other.pairs.Num() > 0 && other.pairs[0].key->GetPool() != &keyPool) {
        vxLib::FatalError("vxDict::TransferKeyValues: can't transfer values across a DLL boundary");
    }
    // The other's storage moves here whole, with the references its pairs hold; it takes the
    // emptied storage of ours in exchange, ready to be filled again.
    Clear();
    pairs.Swap(other.pairs);
    keyHash.Swap(other.keyHash);
    other.Changed();
    Changed();
}

bool vxDict::GiveStorageTo(vxDict& spare) {
    if (this == &spare || spare.pairs.Num() > 0 || spare.pairs.NumAllocated() > 0 ||
        keyHash.GetHashSize() != KEY_HASH_SIZE) {
        return false;
    }
    Clear();
    pairs.Swap(spare.pairs);
    keyHash.Swap(spare.keyHash);
    spare.Changed();
    return true;
}

void vxDict::SetDefaults(const vxDict& other) {
    for (int i = 0; i < other.pairs.Num(); i++) {
        const vxKeyValue& kv = other.pairs[i];
        if (FindKey(kv.key->c_str()) == nullptr) {
            AppendPair(keyPool.CopyString(kv.key), valuePool.CopyString(kv.value));
        }
    }
    Changed();
}

void vxDict::Clear() {
    // A dictionary of the usual size keeps its storage: it is cleared to be filled again (a
    // restore, a respawn), and freeing and allocating its three blocks was most of the cost.
    // A grown table is freed and falls back to the usual bucket count. The hash is emptied while
    // the keys, which carry their hashes, are still held.
    const bool keepStorage = keyHash.GetHashSize() == KEY_HASH_SIZE;
    if (keepStorage) {
        EmptyKeyHash();
    }
    ReleaseStrings();
    Changed();
    if (keepStorage) {
        pairs.SetNum(0);
        return;
    }
    pairs.Clear();
    keyHash.ClearFree(KEY_HASH_SIZE, keyHash.GetIndexSize());
}

// A few pairs leave their own buckets, newest first so that each is at the head of its chain:
// emptying every bucket of the table costs more than the pairs' few.
void vxDict::EmptyKeyHash() {
    if (pairs.Num() > FEW_PAIRS) {
        keyHash.Clear();
        return;
    }
    for (int i = pairs.Num() - 1; i >= 0; i--) {
        keyHash.Remove(KeyHash(pairs[i].key), i);
    }
}

void vxDict::Print() const {
    for (int i = 0; i < pairs.Num(); i++) {
        vxLib::Printf("%s = %s\n", pairs[i].key->c_str(), pairs[i].value->c_str());
    }
}

// Shared strings are counted again for every pair that holds them.
size_t vxDict::Allocated() const {
    size_t total = static_cast<size_t>(pairs.NumAllocated()) * sizeof(vxKeyValue);
    total += static_cast<size_t>(keyHash.GetHashSize() + keyHash.GetIndexSize()) * sizeof(int);
    for (int i = 0; i < pairs.Num(); i++) {
        total += sizeof(vxKeyValue) + 2 * sizeof(vxPoolStr);
        total += pairs[i].key->HeapSize() + pairs[i].value->HeapSize();
    }
    return total;
}

static int ComparePairKeys(const void* a, const void* b) {
    return vxStr::Compare(static_cast<const vxKeyValue*>(a)->GetKey().c_str(),
                          static_cast<const vxKeyValue*>(b)->GetKey().c_str());
}

unsigned int vxDict::Checksum() const {
    const int count = pairs.Num();
    vxKeyValue* sorted = new vxKeyValue[count > 0 ? count : 1];
    for (int i = 0; i < count; i++) {
        sorted[i] = pairs[i];
    }
    qsort(sorted, static_cast<size_t>(count), sizeof(sorted[0]), ComparePairKeys);
    unsigned int crc;
    CRC32_InitChecksum(crc);
    for (int i = 0; i < count; i++) {
        const vxStr& key = sorted[i].GetKey();
        const vxStr& value = sorted[i].GetValue();
        CRC32_UpdateChecksum(crc, key.c_str(), key.Length());
        CRC32_UpdateChecksum(crc, value.c_str(), value.Length());
    }
    CRC32_FinishChecksum(crc);
    delete[] sorted;
    return crc;
}

void vxDict::Set(const char* key, const char* value) {
    if (key == nullptr || key[0] == '\0') {
        return;
    }
    if (value == nullptr) {
        value = "";
    }
    SetPair(key, static_cast<int>(strlen(key)), value, static_cast<int>(strlen(value)));
}

void vxDict::Set(const char* key, int keyLength, const char* value, int valueLength) {
    VX_ASSERT(key != nullptr && value != nullptr);
    if (keyLength > 0) {
        SetPair(key, keyLength, value, valueLength);
    }
}

// One hash of the key serves the lookup, the key pool and the filing: all fold case alike.
void vxDict::SetPair(const char* key, int keyLength, const char* value, int valueLength) {
    Changed();
    // A key pooled lately carries its hash: a refilled dictionary hashes none of its keys.
    const vxPoolStr* recentKey = keyPool.FindRecent(key, keyLength);
    const int hash = recentKey != nullptr ? recentKey->FoldedHash() : vxTextIndexHash(key, keyLength, true);
    const int index = FindPairIndex(pairs, keyHash, key, hash);
    const vxPoolStr* pooledValue = valuePool.AllocString(value, valueLength);
    if (index != -1) {
        ReplaceValue(index, pooledValue);
        return;
    }
    vxKeyValue kv;
    kv.key = recentKey != nullptr ? keyPool.CopyString(recentKey) : keyPool.AllocString(key, keyLength, hash);
    kv.value = pooledValue;
    if (FilePair(pairs, keyHash, kv, hash)) {
        GrowKeyHash();
    }
}

void vxDict::Delete(const char* key) {
    if (key == nullptr) {
        return;
    }
    const int hash = KeyHash(key);
    const int i = FindPairIndex(pairs, keyHash, key, hash);
    if (i == -1) {
        return;
    }
    Changed();
    keyPool.FreeString(pairs[i].key);
    valuePool.FreeString(pairs[i].value);
    pairs.RemoveIndex(i);
    keyHash.RemoveIndex(hash, i);
}

const vxKeyValue* vxDict::FindKey(const char* key) const { return FindKey(vxDictKey(key)); }

const vxKeyValue* vxDict::FindKey(const vxDictKey& key) const {
    const char* text = key.Text();
    if (text == nullptr || text[0] == '\0') {
        vxLib::DeveloperWarning("vxDict::FindKey: empty key");
        return nullptr;
    }
    const int index = FindPairIndex(pairs, keyHash, text, key.Hash());
    return index != -1 ? &pairs[index] : nullptr;
}

int vxDict::FindKeyIndex(const char* key) const {
    if (key == nullptr || key[0] == '\0') {
        vxLib::DeveloperWarning("vxDict::FindKeyIndex: empty key");
        return -1;
    }
    return FindPairIndex(pairs, keyHash, key, KeyHash(key));
}

// A lastMatch that is not one of our pairs starts the search at the second pair.
const vxKeyValue* vxDict::MatchPrefix(const char* prefix, const vxKeyValue* lastMatch) const {
    const int length = static_cast<int>(strlen(prefix));
    int start = 0;
    if (lastMatch != nullptr) {
        start = 1;
        for (int i = 0; i < pairs.Num(); i++) {
            if (pairs[i] == *lastMatch) {
                start = i + 1;
                break;
            }
        }
    }
    for (int i = start; i < pairs.Num(); i++) {
        if (vxStr::CompareNoCaseN(pairs[i].key->c_str(), prefix, length) == 0) {
            return &pairs[i];
        }
    }
    return nullptr;
}

// The candidates are the matches in list order, at most the first 2048; the seed advances
// only when there is one.
const char* vxDict::RandomPrefix(const char* prefix, int& seed) const {
    const int length = static_cast<int>(strlen(prefix));
    const char* candidates[MAX_RANDOM_CANDIDATES];
    int count = 0;
    for (int i = 0; i < pairs.Num() && count < MAX_RANDOM_CANDIDATES; i++) {
        if (vxStr::CompareNoCaseN(pairs[i].key->c_str(), prefix, length) == 0) {
            candidates[count++] = pairs[i].value->c_str();
        }
    }
    if (count == 0) {
        return "";
    }
    const unsigned int next = static_cast<unsigned int>(seed) * 69069u + 1u;
    seed = static_cast<int>(next);
    return candidates[(next & 0x7FFFu) % static_cast<unsigned int>(count)];
}

const char* vxDict::ValueOrDefault(const vxDictKey& key, const char* defaultString, bool& found) const {
    const vxKeyValue* kv = FindKey(key);
    found = kv != nullptr;
    return found ? kv->value->c_str() : defaultString;
}

// Most defaults and many values are a few plain digits ("0", "70"): read without the C library.
// Seven digits stay below 2^24, so the float is exactly what atof gives too.
static bool SmallWholeText(const char* text, int& value) {
    value = 0;
    int i = 0;
    for (; text[i] >= '0' && text[i] <= '9'; i++) {
        if (i == 7) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return i > 0 && text[i] == '\0';
}

float vxDict::FloatValue(const char* text) {
    int value;
    return SmallWholeText(text, value) ? static_cast<float>(value) : static_cast<float>(atof(text));
}

int vxDict::IntValue(const char* text) {
    int value;
    return SmallWholeText(text, value) ? value : atoi(text);
}

bool vxDict::BoolValue(const char* text) { return IntValue(text) != 0; }

// The number getters read a null default as "0".
static const char* NumberDefault(const char* defaultString) { return defaultString ? defaultString : "0"; }

const char* vxDict::GetString(const char* key, const char* defaultString) const {
    return GetString(vxDictKey(key), defaultString);
}

const char* vxDict::GetString(const vxDictKey& key, const char* defaultString) const {
    bool found;
    return ValueOrDefault(key, defaultString, found);
}

bool vxDict::GetFloat(const char* key, const char* defaultString, float& out) const {
    bool found;
    out = FloatValue(ValueOrDefault(vxDictKey(key), NumberDefault(defaultString), found));
    return found;
}

bool vxDict::GetInt(const char* key, const char* defaultString, int& out) const {
    bool found;
    out = IntValue(ValueOrDefault(vxDictKey(key), NumberDefault(defaultString), found));
    return found;
}

bool vxDict::GetBool(const char* key, const char* defaultString, bool& out) const {
    bool found;
    out = BoolValue(ValueOrDefault(vxDictKey(key), NumberDefault(defaultString), found));
    return found;
}

float vxDict::GetFloat(const char* key, const char* defaultString) const {
    return GetFloat(vxDictKey(key), defaultString);
}

int vxDict::GetInt(const char* key, const char* defaultString) const { return GetInt(vxDictKey(key), defaultString); }

bool vxDict::GetBool(const char* key, const char* defaultString) const {
    return GetBool(vxDictKey(key), defaultString);
}

float vxDict::GetFloat(const vxDictKey& key, const char* defaultString) const {
    bool found;
    return FloatValue(ValueOrDefault(key, NumberDefault(defaultString), found));
}

int vxDict::GetInt(const vxDictKey& key, const char* defaultString) const {
    bool found;
    return IntValue(ValueOrDefault(key, NumberDefault(defaultString), found));
}

bool vxDict::GetBool(const vxDictKey& key, const char* defaultString) const {
    bool found;
    return BoolValue(ValueOrDefault(key, NumberDefault(defaultString), found));
}

vxVec3 vxDict::VectorValue(const char* text) {
    vxVec3 value(0.0f, 0.0f, 0.0f);
    sscanf(text, "%f %f %f", &value.x, &value.y, &value.z);
    return value;
}

vxAngles vxDict::AnglesValue(const char* text) {
    vxAngles value;
    value.Zero();
    sscanf(text, "%f %f %f", &value.pitch, &value.yaw, &value.roll);
    return value;
}

// Components the text does not supply keep the value set before parsing.
bool vxDict::GetAngles(const char* key, const char* defaultString, vxAngles& out) const {
    bool found;
    const char* text = ValueOrDefault(vxDictKey(key), defaultString ? defaultString : "0 0 0", found);
    out = AnglesValue(text);
    return found;
}

bool vxDict::GetVector(const char* key, const char* defaultString, vxVec3& out) const {
    bool found;
    const char* text = ValueOrDefault(vxDictKey(key), defaultString ? defaultString : "0 0 0", found);
    out = VectorValue(text);
    return found;
}

bool vxDict::GetVec2(const char* key, const char* defaultString, vxVec2& out) const {
    bool found;
    const char* text = ValueOrDefault(vxDictKey(key), defaultString ? defaultString : "0 0", found);
    out.Set(0.0f, 0.0f);
    sscanf(text, "%f %f", &out.x, &out.y);
    return found;
}

bool vxDict::GetVec4(const char* key, const char* defaultString, vxVec4& out) const {
    bool found;
    const char* text = ValueOrDefault(vxDictKey(key), defaultString ? defaultString : "0 0 0 0", found);
    out.Set(0.0f, 0.0f, 0.0f, 0.0f);
    sscanf(text, "%f %f %f %f", &out.x, &out.y, &out.z, &out.w);
    return found;
}

bool vxDict::GetMatrix(const char* key, const char* defaultString, vxMat3& out) const {
    bool found;
    const char* text = ValueOrDefault(vxDictKey(key), defaultString ? defaultString : "1 0 0 0 1 0 0 0 1", found);
    out.Identity();
    sscanf(text, "%f %f %f %f %f %f %f %f %f", &out[0].x, &out[0].y, &out[0].z, &out[1].x, &out[1].y, &out[1].z,
           &out[2].x, &out[2].y, &out[2].z);
    return found;
}

// The reader stops at the end of the text: an unclosed list is an error, not a loop.
bool vxDict::Parse(vxParser& parser) {
    if (!parser.ExpectTokenString("{")) {
        return false;
    }
    vxToken token;
    vxToken value;
    if (!parser.ReadToken(&token)) {
        parser.Error("Unexpected end of file");
        return false;
    }
    bool duplicates = false;
    while (token.type != TOKEN_PUNCTUATION || token != "}") {
        if (token.type != TOKEN_STRING) {
            parser.Error("Expected quoted string, but found '%s'", token.c_str());
        }
        if (!parser.ReadToken(&value)) {
            parser.Error("Unexpected end of file");
            return false;
        }
        if (FindKey(token.c_str()) != nullptr) {
            parser.Warning("'%s' already defined", token.c_str());
            duplicates = true;
        }
        if (token.Length() > 0) {
            Set(token.c_str(), value.c_str());
        }
        if (!parser.ReadToken(&token)) {
            parser.Error("Unexpected end of file");
            return false;
        }
    }
    return !duplicates;
}

static void WriteStoredText(vxLibFile* f, const vxStr& text) {
    if (text.Length() >= MAX_STORED_TEXT - 1) {
        vxLib::Error("vxDict::WriteToFileHandle: bad string");
    }
    f->Write(text.c_str(), text.Length() + 1);
}

void vxDict::WriteToFileHandle(vxLibFile* f) const {
    byte count[4];
    WriteLittleUInt32(count, static_cast<uint32_t>(pairs.Num()));
    f->Write(count, 4);
    for (int i = 0; i < pairs.Num(); i++) {
        WriteStoredText(f, *pairs[i].key);
        WriteStoredText(f, *pairs[i].value);
    }
}

// Reads one NUL-terminated text into a buffer of MAX_STORED_TEXT bytes. Save games can be cut
// short, so the end of the file is an error like a missing terminator.
static void ReadStoredText(vxLibFile* f, char* text, int pair, int count) {
    for (int i = 0; i < MAX_STORED_TEXT; i++) {
        if (f->Read(&text[i], 1) != 1) {
            vxLib::Error("vxDict::ReadFromFileHandle: file '%s' ended in pair %d of %d", f->GetName(), pair + 1, count);
        }
        if (text[i] == '\0') {
            return;
        }
    }
    vxLib::Error("vxDict::ReadFromFileHandle: bad string");
}

// The count is never trusted for an allocation: pairs are read one by one until it is reached
// or the data runs out.
void vxDict::ReadFromFileHandle(vxLibFile* f) {
    Clear();
    byte countBytes[4];
    if (f->Read(countBytes, 4) != 4) {
        vxLib::Error("vxDict::ReadFromFileHandle: file '%s' ended before the pair count", f->GetName());
    }
    const int count = static_cast<int>(ReadLittleUInt32(countBytes));
    char key[MAX_STORED_TEXT];
    char value[MAX_STORED_TEXT];
    for (int i = 0; i < count; i++) {
        ReadStoredText(f, key, i, count);
        ReadStoredText(f, value, i, count);
        if (key[0] != '\0') {
            Set(key, value);
        }
    }
}

void vxDict::Init() {
    keyPool.SetCaseSensitive(false);
    valuePool.SetCaseSensitive(true);
}

void vxDict::Shutdown() {
    keyPool.Clear();
    valuePool.Clear();
}

void vxDict::ShowMemoryUsage(const vxCmdArgs&) {
    vxLib::Printf("%5zd KB in %d keys\n", static_cast<ssize_t>(keyPool.Size() >> 10), keyPool.Num());
    vxLib::Printf("%5zd KB in %d values\n", static_cast<ssize_t>(valuePool.Size() >> 10), valuePool.Num());
}

static int ComparePoolStrings(const void* a, const void* b) {
    return vxStr::CompareNoCase((*static_cast<const vxPoolStr* const*>(a))->c_str(),
                                (*static_cast<const vxPoolStr* const*>(b))->c_str());
}

// Prints the pool's texts in case-insensitive order, then the count with its noun.
static void ListPool(const vxStrPool& pool, const char* noun) {
    vxList<const vxPoolStr*> sorted(16);
    for (int i = 0; i < pool.Num(); i++) {
        sorted.Append(pool[i]);
    }
    if (sorted.Num() > 1) {
        qsort(&sorted[0], static_cast<size_t>(sorted.Num()), sizeof(sorted[0]), ComparePoolStrings);
    }
    for (int i = 0; i < sorted.Num(); i++) {
        vxLib::Printf("%s\n", sorted[i]->c_str());
    }
    vxLib::Printf("%5d %s\n", sorted.Num(), noun);
}

void vxDict::ListKeys(const vxCmdArgs&) { ListPool(keyPool, "keys"); }

void vxDict::ListValues(const vxCmdArgs&) { ListPool(valuePool, "values"); }
