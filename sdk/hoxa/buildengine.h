/*
 * Declares a build engine as a read-only QObject: the getters are public, while construction is
 * left to Sdk.
 */
#pragma once

#include "buildtargetdata.h"
#include "hoxa_global.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Hoxa {

class VirtualMachine;

class HOXA_EXPORT BuildEngine : public QObject
{
    Q_OBJECT

public:
    ~BuildEngine() override;

    QString name() const;
    VirtualMachine *virtualMachine() const;
    QList<BuildTargetData> buildTargets() const;

private:
    // The constructor is private, so Sdk, as a friend, can create engines.
    friend class Sdk;
    BuildEngine(const QString &name, VirtualMachine *machine,
                const QList<BuildTargetData> &targets, QObject *parent);

    QString m_name;
    // A QObject child of this engine, deleted with it.
    VirtualMachine *m_virtualMachine;
    QList<BuildTargetData> m_buildTargets;
};

} // namespace Hoxa
