// The draw context's fonts (registration, language folders, the size chosen by scale) and its
// text: measuring, one line with colour escapes and the cursor, and wrapped text in a rectangle.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/RenderSystem.h"
#include "ui/DeviceContextLocal.h"

// Registers fonts, then measures and draws text with them. FindFont adds a set to the shared list,
// SetFont picks one, and SetFontByScale picks its small, medium or large size by these two limits.
// DrawText breaks a text into lines and passes each to DrawTextRun, which walks the characters and
// sends their glyphs through DrawGlyph, where clipping and scaling take place. Characters are read
// in one of two modes: single bytes looked up in a table, or UTF-8 code points for wide fonts.
vxCVar gui_smallFontLimit("gui_smallFontLimit", "0.30", CVF_GUI | CVF_ARCHIVE, "");
vxCVar gui_mediumFontLimit("gui_mediumFontLimit", "0.60", CVF_GUI | CVF_ARCHIVE, "");
vxCVar bren_gui_wideCharLang("bren_gui_wideCharLang", "0", CVF_BOOL | CVF_GUI | CVF_ARCHIVE,
                             "enable wide-character language support");
// Read when FindFont registers a new name, so sets already in the list keep the files they were
// loaded from.
vxCVar bren_gui_useVR3KPLFont(
    "bren_gui_useVR3KPLFont", "", CVF_GUI | CVF_ARCHIVE | CVF_INIT,
    "using VORN3-KPL new fonts instead of old fonts.\n"
    "    0 or empty: disabled\n"
    "    1: map the old fonts to new fonts automatically:\n"
    "        'fonts/an/fontImage_**.dat' to 'newfonts/Arial_Narrow/48.dat'\n"
    "        'fonts/arial/fontImage_**.dat' to 'newfonts/Arial_Narrow/48.dat'\n"
    "        'fonts/bank/fontImage_**.dat' to 'newfonts/BankGothic_Md_BT/48.dat'\n"
    "        'fonts/micro/fontImage_**.dat' to 'newfonts/microgrammadbolext/48.dat'\n"
    "        'fonts/fontImage_**.dat' to 'newfonts/Chainlink_Semi_Bold/48.dat'\n"
    "    other: the name of one new font that replaces every old font, e.g. Chainlink_Semi_Bold,\n"
    "        Arial_Narrow, BankGothic_Md_BT, microgrammadbolext, DFPHeiseiGothicW7, Sarasori_Rg");

vxList<vxFontSet> vxGuiDrawContextLocal::fonts(16);
bool vxGuiDrawContextLocal::wideCharFontLoaded = false;

// Drawn with when no font set exists at all; zero-filled like a set that failed to register.
static vxFontSet emptyFontSet;

// The mask clears the one bit set in a space (0x20), so a '^' before a space or at the end of the
// text is an ordinary character. Since the second byte of an escape is not the terminator, callers
// can skip two bytes without leaving the string.
static bool IsColorEscape(const char* p) { return p[0] == '^' && (static_cast<byte>(p[1]) & 0xdf) != 0; }

// Wide mode: UTF-8 code points, for a wide font with the language switch on and a text that
// has a byte above 0x7F among its first limit bytes (all of them when limit <= 0).
static bool IsWideText(const char* text, int limit) {
    if (!vxGuiDrawContextLocal::IsWideCharFontLoaded() || bren_gui_wideCharLang.GetInteger() == 0) {
        return false;
    }
    for (int i = 0; text[i] && (limit <= 0 || i < limit); i++) {
        if (static_cast<byte>(text[i]) >= 0x80) {
            return true;
        }
    }
    return false;
}

// The character at p (not the terminator) and its length in bytes.
static int NextChar(const char* p, bool wide, uint32_t& code) {
    if (!wide) {
        code = static_cast<byte>(*p);
        return 1;
    }
    int index = 0;
    code = vxStr::UTF8Char(p, index);
    // At least one byte is consumed even if the decoder did not move, so the callers' loops keep
    // advancing.
    return index > 0 ? index : 1;
}

static const vxGlyph& GlyphOf(const vxFontSize& font, uint32_t code, bool wide) {
    return wide ? FontGlyphLookup(font, code) : font.glyphs[code & 255];
}

