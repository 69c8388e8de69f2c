#include "entry_length_guard.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

using namespace Qt::StringLiterals;

EntryLengthGuard::EntryLengthGuard(QLineEdit *entry, int maxLength)
    : QObject(entry)
    , m_entry(entry)
    , m_maxLength(maxLength)
{
    entry->setMaxLength(maxLength);
    QObject::connect(entry, &QLineEdit::inputRejected, this, &EntryLengthGuard::refused);
    entry->installEventFilter(this);
}

bool EntryLengthGuard::fits(qsizetype incoming, qsizetype replaced) const
{
    return m_entry->text().size() - replaced + incoming <= m_maxLength;
}

bool EntryLengthGuard::refuse()
{
    Q_EMIT refused();
    return true;
}

bool EntryLengthGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_entry)
        return false;
    const auto selected = [this] { return m_entry->selectedText().size(); };

    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
            return fits(clip.size(), selected()) ? false : refuse();
        }
        // The entry inserts a key's text when it starts with a printable character.
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.front().isPrint() && !fits(typed.size(), selected()))
            return refuse();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the primary selection at the cursor, dropping the selection
        // first without deleting its text.
        const auto mouse = static_cast<QMouseEvent *>(event);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection())
            return false;
        return fits(clipboard->text(QClipboard::Selection).size(), 0) ? false : refuse();
    }
    case QEvent::Drop: {
        const auto drop = static_cast<QDropEvent *>(event);
        // Moving text within the entry never makes it longer.
        if (drop->source() == m_entry || !drop->mimeData()->hasText()
            || fits(drop->mimeData()->text().size(), 0))
            return false;
        drop->ignore();
        return refuse();
    }
    case QEvent::InputMethod: {
        const auto input = static_cast<QInputMethodEvent *>(event);
        const qsizetype commit = input->commitString().size();
        if (commit == 0 || fits(commit, selected() + input->replacementLength()))
            return false;
        // Keep the preedit text the user is composing, but insert nothing.
        QInputMethodEvent withoutCommit(input->preeditString(), input->attributes());
        QCoreApplication::sendEvent(m_entry, &withoutCommit);
        return refuse();
    }
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

// The entry's own menu, whose Paste is checked like every other paste. The Paste action is the
// one connected to the entry's paste(): by name in Qt 6.4, by pointer in later versions.
void EntryLengthGuard::showContextMenu(const QPoint &globalPos)
{
    QMenu *menu = m_entry->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : menu->actions()) {
        if (QObject::disconnect(action, &QAction::triggered, m_entry, &QLineEdit::paste)
            || QObject::disconnect(action, SIGNAL(triggered()), m_entry, SLOT(paste()))) {
            QObject::connect(action, &QAction::triggered, this, [this] { pasteFromClipboard(); });
        }
    }
    menu->popup(globalPos);
}

void EntryLengthGuard::pasteFromClipboard()
{
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (fits(clip.size(), m_entry->selectedText().size()))
        m_entry->paste();
    else
        refuse();
}
