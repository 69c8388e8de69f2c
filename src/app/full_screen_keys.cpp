/*
 * Binds two shortcuts to the window's full-screen state and follows its state changes, so that the
 * Escape shortcut is enabled only in full screen.
 */
#include "full_screen_keys.h"

#include <QEvent>
#include <QShortcut>
#include <QWidget>

FullScreenKeys::FullScreenKeys(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    auto toggle = new QShortcut(QKeySequence(Qt::Key_F11), window);
    // Flips the full-screen bit alone, so a maximized window is still maximized afterwards.
    connect(toggle, &QShortcut::activated, window,
        [window] { window->setWindowState(window->windowState() ^ Qt::WindowFullScreen); });

    m_leave = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    m_leave->setEnabled(window->isFullScreen());
    connect(m_leave, &QShortcut::activated, window,
        [window] { window->setWindowState(window->windowState() & ~Qt::WindowFullScreen); });
    window->installEventFilter(this);
}

bool FullScreenKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        m_leave->setEnabled(m_window->isFullScreen());
    // The event is only observed and goes on to the window.
    return false;
}