// A glyph's advance at this scale; a wide glyph the font lacks is measured as '*'.
static float AdvanceOf(const vxFontSize& font, uint32_t code, bool wide, float scale) {
    return wide ? FontGlyphAdvance(font, code, scale) : font.glyphs[code & 255].xSkip * (scale * font.glyphScale);
}

// One line of DrawText: a fixed buffer in single-byte mode (a longer line is cut there), a
// growing string in wide mode.
class vxTextLine {
public:
    // The buffer stays the caller's; it must hold size bytes and outlive the line.
    vxTextLine(char* buffer, int size, bool wideMode) : fixed(buffer), capacity(size), wide(wideMode) { Clear(); }
    void Clear() {
        len = 0;
        fixed[0] = '\0';
        grown.Clear();
    }
    int Length() const { return len; }
    // One byte is kept for the terminator: a capacity of 1024 holds 1023 characters. A wide line
    // is never full.
    bool Full(int bytes) const { return !wide && len + bytes > capacity - 1; }
    // Checks no bounds, so in single-byte mode Full has to be asked first. The terminator is
    // written later, by Cut.
    void Append(const char* p, int bytes) {
        for (int i = 0; i < bytes; i++) {
            if (wide) {
                grown.Append(p[i]);
            } else {
                fixed[len + i] = p[i];
            }
        }
        len += bytes;
    }
    // The line up to its first n bytes.
    const char* Cut(int n) {
        // len is left as it was, so DrawText can still compare its break position with the full
        // length after a cut.
        if (wide) {
            grown.Truncate(n);
            return grown.c_str();
        }
        fixed[n] = '\0';
        return fixed;
    }

private:
    char* fixed;
    int capacity;
    bool wide;
    int len = 0;
    vxStr grown;
};

void vxGuiDrawContextLocal::SetupFonts() {
    fonts.SetGranularity(1);
    // Needed before FindFont runs, because the language is part of the font path.
    fontLanguage = cvarSystem ? cvarSystem->GetCVarString("sys_lang") : "";
    // These languages share the English glyphs; the comparison is case-sensitive on purpose.
    if (fontLanguage == "french" || fontLanguage == "german" || fontLanguage == "spanish" ||
        fontLanguage == "italian") {
        fontLanguage = "english";
    }
    // On an empty list this becomes entry 0, the one Init selects and SetFont falls back to.
    FindFont("fonts");
}

int vxGuiDrawContextLocal::FindFont(const char* name) {
    for (int i = 0; i < fonts.Num(); i++) {
        if (vxStr::CompareNoCase(name, fonts[i].name) == 0) {
            return i;
        }
    }
    vxStr fileName = name;
    // With the language english, fonts/bank becomes fonts/english/bank.
    fileName.Replace("fonts", FormatTempString("fonts/%s", fontLanguage.c_str()));

    vxFontSet blank;
    // Zeroed so that a set that fails to load measures as 0 and has null glyph materials, which
    // DrawGlyph skips.
    memset(&blank, 0, sizeof(blank));
    const int index = fonts.Append(blank);
    bool registered = false;

    const vxStr mode = bren_gui_useVR3KPLFont.GetString();
    vxStr newName;
    if (mode == "1") {
        vxStr base = name;
        // Only the last part of the path decides, so fonts/an and an both map to Arial_Narrow,
        // while the default name fonts takes the last branch.
        base.StripPath();
        if (vxStr::CompareNoCase(base.c_str(), "an") == 0 || vxStr::CompareNoCase(base.c_str(), "arial") == 0) {
            newName = "Arial_Narrow";
        } else if (vxStr::CompareNoCase(base.c_str(), "bank") == 0) {
            newName = "BankGothic_Md_BT";
        } else if (vxStr::CompareNoCase(base.c_str(), "micro") == 0) {
            newName = "microgrammadbolext";
        } else {
            newName = "Chainlink_Semi_Bold";
        }
    } else if (mode.Length() > 0 && mode != "0") {
        newName = mode;
    }
    if (newName.Length() > 0) {
        vxStr newFile = fileName;
        // fonts/english/bank turns into newfonts//bank; the last part is then replaced by the
        // chosen font's name. The slash after newfonts gives StripFilename a place to cut when the
        // name is just fonts.
        newFile.Replace(FormatTempString("fonts/%s", fontLanguage.c_str()), "newfonts/");
        newFile.StripFilename();
        newFile.AppendPath(newName.c_str());
        if (renderSystem->RegisterFont(newFile.c_str(), fonts[index])) {
            common->Printf("Font '%s' using VORN3-KPL new font '%s'.\n", name, newFile.c_str());
            registered = true;
        } else {
            common->Printf("Font '%s' load VORN3-KPL new font '%s' fail, try using default font.\n", name,
                           newFile.c_str());
        }
    }
    // Taken when no replacement font is configured and also when it failed to load; the old font
    // goes into the same entry.
    if (!registered) {
        registered = renderSystem->RegisterFont(fileName.c_str(), fonts[index]);
    }
    if (!registered) {
        // The blank entry stays so indexes already handed out keep their meaning.
        common->Printf("Could not register font %s [%s]\n", name, fileName.c_str());
        return -1;
    }
    vxFontSet& set = fonts[index];
    // Stores the name asked for, not the file loaded, because the lookup at the top compares
    // requests with it.
    vxStr::Copynz(set.name, name, sizeof(set.name));
    // IsWideText tests this flag first, so until a wide font is registered text is read as single
    // bytes whatever the cvar says.
    if (!wideCharFontLoaded &&
        (set.fontInfoSmall.IsWide() || set.fontInfoMedium.IsWide() || set.fontInfoLarge.IsWide())) {
        wideCharFontLoaded = true;
        common->Printf("Wide character font found.\n");
    }
    return index;
}

