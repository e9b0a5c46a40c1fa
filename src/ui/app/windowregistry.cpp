/*
 * Keeps a process-wide table that maps each action code to an Entry with a window class name, a
 * factory and a handler. Registering a code again replaces its entry. Lookups by code return
 * default-constructed values for unknown codes. has() and mdiActions() count an entry only when it
 * holds a factory or a handler.
 */
#include "windowregistry.h"

#include <algorithm>

QHash<int, WindowRegistry::Entry>& WindowRegistry::entries()
{
    // A function-local static is built on the first call, so the table exists whenever any
    // registration runs.
    static QHash<int, Entry> map;
    return map;
}

void WindowRegistry::registerWindow(int actionCode, const QString& windowClass, const Factory& factory)
{
    entries().insert(actionCode, Entry {windowClass, factory, {}});
}

void WindowRegistry::registerHandler(int actionCode, const Handler& handler, const QString& mdiClass)
{
    entries().insert(actionCode, Entry {mdiClass, {}, handler});
}

void WindowRegistry::unregister(int actionCode)
{
    entries().remove(actionCode);
}

void WindowRegistry::clear()
{
    entries().clear();
}

bool WindowRegistry::has(int actionCode)
{
    const auto it = entries().constFind(actionCode);
    return it != entries().cend() && (it->factory || it->handler);
}

QString WindowRegistry::windowClass(int actionCode)
{
    return entries().value(actionCode).windowClass;
}

QList<int> WindowRegistry::mdiActions()
{
    QList<int> out;
    // An entry counts as MDI when it names a class and can run; QHash iteration order is
    // arbitrary, so the list is sorted afterwards.
    for (auto it = entries().cbegin(); it != entries().cend(); ++it)
        if (!it->windowClass.isEmpty() && (it->factory || it->handler))
            out << it.key();
    std::sort(out.begin(), out.end());
    return out;
}

WindowRegistry::Factory WindowRegistry::factory(int actionCode)
{
    return entries().value(actionCode).factory;
}

WindowRegistry::Factory WindowRegistry::factoryForClass(const QString& windowClass)
{
    // When several entries share a class, the first one met in hash order is returned.
    for (const Entry& e : std::as_const(entries()))
        if (e.factory && e.windowClass == windowClass)
            return e.factory;
    return {};
}

WindowRegistry::Handler WindowRegistry::handler(int actionCode)
{
    return entries().value(actionCode).handler;
}
