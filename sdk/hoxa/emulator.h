/*
 * Pairs a fixed name with a virtual machine that becomes its child; the private constructor leaves
 * the making of emulators to Sdk.
 */
#pragma once

#include "hoxa_global.h"

#include <QObject>
#include <QString>

namespace Hoxa {

class VirtualMachine;

class HOXA_EXPORT Emulator : public QObject
{
    Q_OBJECT

public:
    ~Emulator() override;

    QString name() const;
    VirtualMachine *virtualMachine() const;

private:
    friend class Sdk;
    Emulator(const QString &name, VirtualMachine *machine, QObject *parent);

    QString m_name;
    VirtualMachine *m_virtualMachine;
};

} // namespace Hoxa
