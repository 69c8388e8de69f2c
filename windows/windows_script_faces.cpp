/*
 * Registers one fallback family per script in Qt's font database, from a fixed table walked once.
 * The setting belongs to the whole application, not to a font or widget.
 */
#include "windows_script_faces.h"

#include <QFontDatabase>
#include <utility>

using namespace Qt::StringLiterals;

void addWindowsScriptFaces()
{
    // Each script has a single row, so the order of rows does not matter; a second row for a
    // script would make it count, since Qt tries the family added last first. One family may serve
    // several scripts, as Ebrima does for Nko, Vai and Osmanya.
    const std::pair<QChar::Script, QString> faces[] {
        { QChar::Script_Arabic, u"Segoe UI"_s },
        { QChar::Script_Nko, u"Ebrima"_s },
        { QChar::Script_Vai, u"Ebrima"_s },
        { QChar::Script_Osmanya, u"Ebrima"_s },
        { QChar::Script_Devanagari, u"Nirmala UI"_s },
        { QChar::Script_Bengali, u"Nirmala UI"_s },
        { QChar::Script_Gurmukhi, u"Nirmala UI"_s },
        { QChar::Script_Gujarati, u"Nirmala UI"_s },
        { QChar::Script_Oriya, u"Nirmala UI"_s },
        { QChar::Script_Tamil, u"Nirmala UI"_s },
        { QChar::Script_Telugu, u"Nirmala UI"_s },
        { QChar::Script_Kannada, u"Nirmala UI"_s },
        { QChar::Script_Malayalam, u"Nirmala UI"_s },
        { QChar::Script_Sinhala, u"Nirmala UI"_s },
        { QChar::Script_OlChiki, u"Nirmala UI"_s },
        { QChar::Script_SoraSompeng, u"Nirmala UI"_s },
        { QChar::Script_Thai, u"Leelawadee UI"_s },
        { QChar::Script_Lao, u"Leelawadee UI"_s },
        { QChar::Script_Khmer, u"Khmer UI"_s },
        { QChar::Script_Myanmar, u"Myanmar Text"_s },
        { QChar::Script_Tibetan, u"Microsoft Himalaya"_s },
        { QChar::Script_Mongolian, u"Mongolian Baiti"_s },
        { QChar::Script_NewTaiLue, u"Microsoft New Tai Lue"_s },
        { QChar::Script_Javanese, u"Javanese Text"_s },
        { QChar::Script_Brahmi, u"Segoe UI Historic"_s },
    };
    // Qt turns to these families only for characters that the text's own font lacks.
    for (const auto &[script, family] : faces)
        QFontDatabase::addApplicationFallbackFontFamily(script, family);
}
