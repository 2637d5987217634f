// The back end's drawing of the debug tables over a 3D view: lines, stroke-font texts and
// polygons in world space, with immediate-mode GL.
#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Entry points the shared tables do not carry; fetched once, null when missing.
struct debugGL_t {
    // Set on the first LoadDebugGL call whether or not the entries were found, so a null pointer
    // stays null and each use has to test it.
    bool loaded = false;
    void(APIENTRY* LineWidth)(GLfloat) = nullptr;
    void(APIENTRY* Color3fv)(const GLfloat*) = nullptr;
};

debugGL_t dgl;

// T is deduced from the table member passed in, so the looked-up address is cast to exactly that
// member's signature. The lookup is by name, and a wrong name or a wrongly declared member would
// not be caught by the compiler.
template <typename T>
void Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
}

void LoadDebugGL() {
    if (dgl.loaded) {
        return;
    }
    dgl.loaded = true;
    Fetch(dgl.LineWidth, "glLineWidth");
    Fetch(dgl.Color3fv, "glColor3fv");
}

// Without the entry point the width stays as it is and lines are still drawn.
void LineWidth(float width) {
    if (dgl.LineWidth) {
        dgl.LineWidth(width);
    }
}

// The cast to unsigned keeps bytes above 127 from turning negative where char is signed. Both ends
// of the range are included.
bool InGlyphRange(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= STROKE_FONT_FIRST_CHAR && u <= STROKE_FONT_LAST_CHAR;
}

// Does no check of its own: the character must have passed InGlyphRange, or the index falls
// outside the glyph array.
const strokeGlyph_t& GlyphOf(char c) {
    return strokeFontGlyphs[static_cast<unsigned char>(c) - STROKE_FONT_FIRST_CHAR];
}

// Sum of the advances of the characters up to the end of the line (a newline or the end).
float LineWidthInUnits(const char* line, float scale) {
    // Characters without a glyph add nothing here and do not move the pen in RB_StrokeTextVertices
    // either, so the measured width matches what is drawn. With scale 0.5, advances of 10 and 12
    // give 11.
    float width = 0.0f;
    for (const char* p = line; *p && *p != '\n'; p++) {
        if (InGlyphRange(*p)) {
            width += scale * static_cast<float>(GlyphOf(*p).advance);
        }
    }
    return width;
}

// Steps 1 to 3 shared by lines and texts: world space, no texture, line mode and width, and
// the depth test off unless the variable asks to keep it. True when the depth test was turned off.
bool BeginDebugLines() {
    LoadDebugGL();
    RB_LoadWorldSpace();
    vxImage::UnbindCurrentUnit();
    // The setting is held to 1 to 10: 0 becomes 1 and 25 becomes 10.
    int width = r_debugLineWidth.GetInteger();
    if (width < 1) {
        width = 1;
    } else if (width > 10) {
        width = 10;
    }
    GL_State(GLSTATE_POLYMODE_LINE);
    LineWidth(static_cast<float>(width));
    const bool depthOff = !r_debugLineDepthTest.GetBool();
    if (depthOff) {
        qgl.Disable(GL_DEPTH_TEST);
    }
    return depthOff;
}

// Puts back the width and the state bits only. The depth test is re-enabled by the callers between
// their two passes, using what BeginDebugLines returned.
void EndDebugLines() {
    LineWidth(1.0f);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
}

// Adapts glVertex3fv to the sink signature of RB_StrokeTextVertices. The context is unused, and
// the call is valid only between Begin and End.
void SendVertex(void*, const vxVec3& vertex) { bgl.Vertex3fv(vertex.ToFloatPtr()); }

// Sends only the lines whose flag matches, all in one Begin/End pair. Two calls with opposite
// flags therefore draw each line once, and the depth test can be switched between them, which GL
// does not allow inside a pair.
void SendLines(bool depthTest) {
    qgl.Begin(GL_LINES);
    for (int i = 0; i < rb_debugLines.count; i++) {
        const debugLine_t& line = rb_debugLines.entries[i];
        if (line.depthTest != depthTest) {
            continue;
        }
        bgl.Color4fv(line.color.ToFloatPtr());
        bgl.Vertex3fv(line.start.ToFloatPtr());
        bgl.Vertex3fv(line.end.ToFloatPtr());
    }
    qgl.End();
}

// Opens no Begin/End here, because RB_DrawStrokeText opens one for each text and pairs cannot be
// nested.
void SendTexts(bool depthTest) {
    for (int i = 0; i < rb_debugText.count; i++) {
        const debugText_t& text = rb_debugText.entries[i];
        if (text.depthTest == depthTest) {
            RB_DrawStrokeText(text.text.c_str(), text.origin, text.scale, text.color, text.viewAxis, text.align);
        }
    }
}

}  // namespace

// A length of 0 measures the whole string and a negative one gives 0. Unlike LineWidthInUnits this
// does not stop at a newline, so a text of several lines yields the sum of their widths.
float RB_StrokeTextWidth(const char* text, float scale, int length) {
    if (!text || !*text || length < 0) {
        return 0.0f;
    }
    float width = 0.0f;
    // A length past the terminator stops at it rather than reading beyond the string.
    for (int i = 0; text[i] && (length == 0 || i < length); i++) {
        if (InGlyphRange(text[i])) {
            width += scale * static_cast<float>(GlyphOf(text[i]).advance);
        }
    }
    return width;
}

