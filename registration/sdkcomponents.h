#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Hoxa {
class BuildEngine;
class Emulator;
}

namespace VessanZULManagerPlugin {
namespace Internal {

// The engines and emulators a run took from the SDK, with their names as they were then:
// the SDK may drop (and delete) a component while the run goes on, and the run must not
// start an agent for it.
class SdkComponents
{
public:
    void add(Hoxa::BuildEngine *engine);
    void add(Hoxa::Emulator *emulator);

    bool isStillInSdk(const QObject *component) const;
    // The name it had when it was taken, also once it is gone.
    QString name(const QObject *component) const;

private:
    struct Component
    {
        QPointer<const QObject> object;
        QString name;
    };
    QHash<const QObject *, Component> m_components;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
