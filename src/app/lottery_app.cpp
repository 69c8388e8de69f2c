#include "lottery_app.h"

#include "announcer.h"
#include "block_scale.h"
#include "block_scaler.h"
#include "entry_length_guard.h"
#include "full_screen_keys.h"
#include "outlined_label.h"
#include "qt_text.h"
#include "texts.h"
#include "window_fitter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Sizes of the block at scale 1, in points and logical pixels.
constexpr int prompt_points = 28;
constexpr int entry_points = 24;
constexpr int button_points = 24;
constexpr int result_points = 36;
constexpr int widget_padding = 20;
constexpr int entry_width_chars = 20;

// Qt tries the families of a list in turn before asking fontconfig for an alias, so where Arial
// itself is missing its metric-compatible twin is named here. Chinese glyphs come from a
// Traditional Chinese face whatever the locale, never with Simplified or Japanese shapes: on
// Windows its own, which every edition has, before the one that Linux has.
// Only the installed families are named: for each one that is missing, Qt has fontconfig sort
// every installed font by its likeness, once for Latin and once for Chinese text, before it goes
// on to the next family of the list, and uses none of it. Where none is installed, the whole
// list goes to fontconfig.
QStringList installedTextFamilies()
{
    const QStringList preferred { u"Arial"_s, u"Liberation Sans"_s,
#ifdef Q_OS_WIN
        u"Microsoft JhengHei"_s,
#endif
        u"Noto Sans CJK TC"_s };
    const QStringList installed = QFontDatabase::families();
    QStringList named;
    for (const QString &family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            named.append(family);
    }
    return named.isEmpty() ? preferred : named;
}

QFont arialFont(const QStringList &families, int points)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSize(points);
    return font;
}

void setFontPoints(QWidget *widget, qreal points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

} // namespace

LotteryApp::LotteryApp(QWidget *master, RandomWords random, StepTimer stepTimer)
    : master(master)
    , m_random(std::move(random))
    , m_stepTimer(std::move(stepTimer))
{
    master->setWindowTitle(qtText(window_title));
    master->setMinimumSize(minimumClientSize);
    new WindowFitter(master);
    new FullScreenKeys(master);

    frame = new QWidget(master);
    auto windowLayout = new QGridLayout(master);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The block scales with the window and stays centred in it; the window's minimum size, not
    // the block's, limits how small it gets.
    windowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    windowLayout->addWidget(frame, 0, 0, Qt::AlignCenter);

    m_frameLayout = new QVBoxLayout(frame);
    // Each widget starts at its size for scale 1, where a widget that lays out its text on a
    // change of font would otherwise load a face at a size it never shows.
    const QStringList families = installedTextFamilies();
    label = new QLabel(qtText(range_prompt), frame);
    label->setFont(arialFont(families, prompt_points));
    m_frameLayout->addWidget(label, 0, Qt::AlignHCenter);

    range_entry = new QLineEdit(frame);
    range_entry->setFont(arialFont(families, entry_points));
    auto lengthGuard = new EntryLengthGuard(range_entry, max_range_text_length);
    QObject::connect(lengthGuard, &EntryLengthGuard::refused, master,
        [this] { perform(DrawSequence::invalid_range_step()); });
    m_frameLayout->addWidget(range_entry, 0, Qt::AlignHCenter);
    // Screen readers name the entry after the prompt.
    label->setBuddy(range_entry);

    draw_button = new QPushButton(qtText(draw_button_text), frame);
    draw_button->setFont(arialFont(families, button_points));
    QObject::connect(draw_button, &QPushButton::clicked, master, [this] { start_draw(); });
    m_frameLayout->addWidget(draw_button, 0, Qt::AlignHCenter);

    result_label = new OutlinedLabel(frame);
    result_label->setFont(arialFont(families, result_points));
    setResultColor(DrawSequence::initial_color);
    m_frameLayout->addWidget(result_label, 0, Qt::AlignHCenter);
    m_announcer = new Announcer(result_label);

    m_colorStep = new QTimer(master);
    m_colorStep->setSingleShot(true);
    m_colorStep->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_colorStep, &QTimer::timeout, master, [this] { cycle_rainbow_colors(); });

    new BlockScaler(master, result_points, [this](qreal scale) { scaleBlock(scale); });
}