// Emits vertices strictly in pairs, one pair per segment, which is what GL_LINES expects of the
// sink. Text runs along minus axis[1] and glyphs rise along axis[2].
void RB_StrokeTextVertices(const char* text, const vxVec3& origin, float scale, const vxMat3& axis, int align,
                           strokeVertexSink_t sink, void* context) {
    if (!text || !*text) {
        return;
    }
    const char* line = text;
    for (int n = 0;; n++) {
        // Each line starts again from the origin, n line heights down, so the alignment shift of
        // one line does not carry into the next.
        vxVec3 pen = origin - axis[2] * (static_cast<float>(n * STROKE_FONT_LINE_HEIGHT) * scale);
        if (align == 1) {
            pen += axis[1] * (0.5f * LineWidthInUnits(line, scale));
        } else if (align == 2) {
            pen += axis[1] * LineWidthInUnits(line, scale);
        }
        const char* p = line;
        for (; *p && *p != '\n'; p++) {
            if (!InGlyphRange(*p)) {
                continue;
            }
            const strokeGlyph_t& glyph = GlyphOf(*p);
            // Points A, B, (-1, -1), C, D give the segments AB and CD; the pairs touching the
            // marker are skipped. A glyph with fewer than two points draws nothing but still
            // advances the pen.
            for (int v = 0; v + 1 < glyph.numVerts; v++) {
                const int32_t* a = glyph.points[v];
                const int32_t* b = glyph.points[v + 1];
                if ((a[0] == -1 && a[1] == -1) || (b[0] == -1 && b[1] == -1)) {
                    continue;  // the pen is lifted between these two
                }
                sink(context,
                     pen - axis[1] * (static_cast<float>(a[0]) * scale) + axis[2] * (static_cast<float>(a[1]) * scale));
                sink(context,
                     pen - axis[1] * (static_cast<float>(b[0]) * scale) + axis[2] * (static_cast<float>(b[1]) * scale));
            }
            pen -= axis[1] * (static_cast<float>(glyph.advance) * scale);
        }
        // The inner loop stops at a newline or at the terminator, and only a newline leaves
        // another line to read.
        if (*p != '\n') {
            return;
        }
        line = p + 1;
    }
}

void RB_DrawStrokeText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                       int align) {
    if (!text || !*text) {
        return;
    }
    LoadDebugGL();
    qgl.Begin(GL_LINES);
    // Takes three components, so the alpha of the colour is ignored, whereas SendLines passes all
    // four. If the entry is missing, the text takes the current GL colour.
    if (dgl.Color3fv) {
        dgl.Color3fv(color.ToFloatPtr());
    }
    RB_StrokeTextVertices(text, origin, scale, viewAxis, align, SendVertex, nullptr);
    qgl.End();
}

// Lines that ignore depth go first, while the test is off; it must be back on before the second
// pass. With r_debugLineDepthTest set it is never turned off, and both passes are depth-tested.
void RB_DrawDebugLines() {
    const bool depthOff = BeginDebugLines();
    SendLines(false);
    if (depthOff) {
        qgl.Enable(GL_DEPTH_TEST);
    }
    SendLines(true);
    EndDebugLines();
}

void RB_DrawDebugTexts() {
    const bool depthOff = BeginDebugLines();
    SendTexts(false);
    if (depthOff) {
        qgl.Enable(GL_DEPTH_TEST);
    }
    SendTexts(true);
    EndDebugLines();
}

void RB_DrawDebugPolygons() {
    if (rb_debugPolygons.count == 0) {
        return;
    }
    RB_LoadWorldSpace();
    vxImage::UnbindCurrentUnit();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_STENCIL_TEST);
    qgl.Enable(GL_DEPTH_TEST);
    const bool filled = r_debugPolygonFilled.GetBool();
    // GL applies each offset switch only to polygons rasterised in the matching mode, so this has
    // to follow the same setting as the GL_State call below. The same value is disabled at the
    // end.
    const GLenum offset = filled ? GL_POLYGON_OFFSET_FILL : GL_POLYGON_OFFSET_LINE;
    if (filled) {
        GL_State(GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLSTATE_DEPTHMASK);
    } else {
        GL_State(GLSTATE_POLYMODE_LINE);
    }
    // Pulled towards the eye so that a polygon lying on a surface is not hidden by it.
    bgl.PolygonOffset(-1.0f, -2.0f);
    qgl.Enable(offset);
    for (int i = 0; i < rb_debugPolygons.count; i++) {
        const debugPolygon_t& poly = rb_debugPolygons.entries[i];
        bgl.Color4fv(poly.color.ToFloatPtr());
        qgl.Begin(GL_POLYGON);
        for (int j = 0; j < poly.winding.GetNumPoints(); j++) {
            bgl.Vertex3fv(poly.winding[j].ToFloatPtr());
        }
        qgl.End();
    }
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    qgl.Disable(offset);
    bgl.DepthRange(0.0, 1.0);
}