void vxGuiDrawContextLocal::SetFont(int fontNum) {
    if (fonts.Num() == 0) {
        activeFontSet = nullptr;
        return;
    }
    activeFontSet = &fonts[(fontNum >= 0 && fontNum < fonts.Num()) ? fontNum : 0];
}

// Besides choosing activeFont, copies that size's maxima into the set's maxHeight and maxWidth,
// which MaxCharHeight and MaxCharWidth read right afterwards. They hold the values for the last
// scale asked for.
void vxGuiDrawContextLocal::SetFontByScale(float scale) {
    vxFontSet* set = activeFontSet ? activeFontSet : &emptyFontSet;
    // With the default limits a scale of 0.30 is still small, 0.45 and 0.60 are medium, and
    // anything above is large.
    if (scale <= gui_smallFontLimit.GetFloat()) {
        activeFont = &set->fontInfoSmall;
        set->maxHeight = set->maxHeightSmall;
        set->maxWidth = set->maxWidthSmall;
    } else if (scale > gui_mediumFontLimit.GetFloat()) {
        activeFont = &set->fontInfoLarge;
        set->maxHeight = set->maxHeightLarge;
        set->maxWidth = set->maxWidthLarge;
    } else {
        activeFont = &set->fontInfoMedium;
        set->maxHeight = set->maxHeightMedium;
        set->maxWidth = set->maxWidthMedium;
    }
}

const vxGlyph& vxGuiDrawContextLocal::Glyph(int c) const { return activeFont->glyphs[c & 255]; }

int vxGuiDrawContextLocal::CharWidth(byte c, float scale) {
    SetFontByScale(scale);
    return vxMath::FloatToIntSat(Glyph(c).xSkip * UseScale(scale));
}

// A set that failed to register has sizes of 0; callers divide by these, so at least 1.
int vxGuiDrawContextLocal::MaxCharWidth(float scale) {
    SetFontByScale(scale);
    const vxFontSet* set = activeFontSet ? activeFontSet : &emptyFontSet;
    const int width = vxMath::FloatToIntSat(set->maxWidth * UseScale(scale));
    return width < 1 ? 1 : width;
}

int vxGuiDrawContextLocal::MaxCharHeight(float scale) {
    SetFontByScale(scale);
    const vxFontSet* set = activeFontSet ? activeFontSet : &emptyFontSet;
    const int height = vxMath::FloatToIntSat(set->maxHeight * UseScale(scale));
    return height < 1 ? 1 : height;
}

