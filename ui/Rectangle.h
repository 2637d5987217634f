// vxRectangle: an axis-aligned rectangle of the 640 x 480 virtual screen, x, y, w, h.
#ifndef VX_UI_RECTANGLE_H
#define VX_UI_RECTANGLE_H

class vxRectangle {
public:
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    vxRectangle() = default;
    vxRectangle(float ix, float iy, float iw, float ih) : x(ix), y(iy), w(iw), h(ih) {}

    void Set(float ix, float iy, float iw, float ih) {
        x = ix;
        y = iy;
        w = iw;
        h = ih;
    }
    void Zero() { x = y = w = h = 0.0f; }
    // Edges included; an empty rectangle (w and h both 0) contains nothing.
    bool Contains(float px, float py) const {
        if (w == 0.0f && h == 0.0f) {
            return false;
        }
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }
};

#endif
