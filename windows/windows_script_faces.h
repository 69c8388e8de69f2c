#pragma once

// Names, for the scripts whose digits the range entry takes, the face of Windows 10 and 11 that
// draws them, as the first fallback for that script. Without it Qt's fallback on Windows tries
// every installed face that covers the script, or every face at all for a script that Qt knows
// no writing system for, loading one after another until one has the glyph. Faces that are not
// installed are left out by Qt, which then falls back as before. Call once, after the
// application object exists and before any text is laid out.
void addWindowsScriptFaces();
