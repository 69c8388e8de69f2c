#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Has screen readers speak a text of the draw window once, as soon as it is shown, whatever the
// window shows next.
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

// Has screen readers present a top-level plain widget as a window, which they name when it
// appears, and an announcer as what it stands for. Call it before the first widget exists, since
// Qt keeps the accessible interface that it made first for an object.
void installAccessibleRoles();
