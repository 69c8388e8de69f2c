#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Opens a window where it can be seen whole: at the design size where its screen's free area holds
// it with its frame, otherwise smaller and centred there (placeWindow()).
//
// Windows knows a window's frame as soon as the window exists; an X11 window manager frames a
// window only once it is shown. So the window is placed first with the frame the platform knows,
// if any, and placed again whenever it is seen with a frame that does not fit, until it fits or
// the user has resized it.
class WindowFitter : public QObject {
public:
    // Places `window`, which is not shown yet, and becomes its child.
    explicit WindowFitter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the window for the frame that the platform knows now.
    void place();

    QWidget *m_window;
    QSize m_placedSize;
};
