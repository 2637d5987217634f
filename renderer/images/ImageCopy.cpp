// Raw pixels and frame-buffer rectangles into images: scratch uploads for videos and captured
// renders, copies of the back buffer and of the depth buffer.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Filter and wrap modes are stored in the texture bound to the target, so the image has to be
// bound before this call. GL_LINEAR minification samples level 0 alone, which matters because the
// uploads and copies here fill no other level.
void SetLinearClamp(GLenum target, bool clamp) {
    qgl.TexParameterf(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    qgl.TexParameterf(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLfloat wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    qgl.TexParameterf(target, GL_TEXTURE_WRAP_S, wrap);
    qgl.TexParameterf(target, GL_TEXTURE_WRAP_T, wrap);
}

// Gives an image without a texture number one; scratch images are made by their uploads.
void EnsureTexture(vxImage* image) {
    if (!image->HasTexture()) {
        GLuint texture = 0;
        qgl.GenTextures(1, &texture);
        image->glTexture = texture;
        image->internalFormat = GL_RGB8;
        // The new number has no storage: the sizes kept from a purged texture (a full video
        // restart purges them all) must not send the next copy to a sub-image of nothing.
        image->storedWidth = 0;
        image->storedHeight = 0;
        backEnd.ResetBindings();
    }
}

}  // namespace

void vxImage::UploadScratch(const byte* data, int cols, int rows) {
    if (!glConfig.isInitialized) {
        return;
    }
    EnsureTexture(this);
    // A strip six times as high as it is wide is taken as six square faces stacked top to bottom:
    // 64 x 384 pixels become a cube with a side of 64.
    if (rows == cols * 6) {
        if (type != TEXTURE_CUBE) {
            type = TEXTURE_CUBE;
            // No real width equals -1, so the size test below fails and the faces get new storage.
            storedWidth = -1;
        }
        Bind();
        // With cols 64 a face is 64 * 64 * 4 = 16384 bytes, so face 2 starts at byte 32768 of the
        // data.
        const size_t faceBytes = static_cast<size_t>(cols) * cols * 4;
        // This has to be worked out before the next line overwrites the stored size; afterwards it
        // would be true on the first upload too, and sub-images would go to storage that was never
        // made.
        const bool sameSize = cols == storedWidth && cols == storedHeight;
        storedWidth = storedHeight = cols;
        for (int face = 0; face < 6; face++) {
            const byte* pixels = data + faceBytes * face;
            if (sameSize) {
                qgl.TexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, cols, cols, GL_RGBA, GL_UNSIGNED_BYTE,
                                  pixels);
            } else {
                qgl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB8, cols, cols, 0, GL_RGBA,
                               GL_UNSIGNED_BYTE, pixels);
            }
        }
        SetLinearClamp(GL_TEXTURE_CUBE_MAP, true);
        return;
    }
    if (type != TEXTURE_2D) {
        type = TEXTURE_2D;
        storedWidth = -1;
    }
    Bind();
    // A stream of equally sized frames rewrites the storage it already has; only a change of size
    // pays for a new allocation.
    if (cols == storedWidth && rows == storedHeight) {
        qgl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cols, rows, GL_RGBA, GL_UNSIGNED_BYTE, data);
    } else {
        storedWidth = cols;
        storedHeight = rows;
        R_SampleChannelsAsStored();
        // Scratch images keep no alpha.
        qgl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, cols, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    }
    SetLinearClamp(GL_TEXTURE_2D, false);
}

void vxImage::CopyFramebuffer(int x, int y, int width, int height, bool useOversizedBuffer) {
    if (!glConfig.isInitialized) {
        return;
    }
    EnsureTexture(this);
    type = TEXTURE_2D;
    Bind();
    // The fixed size replaces the caller's before the power-of-two sizes are derived, so both
    // pairs of sizes describe the same area.
    if (cvarSystem->GetCVarBool("g_lowresFullscreenFX")) {
        width = 512;
        height = 512;
    }
    int potWidth = R_RoundUpToPowerOfTwo(width);
    int potHeight = R_RoundUpToPowerOfTwo(height);
    ReduceUploadSize(width, height);
    ReduceUploadSize(potWidth, potHeight);
    qgl.ReadBuffer(GL_BACK);
    // An oversized buffer only has to be large enough: storage of 1024 x 1024 also serves a
    // request that rounds up to 1024 x 512. Without the flag the stored size must match exactly,
    // and that request allocates again.
    const bool reuse = useOversizedBuffer ? (storedWidth >= potWidth && storedHeight >= potHeight)
                                          : (storedWidth == potWidth && storedHeight == potHeight);
    if (reuse) {
        qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    } else {
        storedWidth = potWidth;
        storedHeight = potHeight;
        R_SampleChannelsAsStored();
        // An area that fills the whole texture is allocated and copied in one call. Otherwise
        // storage is made first from a zeroed block, because a sub-image copy needs existing
        // storage, and the texels outside the area start as zeros.
        if (width == potWidth && height == potHeight) {
            internalFormat = backEndChosen ? GL_RGBA : GL_RGB8;
            qgl.CopyTexImage2D(GL_TEXTURE_2D, 0, internalFormat, x, y, width, height, 0);
        } else {
            internalFormat = GL_RGBA;
            const size_t bytes = static_cast<size_t>(potWidth) * potHeight * 4;
            byte* junk = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
            memset(junk, 0, bytes);
            qgl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, potWidth, potHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, junk);
            R_StaticFree(junk);
            qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
    }
    // Filtering at the edge of the copied area repeats the edge, not stale texels.
    if (width < potWidth) {
        // For a 640 wide copy in a 1024 wide texture, texture column 640 receives frame-buffer
        // column x + 639, the last one copied.
        qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, x + width - 1, y, 1, height);
    }
    if (height < potHeight) {
        // The same for the row above the area: texture row height repeats frame-buffer row y +
        // height - 1.
        qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, x, y + height - 1, width, 1);
    }
    SetLinearClamp(GL_TEXTURE_2D, true);
    backEnd.c_copyFrameBuffer++;
}

void vxImage::CopyDepthbuffer(int x, int y, int width, int height) {
    if (!glConfig.isInitialized) {
        return;
    }
    EnsureTexture(this);
    type = TEXTURE_2D;
    Bind();
    const int potWidth = R_RoundUpToPowerOfTwo(width);
    const int potHeight = R_RoundUpToPowerOfTwo(height);
    // Depth storage is reused only for an exact match of the rounded sizes; there is no oversized
    // mode as in CopyFramebuffer.
    if (storedWidth != potWidth || storedHeight != potHeight) {
        storedWidth = potWidth;
        storedHeight = potHeight;
        R_SampleChannelsAsStored();
        internalFormat = GL_DEPTH_COMPONENT24;
        if (width == potWidth && height == potHeight) {
            qgl.CopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, x, y, width, height, 0);
        } else {
            // A null pointer reserves storage without supplying pixels; the copy that follows
            // fills the requested rectangle.
            qgl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, potWidth, potHeight, 0, GL_DEPTH_COMPONENT,
                           GL_UNSIGNED_BYTE, nullptr);
            qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
    } else {
        qgl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qgl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