int vxGuiDrawContextLocal::TextWidth(const char* text, float scale, int limit) {
    if (!text) {
        return 0;
    }
    SetFontByScale(scale);
    const char* p = text;
    if (IsWideText(text, limit)) {
        float width = 0.0f;
        // A character that starts before the limit counts in full, even if its bytes run past it.
        while (*p && (limit <= 0 || p - text < limit)) {
            if (IsColorEscape(p)) {
                p += 2;
                continue;
            }
            uint32_t code;
            p += NextChar(p, true, code);
            width += FontGlyphAdvance(*activeFont, code, scale);
        }
        return vxMath::FloatToIntSat(width);
    }
    int64_t sum = 0;  // a long text of wide glyphs passes INT_MAX
    while (*p && (limit <= 0 || p - text < limit)) {
        if (IsColorEscape(p)) {
            p += 2;
            continue;
        }
        sum += Glyph(static_cast<byte>(*p)).xSkip;
        p++;
    }
    // Converted once for the whole sum, so the fractions add up: two glyphs of 4.6 give 9, where
    // two CharWidth calls give 4 + 4 = 8.
    return vxMath::FloatToIntSat(UseScale(scale) * static_cast<float>(sum));
}

// Gives the height of the tallest glyph present, not the line spacing; a text made of colour
// escapes alone gives 0.
int vxGuiDrawContextLocal::TextHeight(const char* text, float scale, int limit) {
    if (!text) {
        return 0;
    }
    SetFontByScale(scale);
    int len = static_cast<int>(strlen(text));
    if (limit > 0 && limit < len) {
        len = limit;
    }
    // len is 0 only for an empty text, so IsWideText's reading of 0 as no limit makes no
    // difference here.
    if (IsWideText(text, len)) {
        float tallest = 0.0f;
        for (int i = 0; i < len && text[i];) {
            if (IsColorEscape(text + i)) {
                i += 2;
                continue;
            }
            uint32_t code;
            i += NextChar(text + i, true, code);
            const float height = FontGlyphHeight(*activeFont, code, scale);
            if (height > tallest) {
                tallest = height;
            }
        }
        return vxMath::FloatToIntSat(tallest);
    }
    int largest = 0;
    for (int i = 0; i < len; i++) {
        if (IsColorEscape(text + i)) {
            // Skips the '^'; the loop's own increment skips the second byte.
            i++;
            continue;
        }
        const int height = Glyph(static_cast<byte>(text[i])).height;
        if (height > largest) {
            largest = height;
        }
    }
    return vxMath::FloatToIntSat(UseScale(scale) * largest);
}

void vxGuiDrawContextLocal::DrawGlyph(float x, float y, float width, float height, float scale, float s, float t,
                                      float s2, float t2, const vxMaterial* mat) {
    // A font that failed to register has no glyph materials; there is nothing to draw.
    if (!mat) {
        return;
    }
    // The scale passed in already includes the font's glyphScale.
    float w = width * scale;
    float h = height * scale;
    if (ClipToStack(&x, &y, &w, &h, &s, &t, &s2, &t2)) {
        return;
    }
    ScaleToScreen(&x, &y, &w, &h);
    DrawStretchPic(x, y, w, h, s, t, s2, t2, mat);
}

void vxGuiDrawContextLocal::DrawTextCursor(float x, float y, float scale) {
    // Makes the cursor blink: this bit is clear for 16 tics, then set for 16, and the cursor is
    // hidden while it is set.
    if (com_ticNumber & 16) {
        return;
    }
    SetFontByScale(scale);
    const float useScale = UseScale(scale);
    const vxGlyph& g = Glyph(overwriteMode ? '_' : '|');
    // top lifts the glyph above the baseline y. The colour is whatever was last set on the render
    // system, so callers set it first.
    DrawGlyph(x, y - useScale * g.top, static_cast<float>(g.imageWidth), static_cast<float>(g.imageHeight), useScale,
              g.s, g.t, g.s2, g.t2, g.glyph);
}

