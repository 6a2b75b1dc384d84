/*
 * Hangs a services pointer on a root QObject as a dynamic property and finds it again by walking
 * up the parents, nearest first. The property holds a bare pointer, so the record must outlive the
 * objects that look it up.
 */
#include "session/services.h"

#include "money/firm_clock.h"

#include <QObject>
#include <QVariant>

namespace orv {

namespace {

constexpr const char *kScopeProperty = "_orv_services";

} // namespace

QDate Services::today()
{
    return firmToday();
}

void ServicesScope::attach(QObject *root, Services *services)
{
    root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<void *>(services)));
}

Services *ServicesScope::find(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        const QVariant v = o->property(kScopeProperty);
        // An attached null pointer is still a valid property: it ends the walk and find() gives
        // null.
        if (v.isValid())
            return static_cast<Services *>(v.value<void *>());
    }
    return nullptr;
}

Services &ServicesScope::of(const QObject *object)
{
    Services *services = find(object);
    if (!services)
        throw std::logic_error("ServicesScope::of called outside a services scope");
    return *services;
}

} // namespace orv
