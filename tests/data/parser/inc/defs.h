/*
 * Guarded macros: a parameterised square and a string name continued across lines.
 */
#ifndef GUARD
#define GUARD 1
#define SQUARE(x) ((x) * (x))
#define NAME \
    "name"   \
    "s"
#endif