void LotteryApp::scaleBlock(qreal scale)
{
    setFontPoints(label, prompt_points * scale);
    setFontPoints(range_entry, entry_points * scale);
    setFontPoints(draw_button, button_points * scale);
    setFontPoints(result_label, result_points * scale);

    const int padding = qRound(widget_padding * scale);
    m_frameLayout->setContentsMargins(0, padding, 0, padding);
    m_frameLayout->setSpacing(2 * padding);

    // QLineEdit's own hint is 17 'x' wide plus its frame and margins; keep the frame and margins
    // and make the text area 20 average characters of the entry's font.
    const QFontMetrics entryMetrics = range_entry->fontMetrics();
    const int entryChrome =
        range_entry->sizeHint().width() - 17 * entryMetrics.horizontalAdvance(u'x');
    range_entry->setFixedWidth(entry_width_chars * entryMetrics.averageCharWidth() + entryChrome);

    // An empty label would be zero lines high; reserve one line, measured with the Chinese
    // fallback face that its texts use, and the room for its glyphs' edge, so the block does not
    // move when the first text arrives.
    const QMargins edgeRoom = result_label->contentsMargins();
    result_label->setMinimumHeight(
        result_label->fontMetrics().boundingRect(QRect(), 0, u"抽籤 0"_s).height() + edgeRoom.top()
        + edgeRoom.bottom());

    // Lay the block out now, from the inside out, so that the frame painted next shows it whole
    // at its new size: the block's layout learns its widgets' new sizes and tells the window's
    // layout, which then gives the block its new place.
    m_frameLayout->activate();
    if (QLayout *windowLayout = master->layout())
        windowLayout->activate();
}

void LotteryApp::start_draw()
{
    const QString range_text = range_entry->text();
    const DrawStart started = m_draw.start_draw(utf16(range_text));
    perform(started.step);
    if (!started.bounds)
        return;
    // The flashed numbers stay red: the last winner's colours stop here and resume with the next
    // winner where they left off.
    m_colorStep->stop();
    // Paint the busy text now. A click handled in here finds the draw busy and starts nothing.
    QApplication::processEvents();
    animate_draw(started.bounds->start, started.bounds->end, 0);
}

void LotteryApp::animate_draw(std::uint64_t start, std::uint64_t end, int count)
{
    const RangeBounds bounds { start, end };
    perform(m_draw.animate_draw(bounds, count, m_random), bounds);
}

void LotteryApp::show_winner(std::uint64_t start, std::uint64_t end)
{
    perform(m_draw.show_winner({ start, end }, m_random));
}

void LotteryApp::cycle_rainbow_colors()
{
    perform(m_draw.cycle_rainbow_colors());
}

void LotteryApp::perform(const DrawStep &step, RangeBounds bounds)
{
    if (step.text) {
        const QString text = qtText(*step.text);
        result_label->setText(text);
        if (step.spoken)
            m_announcer->announce(text);
    }
    if (step.color)
        setResultColor(*step.color);
    switch (step.next) {
    case DrawStep::Next::nothing:
        break;
    case DrawStep::Next::number:
        m_stepTimer(step.delay, Qt::PreciseTimer, master,
            [this, bounds, count = step.count] { animate_draw(bounds.start, bounds.end, count); });
        break;
    case DrawStep::Next::color:
        m_colorStep->start(step.delay);
        break;
    }
}

void LotteryApp::setResultColor(std::string_view colorName)
{
    QPalette palette = result_label->palette();
    palette.setColor(QPalette::WindowText,
        QColor::fromString(QLatin1StringView(colorName.data(), qsizetype(colorName.size()))));
    result_label->setPalette(palette);
}