// cursor is a byte offset into text; -1 draws none.
int vxGuiDrawContextLocal::DrawTextRun(float x, float y, float scale, const vxVec4& color, const char* text,
                                       float adjust, int limit, int, int cursor) {
    SetFontByScale(scale);
    if (!text || color.w == 0.0f) {
        return 0;
    }
    const float useScale = UseScale(scale);
    renderSystem->SetColor(color);
    int len = static_cast<int>(strlen(text));
    if (limit > 0 && limit < len) {
        len = limit;
    }
    const bool wide = IsWideText(text, len);
    int count = 0;
    while (count < len && text[count]) {
        const char* p = text + count;
        if (IsColorEscape(p)) {
            vxVec4 newColor = color;
            // '0' returns to the caller's colour; other characters select by their low four bits,
            // so '1' and 'a' both give index 1. The caller's alpha is kept, so a faded text stays
            // evenly faded.
            if (p[1] != '0') {
                newColor = *vxStr::ColorForIndex(p[1] & 15);
                newColor.w = color.w;
            }
            // An escape takes no width, so a cursor on either of its bytes would fall on the next
            // glyph's position. It is moved back by 0.4 of a caret's advance on the first byte and
            // 0.2 on the second: with an advance of 10, to x - 4 and x - 2.
            const float caretSkip = Glyph('^').xSkip * useScale + adjust;
            if (cursor == count) {
                DrawTextCursor(x - caretSkip * 0.4f, y, scale);
            } else if (cursor == count + 1) {
                renderSystem->SetColor(newColor);
                DrawTextCursor(x - caretSkip * 0.2f, y, scale);
            }
            renderSystem->SetColor(newColor);
            count += 2;
            continue;
        }
        uint32_t code;
        const int bytes = NextChar(p, wide, code);
        const vxGlyph& g = GlyphOf(*activeFont, code, wide);
        DrawGlyph(x, y - useScale * g.top, static_cast<float>(g.imageWidth), static_cast<float>(g.imageHeight),
                  useScale, g.s, g.t, g.s2, g.t2, g.glyph);
        // In wide text only the first byte of a character can match.
        if (cursor == count) {
            DrawTextCursor(x, y, scale);
        }
        x += AdvanceOf(*activeFont, code, wide, scale) + adjust;
        count += bytes;
    }
    // The cursor behind the last character, an offset the loop does not visit.
    if (cursor == len) {
        DrawTextCursor(x, y, scale);
    }
    return count;
}

