// The PDA's declarations: a PDA lists the names of its e-mails, audio logs and videos; an
// e-mail, a video and an audio log each describe one item. The game adds picked-up items to a
// PDA at run time and drops the added e-mails and videos again on a restart.
#ifndef VX_FRAMEWORK_DECLS_DECLPDA_H
#define VX_FRAMEWORK_DECLS_DECLPDA_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/decls/DeclManager.h"

class vxDeclEmail : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override {}
    size_t Size() const override { return sizeof(vxDeclEmail); }
    void List() const override;
    void Print() const override;

    vxStr text;
    vxStr subject;
    vxStr date;
    vxStr to;
    vxStr from;
    vxStr image;
};

class vxDeclVideo : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override {}
    size_t Size() const override { return sizeof(vxDeclVideo); }
    void List() const override;
    void Print() const override;

    vxStr preview;
    vxStr video;
    vxStr displayName;
    vxStr info;
    vxStr audio;
};

class vxDeclAudio : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override {}
    size_t Size() const override { return sizeof(vxDeclAudio); }
    void List() const override;
    void Print() const override;

    vxStr audio;
    vxStr displayName;
    vxStr info;
    vxStr preview;
};

class vxDeclPDA : public vxDecl {
public:
    const char* DefaultDefinition() const override;
    bool Parse(const char* text, int textLength) override;
    void FreeData() override;
    size_t Size() const override { return sizeof(vxDeclPDA); }
    void List() const override;
    void Print() const override;

    // Each adds the name when a declaration of it exists (and, when unique, the list lacks it).
    virtual void AddVideo(const char* name, bool unique = true) const;
    virtual void AddAudio(const char* name, bool unique = true) const;
    virtual void AddEmail(const char* name, bool unique = true) const;
    // Drops the e-mails and videos beyond those the text listed; added audio logs stay.
    virtual void RemoveAddedEmailsAndVideos() const;
    virtual int GetNumVideos() const { return videos.Num(); }
    virtual int GetNumAudios() const { return audios.Num(); }
    virtual int GetNumEmails() const { return emails.Num(); }
    // Null for an index out of range or a name no declaration has.
    virtual const vxDeclVideo* GetVideoByIndex(int index) const;
    virtual const vxDeclAudio* GetAudioByIndex(int index) const;
    virtual const vxDeclEmail* GetEmailByIndex(int index) const;
    virtual void SetSecurity(const char* text) const { security = text; }

    const char* GetPdaName() const { return pdaName.c_str(); }
    const char* GetFullName() const { return fullName.c_str(); }
    const char* GetIcon() const { return icon.c_str(); }
    const char* GetID() const { return pdaIdent.c_str(); }
    const char* GetPost() const { return post.c_str(); }
    const char* GetTitle() const { return title.c_str(); }
    const char* GetSecurity() const { return security.c_str(); }
    int GetTextEmailCount() const { return textEmailCount; }
    int GetTextVideoCount() const { return textVideoCount; }

private:
    // The run-time lists change on a declaration the game reaches through const lookups.
    mutable vxList<vxStr> videos;
    mutable vxList<vxStr> audios;
    mutable vxList<vxStr> emails;
    vxStr pdaName;
    vxStr fullName;
    vxStr icon;
    vxStr pdaIdent;
    vxStr post;
    vxStr title;
    mutable vxStr security;
    int textEmailCount = 0;
    int textVideoCount = 0;
};

#endif
