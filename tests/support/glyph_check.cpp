#include "glyph_check.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

QString missingGlyphs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    QStringList problems;
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        glyphs += indexes.size();
        const QRawFont face = run.rawFont();
        // Qt's box for characters that no face has is no font file: it has no character map
        // (and Qt 6.4 crashes when asked for its family).
        if (face.fontTable("cmap").isEmpty()) {
            problems.append(u"%1 boxes, from no installed face"_s.arg(indexes.size()));
            continue;
        }
        const auto missing = std::count(indexes.cbegin(), indexes.cend(), 0u);
        if (missing > 0)
            problems.append(u"%1 missing glyphs in %2"_s.arg(missing).arg(face.familyName()));
    }
    // A character that no run drew would be missing too.
    const qsizetype characters = text.toUcs4().size();
    if (problems.isEmpty() && glyphs != characters)
        problems.append(u"%1 glyphs for %2 characters"_s.arg(glyphs).arg(characters));
    return problems.join(u"; "_s);
}
