#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Has screen readers speak a text of the draw window once, as soon as it is shown, whatever the
// window shows next. On construction it also has them present the top-level window as a window,
// which they then name when it appears.
class Announcer : public QObject {
    Q_OBJECT

public:
    // Speaks for `source`, the widget that shows the texts, and becomes its child.
    explicit Announcer(QWidget *source);

    // Has screen readers speak `text` now, also when it is the text announced last.
    void announce(const QString &text);
    // The text announced last.
    QString text() const { return m_text; }

private:
    QString m_text;
};
