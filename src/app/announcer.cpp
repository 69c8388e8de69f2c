#include "announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWidget>

using namespace Qt::StringLiterals;

// Screen readers take the changes of a label's text for noise: Orca drops them unheard. So every
// text worth hearing is announced on its own, and the numbers flashed in between are not. From
// Qt 6.8 on, an announcement event carries the text itself and is spoken once, as it is. Older Qt
// sends neither announcements nor alerts over AT-SPI, and Orca speaks only notifications that
// appear; so there the announcer itself is exposed as a notification that reports being shown on
// every announce(), named after the text announced, never after what the label shows: Orca asks
// for the name only when it gets to the event, when the label may already show the first flashed
// number. A top-level plain widget would be a "filler"; as a window ("frame") Orca names it when
// it appears and can read its title.
// On Windows, Qt raises an announcement as a UI Automation notification, of which screen readers
// are to speak every one, the same text again included. An assertive one is also "important":
// it is spoken at once, breaking into what the screen reader is reading (such as the button just
// pressed), where a polite one would wait until that is done. Orca speaks announcements whatever
// their politeness.
namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
class AccessibleAnnouncer : public QAccessibleObject {
public:
    explicit AccessibleAnnouncer(Announcer *announcer)
        : QAccessibleObject(announcer)
    {
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? static_cast<Announcer *>(object())->text() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};
#endif

QAccessibleInterface *accessibleInterfaceFor(const QString &className, QObject *object)
{
    if (className == "QWidget"_L1 && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (className == "Announcer"_L1)
        return new AccessibleAnnouncer(static_cast<Announcer *>(object));
#endif
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    QAccessible::installFactory(accessibleInterfaceFor);
}

Announcer::Announcer(QWidget *source)
    : QObject(source)
{
    installAccessibleRoles();
}

void Announcer::announce(const QString &text)
{
    m_text = text;
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(parent(), text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
#else
    QAccessibleEvent event(this, QAccessible::ObjectShow);
#endif
    QAccessible::updateAccessibility(&event);
}
