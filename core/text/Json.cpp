// The JSON value tree: release, const queries that answer the shared null on a miss, writable
// access that converts the value, and the object's key table.
#include "core/text/Json.h"

#include <cstdio>

vxJSONValue vxJSONValue::sharedNull;

namespace {

bool OwnsContainer(const vxJSONValue& value) { return value.type == JSON_OBJECT || value.type == JSON_ARRAY; }

// The size a list of granularity 16 reaches by appending count elements one by one; sizing it
// at once spares copying a long list over and over.
int RoundUp16(int count) { return (count + 15) / 16 * 16; }

}  // namespace

// A work list that doubles, so freeing a wide tree does not copy its list over and over.
// Strings are freed on the spot; only containers wait in the list.
void vxJSONValue::ReleaseLater(vxList<vxJSONValue>& pending) const {
    if (type == JSON_STRING) {
        delete payload.string;
    } else if (OwnsContainer(*this)) {
        if (pending.Num() == pending.NumAllocated() && pending.Num() > 0) {
            pending.SetGranularity(pending.Num());
        }
        pending.Append(*this);
    }
}

// ---- release ----

// Iterative, so a tree built in code to any depth is freed without deep recursion.
void vxJSONValue::FreeData() {
    if (type == JSON_STRING) {
        delete payload.string;
        return;
    }
    if (!OwnsContainer(*this)) {
        return;
    }
    vxList<vxJSONValue> pending(16);
    pending.Append(*this);
    while (pending.Num() > 0) {
        const vxJSONValue value = pending[pending.Num() - 1];
        pending.RemoveIndex(pending.Num() - 1);
        if (value.type == JSON_ARRAY) {
            vxList<vxJSONValue>& elements = *value.payload.array;
            for (int i = 0; i < elements.Num(); i++) {
                elements[i].ReleaseLater(pending);
            }
            delete value.payload.array;
        } else {
            value.payload.object->ReleaseMembers(pending);
            delete value.payload.object;
        }
    }
}

void vxJSONValue::Clear() {
    FreeData();
    type = JSON_NULL;
    payload.boolean = 0;
}

void vxJSONValue::MakeType(int newType) {
    FreeData();
    type = newType;
}

const vxJSONValue& vxJSONValue::Missed() {
    sharedNull.Clear();  // also drops an empty list or object GetArray or GetObject left there
    return sharedNull;
}

// ---- const queries ----

int vxJSONValue::Size() const {
    switch (type) {
        case JSON_STRING: return payload.string->Length();
        case JSON_OBJECT: return payload.object->keys.Num();
        case JSON_ARRAY: return payload.array->Num();
        default: return 0;
    }
}

const vxJSONValue& vxJSONValue::At(int index) const {
    if (type != JSON_ARRAY) {
        return Missed();
    }
    const vxList<vxJSONValue>& elements = *payload.array;
    if (index < 0) {
        index += elements.Num();
    }
    if (index < 0 || index >= elements.Num()) {
        return Missed();
    }
    return elements[index];
}

char vxJSONValue::CharAt(int index) const {
    if (type != JSON_STRING) {
        return 0;
    }
    const vxStr& text = *payload.string;
    if (index < 0) {
        index += text.Length();
    }
    if (index < 0 || index >= text.Length()) {
        return 0;
    }
    return text[index];
}

// The key list and the table name the same keys, so the table alone answers the lookup.
const vxJSONValue& vxJSONValue::Member(const char* key) const {
    if (type != JSON_OBJECT || !key) {
        return Missed();
    }
    const vxJSONValue* member = payload.object->Find(key);
    return member ? *member : Missed();
}

const char* vxJSONValue::GetString() const { return type == JSON_STRING ? payload.string->c_str() : nullptr; }

bool vxJSONValue::IsTrue() const {
    switch (type) {
        case JSON_STRING: return payload.string->Length() > 0;
        case JSON_BOOL: return payload.boolean != 0;
        case JSON_NUMBER: return payload.number.floatValue != 0.0f;  // a NaN counts as true
        case JSON_OBJECT:
        case JSON_ARRAY: return true;
        default: return false;
    }
}

int vxJSONValue::GetInt() const { return type == JSON_NUMBER ? payload.number.intValue : 0; }

