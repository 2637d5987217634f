// Window variables: the typed, named properties of a GUI window, each holding its own value or
// bound to a key of its GUI's state dictionary, which it then reads and writes through.
#ifndef VX_UI_WINVAR_H
#define VX_UI_WINVAR_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "ui/Rectangle.h"

class vxDict;
class vxFile;
class vxMaterial;
class vxWindow;

// The concrete class of a variable, for the callers that must tell them apart (the expression
// parser and the registers); vxWinBackground answers WINVAR_BACKGROUND but is a vxWinStr.
enum vxWinVarKind {
    WINVAR_BOOL,
    WINVAR_STR,
    WINVAR_INT,
    WINVAR_FLOAT,
    WINVAR_RECTANGLE,
    WINVAR_VEC2,
    WINVAR_VEC4,
    WINVAR_BACKGROUND
};

class vxWinVar {
public:
    vxWinVar();
    virtual ~vxWinVar();
    vxWinVar(const vxWinVar&) = delete;
    vxWinVar& operator=(const vxWinVar&) = delete;

    // Binds the variable ("gui::key") or sets its value from the text.
    virtual void Init(const char* text, vxWindow* win);
    virtual void Set(const char* text) = 0;
    virtual void Update() = 0;
    virtual const char* c_str() const = 0;
    virtual int Size() const;
    virtual void WriteToSaveGame(vxFile* file) const;
    // False, with the value left as it was, when the record is cut short or its length is bad.
    virtual bool ReadFromSaveGame(vxFile* file);
    virtual float x() const = 0;
    virtual vxWinVarKind Kind() const = 0;

    void SetName(const char* newName);
    // The state key, resolved anew at every access ("*key" reads the key's value as the key).
    const char* GetName() const;
    const char* GetRawName() const { return name; }
    void SetGuiInfo(vxDict* dict, const char* newName);
    vxDict* GetDict() const { return guiDict; }
    bool GetEval() const { return eval; }
    void SetEval(bool value) { eval = value; }

    // The base record's size in the memory listing: the same on every host.
    static constexpr int RECORD_SIZE = 16;

protected:
    // The key a bound read uses, or null when the read must leave the value alone (no name, no
    // dictionary, an indirection that cannot be resolved, an empty key).
    const char* KeyForUpdate() const;
    // Writes the text under the resolved key when the variable is bound.
    void WriteState(const char* text) const;
    // The state text under the resolved key, or null when the key is missing; bound only.
    const char* ReadState() const;

    vxDict* guiDict;
    char* name;
    bool eval;
};

class vxWinBool : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data ? 1.0f : 0.0f; }
    vxWinVarKind Kind() const override { return WINVAR_BOOL; }

    // Assignment writes the new value to the state when bound.
    vxWinBool& operator=(bool value);
    operator bool() const { return data; }
    // Sets the value only (the registers' copy back).
    void SetValue(bool value) { data = value; }

private:
    bool data = false;
};

class vxWinStr : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override { return data.c_str(); }
    int Size() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data.Length() ? 1.0f : 0.0f; }
    vxWinVarKind Kind() const override { return WINVAR_STR; }

    vxWinStr& operator=(const char* text);
    const vxStr& Value() const { return data; }
    int Length() const { return data.Length(); }

protected:
    vxStr data;
};

class vxWinInt : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    // An integer reads as 0 here; only a late-resolved vector operation can ask.
    float x() const override { return 0.0f; }
    vxWinVarKind Kind() const override { return WINVAR_INT; }

    vxWinInt& operator=(int value);
    operator int() const { return data; }
    void SetValue(int value) { data = value; }

private:
    int data = 0;
};

class vxWinFloat : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data; }
    vxWinVarKind Kind() const override { return WINVAR_FLOAT; }

    vxWinFloat& operator=(float value);
    operator float() const { return data; }
    void SetValue(float value) { data = value; }

private:
    float data = 0.0f;
};

class vxWinRectangle : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data.x; }
    vxWinVarKind Kind() const override { return WINVAR_RECTANGLE; }

    vxWinRectangle& operator=(const vxRectangle& value);
    const vxRectangle& Value() const { return data; }
    void SetValue(const vxRectangle& value) { data = value; }

private:
    vxRectangle data;
};

class vxWinVec2 : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data.x; }
    vxWinVarKind Kind() const override { return WINVAR_VEC2; }

    vxWinVec2& operator=(const vxVec2& value);
    const vxVec2& Value() const { return data; }
    void SetValue(const vxVec2& value) { data = value; }

private:
    vxVec2 data = vxVec2(0.0f, 0.0f);
};

class vxWinVec4 : public vxWinVar {
public:
    void Init(const char* text, vxWindow* win) override;
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    float x() const override { return data.x; }
    vxWinVarKind Kind() const override { return WINVAR_VEC4; }

    vxWinVec4& operator=(const vxVec4& value);
    const vxVec4& Value() const { return data; }
    void SetValue(const vxVec4& value) { data = value; }

private:
    vxVec4 data = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
};

// A material name; the inherited text is filled only by Init, the name lives in its own text.
class vxWinBackground : public vxWinStr {
public:
    void Set(const char* text) override;
    void Update() override;
    const char* c_str() const override { return materialName.c_str(); }
    int Size() const override;
    void WriteToSaveGame(vxFile* file) const override;
    bool ReadFromSaveGame(vxFile* file) override;
    vxWinVarKind Kind() const override { return WINVAR_BACKGROUND; }

    vxWinBackground& operator=(const char* text);
    const vxStr& MaterialName() const { return materialName; }
    // The owning window's material pointer, written whenever the name changes; not owned.
    void SetMaterialPtr(const vxMaterial** slot) { materialSlot = slot; }

private:
    void ResolveMaterial();

    vxStr materialName;
    const vxMaterial** materialSlot = nullptr;
};

// Variables set, updated or bound together; does not own them.
class vxWinVarList {
public:
    void Append(vxWinVar* var) { list.Append(var); }
    int Num() const { return list.Num(); }
    vxWinVar* operator[](int index) const { return list[index]; }
    void Set(const char* text);
    void Update();
    // Binds every member and makes its current value text its name (a key name binds to the key).
    void SetGuiInfo(vxDict* dict);

private:
    vxList<vxWinVar*> list;
};

// Text save records shared by the text kinds and the windows: a 4-byte little-endian length, then
// the characters. A length of 0 or less restores an empty text.
void WriteSaveGameText(vxFile* file, const vxStr& text);
// Whether a record length read from the stream can be honoured.
bool SaveGameLengthFits(vxFile* file, int len);
bool ReadSaveGameText(vxFile* file, vxStr& text);

#endif
