#pragma once
// Writes a drawn picture as a PNG that reads back to the same pixels as cairo's own PNG of it, in
// the smallest form that holds them exactly: a picture of at most 256 colours is written with a
// palette. It then reads a quarter of the data a picture in full colour would, which is most of
// the time a first frame spends on its pictures.
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace kavulo::tools {

// Writes `surface` (ARGB32 or RGB24; it stays the caller's) to `path`; false when it cannot.
bool WriteCompactPng(cairo_surface_t* surface, const std::string& path);

}  // namespace kavulo::tools
