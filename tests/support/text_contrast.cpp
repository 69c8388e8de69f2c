/*
 * Counts the pixels of a picture that differ from a plain background, and how many of those
 * contrast enough with it. measureTextContrast fills both counts, from which share, meetsTheRule
 * and description work out their answers. The thresholds come from a JSON resource, read on first
 * use and then kept.
 */
#include "text_contrast.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Rule {
    qreal minimumContrast;
    qreal minimumShare;
};

const Rule &rule()
{
    static const Rule loaded = [] {
        QFile file(u":/text_contrast.json"_s);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the contrast rule is not built in");
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        return Rule { json[u"minimum_contrast"].toDouble(), json[u"minimum_share"].toDouble() };
    }();
    return loaded;
}

qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

qreal relativeLuminance(QColor color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF())
        + 0.0722 * linear(color.blueF());
}

qreal contrastRatio(QColor a, QColor b)
{
    const qreal first = relativeLuminance(a);
    const qreal second = relativeLuminance(b);
    // Taking the larger luminance first makes the order of the colours irrelevant; black and white
    // give 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

qreal TextContrast::share() const
{
    // A picture with no text pixels has share 0 instead of dividing by zero; the cast keeps 412 of
    // 1000 at 0.412.
    return textPixels == 0 ? 0 : qreal(standingOut) / textPixels;
}

bool TextContrast::meetsTheRule() const
{
    return share() >= rule().minimumShare;
}

QString TextContrast::description() const
{
    return u"%1 of %2 text pixels (%3%) at %4:1, %5% needed"_s.arg(standingOut)
        .arg(textPixels)
        .arg(qRound(100 * share()))
        .arg(rule().minimumContrast)
        .arg(qRound(100 * rule().minimumShare));
}

TextContrast measureTextContrast(const QImage &picture, QColor background)
{
    // RGB32 makes each pixel an opaque QRgb, so scan lines can be read as such and compared
    // directly with background.rgb().
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb plain = background.rgb();
    TextContrast result;
    // Remembers the verdict for each colour, so repeated colours skip the power functions.
    QHash<QRgb, bool> standsOut;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] == plain)
                continue;
            ++result.textPixels;
            auto known = standsOut.constFind(line[x]);
            if (known == standsOut.cend())
                known = standsOut.insert(
                    line[x], contrastRatio(QColor(line[x]), background) >= rule().minimumContrast);
            result.standingOut += *known;
        }
    }
    return result;
}
