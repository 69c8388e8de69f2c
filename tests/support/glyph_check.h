#pragma once

#include <QString>

class QFont;

// Lays `text` out in `font` on one line, as a widget draws it, and says which characters are not
// drawn with a real glyph: those that Qt draws as a box because no installed face has them, and
// those that a face draws with its missing-glyph shape (glyph 0, .notdef). Empty when every
// character has a glyph of its own.
QString missingGlyphs(const QString &text, const QFont &font);
