#pragma once

#include <QObject>

class QEvent;
class QLineEdit;

// Keeps a line edit's text within a length by refusing, whole and before anything is inserted,
// every edit that would pass it: typed text, pastes from the keyboard, the middle mouse button
// or the context menu, drops and input method commits. The entry keeps its text and cursor, and
// refused() tells why nothing happened.
//
// QLineEdit inserts a paste in full and records an undo step for every character before a
// validator sees the result, so a large paste would stall the window; its maxLength would keep
// the front of a paste and drop the rest. The guard looks at the incoming text first, and sets
// maxLength to the same length only as a backstop for edits it cannot see (such as assistive
// technology setting the text).
class EntryLengthGuard : public QObject {
    Q_OBJECT

public:
    // Guards `entry`, which becomes the guard's parent.
    EntryLengthGuard(QLineEdit *entry, int maxLength);

Q_SIGNALS:
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether inserting `incoming` in place of `replaced` characters keeps the text short enough.
    bool fits(qsizetype incoming, qsizetype replaced) const;
    bool refuse();
    void showContextMenu(const QPoint &globalPos);
    void pasteFromClipboard();

    QLineEdit *m_entry;
    int m_maxLength;
};
