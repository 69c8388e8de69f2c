#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Keeps a window's block at the scale its client area calls for (blockScale()): whenever the
// window's size or its screen's pixel density changes the scale, the new scale goes to `apply`.
class BlockScaler : public QObject {
public:
    // Watches `window`, whose largest font is `largestFontPoints` points at scale 1, and becomes
    // its child. Applies the scale for the window's present size at once.
    BlockScaler(QWidget *window, qreal largestFontPoints, std::function<void(qreal)> apply);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QWidget *m_window;
    qreal m_largestFontPoints;
    std::function<void(qreal)> m_apply;
    qreal m_scale = 0;
};
