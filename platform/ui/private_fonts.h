#pragma once
// Font files private to the program: added to the program's own font set (not the user's), so
// the text of every window can select them by family name, and removed again at the end.
#include <string>
#include <vector>

namespace DuiLib {

// Adds the font file; false when it cannot be read as a font. Adding a file twice counts once.
bool AddPrivateFontFile(const std::string& path);
// Removes it again; false when it was not added.
bool RemovePrivateFontFile(const std::string& path);
// Frees the font caches of text drawing; at the very end of a program, once no window is left.
void ReleaseFontCaches();
// The family names of the private fonts now added.
std::vector<std::string> PrivateFontFamilies();

}  // namespace DuiLib