float vxJSONValue::GetFloat() const { return type == JSON_NUMBER ? payload.number.floatValue : 0.0f; }

const vxList<vxJSONValue>& vxJSONValue::GetArray() const {
    if (type == JSON_ARRAY) {
        return *payload.array;
    }
    if (sharedNull.type != JSON_ARRAY) {
        sharedNull.MakeType(JSON_ARRAY);
        sharedNull.payload.array = new vxList<vxJSONValue>(16);
    }
    return *sharedNull.payload.array;
}

const vxJSONObject& vxJSONValue::GetObject() const {
    if (type == JSON_OBJECT) {
        return *payload.object;
    }
    if (sharedNull.type != JSON_OBJECT) {
        sharedNull.MakeType(JSON_OBJECT);
        sharedNull.payload.object = new vxJSONObject;
    }
    return *sharedNull.payload.object;
}

vxList<vxStr> vxJSONValue::Keys() const {
    vxList<vxStr> keys(16);
    if (type == JSON_OBJECT) {
        keys = payload.object->keys;
        keys.SetGranularity(16);
    } else if (type == JSON_ARRAY || type == JSON_STRING) {
        const int count = Size();
        keys.Resize(RoundUp16(count));
        for (int i = 0; i < count; i++) {
            char text[16];
            snprintf(text, sizeof(text), "%d", i);
            keys.Append(vxStr(text));
        }
    }
    return keys;
}

vxList<int> vxJSONValue::Indexes() const {
    vxList<int> indexes(16);
    const int count = Size();
    indexes.Resize(RoundUp16(count));
    for (int i = 0; i < count; i++) {
        indexes.Append(i);
    }
    return indexes;
}

// ---- writable access ----

vxStr& vxJSONValue::StringRef() {
    if (type != JSON_STRING) {
        MakeType(JSON_STRING);
        payload.string = new vxStr;
    }
    return *payload.string;
}

byte& vxJSONValue::BoolRef() {
    if (type != JSON_BOOL) {
        MakeType(JSON_BOOL);
        payload.boolean = 0;
    }
    return payload.boolean;
}

int& vxJSONValue::IntRef() {
    if (type != JSON_NUMBER) {
        MakeType(JSON_NUMBER);
        payload.number = vxJSONNumber{JSON_NUMBER_INTEGER, 0.0f, 0};
    }
    return payload.number.intValue;
}

float& vxJSONValue::FloatRef() {
    if (type != JSON_NUMBER) {
        MakeType(JSON_NUMBER);
        payload.number = vxJSONNumber{JSON_NUMBER_FRACTION | JSON_NUMBER_EXPONENT, 0.0f, 0};
    }
    return payload.number.floatValue;
}

vxList<vxJSONValue>& vxJSONValue::ArrayRef() {
    if (type != JSON_ARRAY) {
        MakeType(JSON_ARRAY);
        payload.array = new vxList<vxJSONValue>(16);
    }
    return *payload.array;
}

vxJSONObject& vxJSONValue::ObjectRef() {
    if (type != JSON_OBJECT) {
        MakeType(JSON_OBJECT);
        payload.object = new vxJSONObject;
    }
    return *payload.object;
}

vxJSONValue& vxJSONValue::ElementRef(int index) {
    vxList<vxJSONValue>& elements = ArrayRef();
    if (index < 0) {
        index += elements.Num();
        if (index < 0) {
            index = 0;
        }
    }
    if (index >= elements.Num()) {
        // Sized at once to what growing step by step would end with, then filled with nulls.
        const int granularity = elements.GetGranularity() > 0 ? elements.GetGranularity() : 16;
        const int needed = index + 1;
        if (needed > elements.NumAllocated()) {
            elements.Resize((needed + granularity - 1) / granularity * granularity);
        }
        while (elements.Num() < needed) {
            elements.Append(vxJSONValue());
        }
    }
    return elements[index];
}

char& vxJSONValue::CharRef(int index) {
    vxStr& text = StringRef();
    if (index < 0) {
        index += text.Length();
        if (index < 0) {
            index = 0;
        }
    }
    if (index >= text.Length()) {
        text.Reserve(index + 2);  // one allocation instead of one per 32 bytes
        while (index >= text.Length()) {
            text.Append('\0');
        }
    }
    return text[index];
}

