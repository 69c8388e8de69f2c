#pragma once

#include <QString>
#include <string_view>

// The program's texts and the range text cross between Qt and the rules as UTF-8 and UTF-16.
inline QString qtText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::u16string_view utf16(QStringView text)
{
    return { text.utf16(), std::size_t(text.size()) };
}
