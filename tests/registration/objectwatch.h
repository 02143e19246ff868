#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

namespace VzmTest {

// Sees every QObject of the process come and go through Qt's object hooks (the ones object
// inspectors use), so a test can tell which objects of a class are still alive without any
// help from the code under test.
class ObjectWatch
{
public:
    // How an agent ended: whether the whole emission of its registrationFinished (every slot
    // connected to it, the run's own first) had run before the agent was destroyed.
    struct AgentEnd
    {
        QString className;
        bool resultEmissionReturned = false;
    };

    static void install();

    template<typename T>
    static int alive() { return alive(&T::staticMetaObject); }
    static int alive(const QMetaObject *exactClass);

    static QList<AgentEnd> agentEnds();
    static void forgetAgents();
};

} // namespace VzmTest
