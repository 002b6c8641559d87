#pragma once
// Font files private to the program: added to the program's own font set (not the user's), so
// the text of every window can select them by family name, and removed again at the end.
#include <functional>
#include <string>
#include <vector>

namespace DuiLib {

// Adds the font file; false when it cannot be read as a font. A file added twice, under another
// name for the same file, or already among the system's fonts is registered once or not at all.
bool AddPrivateFontFile(const std::string& path);
// Removes it again; false when it was not added.
bool RemovePrivateFontFile(const std::string& path);
// Runs `work` (adding font files) on a thread of its own while the caller goes on; every face
// lookup of text drawing waits until it is over.
void AddFontsAside(std::function<void()> work);
// Waits until the work started by AddFontsAside is over.
void AwaitFontsAside();
// Frees the font caches of text drawing; at the very end of a program, once no window is left.
void ReleaseFontCaches();

}  // namespace DuiLib