vxJSONValue& vxJSONValue::MemberRef(const char* key) { return ObjectRef().FindOrAdd(key ? key : ""); }

// ---- objects ----

// No table until the first member: a document can hold millions of empty objects.
vxJSONObject::vxJSONObject()
    : keys(4), table(nullptr), tableSize(0), numNodes(0), mask(0), firstNode(nullptr), lastNode(nullptr) {}

vxJSONObject::~vxJSONObject() {
    for (vxJSONNode* node = firstNode; node;) {
        vxJSONNode* next = node->nextInOrder;
        delete node;
        node = next;
    }
    delete[] table;
}

// Walks the nodes in insertion order, so freeing touches neither the chains nor the keys.
void vxJSONObject::ReleaseMembers(vxList<vxJSONValue>& pending) {
    vxJSONNode* node = firstNode;
    while (node) {
        vxJSONNode* next = node->nextInOrder;
        node->value.ReleaseLater(pending);
        delete node;
        node = next;
    }
    firstNode = nullptr;
    lastNode = nullptr;
    numNodes = 0;
    delete[] table;  // its chains named the nodes just freed
    table = nullptr;
    tableSize = 0;
    mask = 0;
}

// The sum of byte * (119 + position), bytes unsigned; wrapping keeps long keys defined.
int vxJSONObject::HashKey(const char* key) {
    unsigned int hash = 0;
    for (unsigned int i = 0; key[i]; i++) {
        hash += static_cast<unsigned char>(key[i]) * (119u + i);
    }
    return static_cast<int>(hash & 0x7fffffffu);
}

// Doubles the chains (the first table has FIRST_TABLE_SIZE) and files every node again in
// insertion order; each chain stays in ascending key order.
void vxJSONObject::GrowTable() {
    const int newSize = tableSize > 0 ? tableSize * 2 : FIRST_TABLE_SIZE;
    delete[] table;
    table = new vxJSONNode*[newSize]();
    tableSize = newSize;
    mask = newSize - 1;
    for (vxJSONNode* node = firstNode; node; node = node->nextInOrder) {
        vxJSONNode** link = &table[HashKey(node->key.c_str()) & mask];
        while (*link && vxStr::Compare((*link)->key.c_str(), node->key.c_str()) < 0) {
            link = &(*link)->next;
        }
        node->next = *link;
        *link = node;
    }
}

const vxJSONValue* vxJSONObject::Find(const char* key) const {
    if (!table) {
        return nullptr;
    }
    for (const vxJSONNode* node = table[HashKey(key) & mask]; node; node = node->next) {
        const int order = vxStr::Compare(node->key.c_str(), key);
        if (order == 0) {
            return &node->value;
        }
        if (order > 0) {
            break;  // chains are sorted: the key is not there
        }
    }
    return nullptr;
}

vxJSONValue& vxJSONObject::FindOrAdd(const char* key) {
    bool existed;
    return FindOrAdd(key, &existed);
}

// A key missing from the table is missing from the key list too, so it is appended without
// searching the list.
vxJSONValue& vxJSONObject::FindOrAdd(const char* key, bool* existed) {
    // Chains of two on average: growing first keeps the walk below valid.
    if (numNodes >= tableSize * 2) {
        if (const vxJSONValue* found = Find(key)) {
            *existed = true;
            return *const_cast<vxJSONValue*>(found);
        }
        GrowTable();
    }
    vxJSONNode** link = &table[HashKey(key) & mask];
    for (; *link; link = &(*link)->next) {
        const int order = vxStr::Compare((*link)->key.c_str(), key);
        if (order == 0) {
            *existed = true;
            return (*link)->value;
        }
        if (order > 0) {
            break;
        }
    }
    keys.Append(vxStr(key));
    vxJSONNode* node = new vxJSONNode;
    node->key = key;
    node->next = *link;
    *link = node;
    node->nextInOrder = nullptr;
    if (lastNode) {
        lastNode->nextInOrder = node;
    } else {
        firstNode = node;
    }
    lastNode = node;
    numNodes++;
    *existed = false;
    return node->value;
}
