// Tangents of LightWave envelope keys for the Hermite interpolation of envelope spans.
#include "renderer/models/ModelScene.h"

#include <cmath>

namespace {

// A handle's slope scaled to the span; a handle with no time offset is taken as very steep.
float Bez2Tangent(float span, float timeOffset, float valueOffset) {
    if (std::fabs(timeOffset) > 0.00001f) {
        return span * valueOffset / timeOffset;
    }
    return span * valueOffset * 100000.0f;
}

// Keys that share a time would divide by zero; such a span gets no scaling.
float SpanRatio(float numerator, float denominator) { return denominator != 0.0f ? numerator / denominator : 1.0f; }

}  // namespace

float LwoOutgoingTangent(const lwoEnvelopeKey_t* key0, const lwoEnvelopeKey_t* key1) {
    const lwoEnvelopeKey_t* prev = key0->prev;
    const float delta = key1->value - key0->value;
    float t = prev ? SpanRatio(key1->time - key0->time, key1->time - prev->time) : 1.0f;
    switch (key0->shape) {
        case ID_TCB: {
            const float a = (1.0f - key0->tension) * (1.0f + key0->continuity) * (1.0f + key0->bias);
            const float b = (1.0f - key0->tension) * (1.0f - key0->continuity) * (1.0f - key0->bias);
            return prev ? t * (a * (key0->value - prev->value) + b * delta) : b * delta;
        }
        case ID_LINE: return prev ? t * (key1->value - prev->value) : delta;
        case ID_HERM:
        case ID_BEZI: return prev ? key0->param[1] * t : key0->param[1];
        case ID_BEZ2: return Bez2Tangent(key1->time - key0->time, key0->param[2], key0->param[3]);
        default: return 0.0f;
    }
}

float LwoIncomingTangent(const lwoEnvelopeKey_t* key0, const lwoEnvelopeKey_t* key1) {
    const lwoEnvelopeKey_t* next = key1->next;
    const float delta = key1->value - key0->value;
    float t = next ? SpanRatio(key1->time - key0->time, next->time - key0->time) : 1.0f;
    switch (key1->shape) {
        case ID_TCB: {
            const float a = (1.0f - key1->tension) * (1.0f - key1->continuity) * (1.0f + key1->bias);
            const float b = (1.0f - key1->tension) * (1.0f + key1->continuity) * (1.0f - key1->bias);
            return next ? t * (b * (next->value - key1->value) + a * delta) : a * delta;
        }
        case ID_LINE: return next ? t * (next->value - key0->value) : delta;
        case ID_HERM:
        case ID_BEZI: return next ? key1->param[0] * t : key1->param[0];
        case ID_BEZ2: return Bez2Tangent(key1->time - key0->time, key1->param[0], key1->param[1]);
        default: return 0.0f;
    }
}
