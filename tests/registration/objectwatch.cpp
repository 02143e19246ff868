/*
 * Tracks the QObjects of the process through Qt's add and remove hooks and records how each
 * registrator agent ended. The add hook only notes a pointer and queues an inspection on the
 * application's event loop, which learns the class and, for the two agent classes, connects a slot
 * that marks the result as seen. The remove hook forgets the pointer and turns an agent's mark
 * into an end record. One mutex guards the shared state, and objects made before install() stay
 * unknown.
 */
#include "objectwatch.h"

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>

#include <QtCore/private/qhooks_p.h>

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

using VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator;
using VessanZULManagerPlugin::Internal::EmulatorZULRegistrator;

namespace VzmTest {

namespace {

struct WatchState
{
    QMutex mutex;
    QSet<QObject *> alive;
    QHash<QObject *, const QMetaObject *> classes; // learnt once the object is constructed
    QHash<QObject *, QString> agents;
    QSet<QObject *> resultsSeen;
    QList<ObjectWatch::AgentEnd> ends;
    QHooks::AddQObjectCallback previousAdd = nullptr;
    QHooks::RemoveQObjectCallback previousRemove = nullptr;
};

// Never destroyed: objects still go after main() has returned.
WatchState &state()
{
    static auto *instance = new WatchState;
    return *instance;
}

void inspect(QObject *object)
{
    WatchState &s = state();
    {
        QMutexLocker locker(&s.mutex);
        // The object may have been destroyed since the call was queued, so a pointer missing from
        // alive must not be touched. An address reused by a new object can be queued twice: the
        // entry in classes stops a second connection.
        if (!s.alive.contains(object) || s.classes.contains(object))
            return;
        s.classes.insert(object, object->metaObject());
    }
    const auto seeResult = [object] {
        QMutexLocker locker(&state().mutex);
        state().resultsSeen.insert(object);
    };
    // Connected after the run's own slot, so it runs once that slot has returned, and only if
    // the agent still exists then.
    if (auto agent = qobject_cast<EmulatorZULRegistrator *>(object)) {
        QObject::connect(agent, &EmulatorZULRegistrator::registrationFinished,
                         QCoreApplication::instance(), seeResult);
    } else if (auto agent = qobject_cast<BuildEngineZULRegistrator *>(object)) {
        QObject::connect(agent, &BuildEngineZULRegistrator::registrationFinished,
                         QCoreApplication::instance(), seeResult);
    } else {
        return;
    }
    QMutexLocker locker(&s.mutex);
    // The name is stored now because removeObject() runs from QObject's own destructor, where
    // metaObject() no longer tells the derived class.
    s.agents.insert(object, QString::fromLatin1(object->metaObject()->className()));
}

void addObject(QObject *object)
{
    WatchState &s = state();
    {
        QMutexLocker locker(&s.mutex);
        s.alive.insert(object);
    }
    // The object is still being constructed: look at what it is from the event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [object] { inspect(object); }, Qt::QueuedConnection);
    if (s.previousAdd)
        s.previousAdd(object);
}

void removeObject(QObject *object)
{
    WatchState &s = state();
    {
        QMutexLocker locker(&s.mutex);
        s.alive.remove(object);
        s.classes.remove(object);
        // Both marks are taken out as they are read, so that a new object at the same address
        // starts afresh. remove() returns true only if seeResult had run for this agent.
        if (s.agents.contains(object))
            s.ends.append({s.agents.take(object), s.resultsSeen.remove(object)});
    }
    if (s.previousRemove)
        s.previousRemove(object);
}

} // namespace

void ObjectWatch::install()
{
    WatchState &s = state();
    // Installing twice would save addObject as its own predecessor, and the chained call would
    // then recurse without end.
    if (qtHookData[QHooks::AddQObject] == reinterpret_cast<quintptr>(&addObject))
        return;
    s.previousAdd = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
    s.previousRemove
        = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&addObject);
    qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removeObject);
}

int ObjectWatch::alive(const QMetaObject *exactClass)
{
    // Objects made since the last turn of the event loop are looked at first.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    QMutexLocker locker(&state().mutex);
    int count = 0;
    // The comparison is by exact meta-object: an instance of a subclass is not counted.
    for (const QMetaObject *metaObject : std::as_const(state().classes))
        count += metaObject == exactClass ? 1 : 0;
    return count;
}

QList<ObjectWatch::AgentEnd> ObjectWatch::agentEnds()
{
    QMutexLocker locker(&state().mutex);
    return state().ends;
}

void ObjectWatch::forgetAgents()
{
    QMutexLocker locker(&state().mutex);
    state().ends.clear();
}

} // namespace VzmTest