int vxGuiDrawContextLocal::DrawText(const char* text, float scale, int align, const vxVec4& color,
                                    const vxRectangle& rect, bool wrap, int cursor, bool calcOnly, vxList<int>* breaks,
                                    int limit) {
    const float charSkip = static_cast<float>(MaxCharWidth(scale)) + 1.0f;  // in float: the width may saturate
    const float lineSkip = static_cast<float>(MaxCharHeight(scale));
    SetFontByScale(scale);
    // An estimate by the widest character: a rect 200 wide and a widest character of 9 give 200 /
    // 10 = 20. MaxCharWidth is at least 1, so the divisor is at least 2.
    const int fitting = vxMath::FloatToIntSat(rect.w / charSkip);

    // With calcOnly an empty text goes on, so that breaks still receives its first entry.
    if (!calcOnly && (!text || !*text)) {
        if (cursor == 0) {
            renderSystem->SetColor(color);
            DrawTextCursor(rect.x, rect.y + lineSkip, scale);
        }
        return fitting;
    }
    float y = rect.y + lineSkip;
    if (breaks) {
        breaks->Append(0);
    }
    if (!text) {
        return fitting;
    }

    const bool wide = IsWideText(text, 0);
    char buff[LINE_BUFFER_SIZE];
    vxTextLine line(buff, LINE_BUFFER_SIZE, wide);
    const char* p = text;
    int count = 0;
    // Each pass gathers one line, draws it and moves p to the next. newLine is the number of bytes
    // to keep and newLinePtr the start of the next line, or null if there is none.
    for (;;) {
        line.Clear();
        float textWidth = 0.0f;
        int newLine = 0;
        float newLineWidth = 0.0f;
        const char* newLinePtr = nullptr;
        bool wordBreak = false;
        bool atEnd = false;
        for (;;) {
            const char c = *p;
            if (c == '\n' || c == '\r' || c == '\0') {
                newLine = line.Length();
                newLineWidth = textWidth;
                atEnd = c == '\0';
                newLinePtr = atEnd ? nullptr : p + 1;
                // The two different characters in either order count as one break; two equal ones
                // leave an empty line between them.
                if ((c == '\r' && p[1] == '\n') || (c == '\n' && p[1] == '\r')) {
                    newLinePtr = p + 2;
                }
                wordBreak = false;
                break;
            }
            // Tested before the next character is added, so a line without a break point can
            // exceed rect.w by its last glyph.
            if (textWidth > rect.w) {
                // Without a break point the word is cut here. If the line is still empty, as with
                // a negative rect.w, newLinePtr stays null and the outer loop ends instead of
                // repeating the same position.
                if (line.Length() > 0 && newLine == 0) {
                    newLine = line.Length();
                    newLineWidth = textWidth;
                    newLinePtr = p;
                }
                wordBreak = true;
                break;
            }
            uint32_t code;
            const int bytes = NextChar(p, wide, code);
            // A line that fills the buffer is cut there; the rest starts the next line.
            if (line.Full(bytes)) {
                // If a space was already noted, the line ends there instead and the bytes after it
                // are read again for the next line.
                if (newLine == 0) {
                    newLine = line.Length();
                    newLineWidth = textWidth;
                    newLinePtr = p;
                }
                wordBreak = true;
                break;
            }
            // A wide line keeps the space it breaks at; a single-byte line drops it.
            const bool breakPoint = wrap && (c == ' ' || c == '\t');
            if (breakPoint && !wide) {
                newLine = line.Length();
                newLineWidth = textWidth;
                newLinePtr = p + 1;
            }
            line.Append(p, bytes);
            // True for both bytes of an escape: they go into the line for DrawTextRun to read but
            // add no width. The test p > text keeps p - 1 inside the text.
            const bool escape =
                (c == '^' && (static_cast<byte>(p[1]) & 0xdf) != 0) || (p > text && IsColorEscape(p - 1));
            if (!escape) {
                textWidth += AdvanceOf(*activeFont, code, wide, scale);
            }
            p += bytes;
            if (breakPoint && wide) {
                newLine = line.Length();
                newLineWidth = textWidth;
                newLinePtr = p;
            }
        }

        const float lineWidth = wide ? newLineWidth : static_cast<float>(vxMath::FloatToIntSat(newLineWidth));
        float x = rect.x;
        if (align == DT_RIGHT) {
            x = rect.x + rect.w - lineWidth;
        } else if (align == DT_CENTER) {
            x = rect.x + (rect.w - lineWidth) * 0.5f;
        }
        const char* lineText = line.Cut(line.Length());
        if (wrap || newLine > 0) {
            lineText = line.Cut(newLine);
            // A cut inside a word drops no character, yet the subtraction below assumes one was
            // dropped. With newLine = 10 a cursor of 12 becomes 13 here, and 13 - 11 = 2 is its
            // offset in the next line. A cursor exactly at the cut moves to the start of the next
            // line instead of showing twice.
            if (wordBreak && cursor >= newLine && newLine == line.Length()) {
                cursor++;
            }
        }
        if (!calcOnly) {
            count += DrawTextRun(x, y, scale, color, lineText, 0.0f, 0, 0, cursor);
        }
        if (cursor < newLine) {
            cursor = -1;
        } else if (cursor >= 0) {
            // For 5 bytes ended by a dropped space, cursor 8 becomes 2 in the next line. A cursor
            // on the space becomes -1, having been drawn at the line's end.
            cursor -= newLine + 1;
        }
        if (!wrap) {
            return newLine;
        }
        // count is the number of bytes drawn so far, so the line that crosses the limit is still
        // drawn whole, and with calcOnly the limit has no effect.
        if ((limit != 0 && count > limit) || atEnd) {
            break;
        }
        y += lineSkip + 5.0f;
        // With a line height of 20 and a rect 50 high, the baselines lie at 20 and 45 and the
        // next, 70, is past the bottom. calcOnly continues, so breaks also gets lines that would
        // not be drawn.
        if (!calcOnly && y > rect.y + rect.h) {
            break;
        }
        if (!newLinePtr) {
            break;
        }
        if (breaks) {
            breaks->Append(static_cast<int>(newLinePtr - text));
        }
        p = newLinePtr;
    }
    return fitting;
}

// The list is static, so this removes the fonts for other instances as well. The wide tables are
// freed while their entries still exist, and the two active pointers are reset because they
// pointed into the list.
void vxGuiDrawContextLocal::Shutdown() {
    fontName.Clear();
    clipStack.Clear();
    for (int i = 0; i < fonts.Num(); i++) {
        printf("Free font '%s'.\n", fonts[i].name);
        FreeWideFontTables(&fonts[i]);
    }
    fonts.Clear();
    activeFontSet = nullptr;
    activeFont = nullptr;
    initialized = false;
}
