#pragma once

#include <QObject>

class QShortcut;
class QWidget;

// F11 puts a window full screen on the screen where it is, and back; Escape leaves full screen.
// While the window is not full screen, Escape is left to the widgets, whoever made the window
// full screen: these keys or the window manager.
class FullScreenKeys : public QObject {
public:
    // Gives `window` the keys, and becomes its child.
    explicit FullScreenKeys(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QShortcut *m_leave;
};
