/*
 * Hooks into Qt's accessibility lookup, choosing by class name which widgets get the program's own
 * screen reader interfaces.
 */
#include "AccessibleFactory.h"

#include "AccessibleLink.h"
#include "AccessibleToolbar.h"
#include "HeaderSections.h"
#include "LinkLabel.h"

#include <QAccessible>
#include <QHeaderView>

namespace {
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("QHeaderView")) {
        // The toolbar is the header that shows the toolbar's sections; other headers are Qt's.
        auto* header = static_cast<QHeaderView*>(object);
        if (dynamic_cast<THeaderSections*>(header->model()) != nullptr)
            return new TAccessibleToolbar(header);
    } else if (className == QLatin1String("TLinkLabel")) {
        return new TAccessibleLink(static_cast<TLinkLabel*>(object));
    }
    // Null leaves the object to Qt's other factories. Qt asks again with each base class name, so
    // classes derived from QHeaderView also get here.
    return nullptr;
}
} // namespace

void InstallAccessibleFactory()
{
    QAccessible::installFactory(AccessibleFor);
}
