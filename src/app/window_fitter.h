#pragma once

#include <QList>
#include <QObject>
#include <QSize>

class QTimer;
class QWidget;

// Opens a window where it can be seen whole: at the design size where its screen's free area holds
// it with its frame, otherwise smaller and centred there (placeWindow()). On Windows, which leaves
// a window where Qt first put it, the window is centred at either size.
//
// Windows knows a window's frame as soon as the window exists; an X11 window manager frames a
// window only once it is shown. So the window is placed first with the frame the platform knows,
// if any, and placed again whenever it is seen with a frame that does not fit, until it fits or
// the user has resized it. On X11 the server, not Qt, says where the window is: a busy window
// manager may apply an earlier request after a later one, while Qt goes on reporting the later.
class WindowFitter : public QObject {
public:
    // Places `window`, which is not shown yet, and becomes its child.
    explicit WindowFitter(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the window for the frame that the platform knows now.
    void place();
    // Places the window again unless it is seen whole with its frame, or has a size that the
    // user chose; then checks once more a moment later, as the window manager may not tell.
    void check();
    void stop();

    QWidget *m_window;
    // Every size placed so far, the last one last: a window manager may still apply any of them.
    QList<QSize> m_placedSizes;
    // Looks again once a placement has had time to arrive; until then events place nothing.
    QTimer *m_recheck;
    // Ends the watch: from the first frame on, the window manager has this long to agree.
    QTimer *m_giveUp;
};
