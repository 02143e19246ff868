#pragma once

#include "runorder.h"

#include <QCoreApplication>
#include <QList>

namespace VessanZULManagerPlugin {
namespace Internal {

class Credentials;
class SafeFileWrite;
struct Options;

// vessan-zul register: checks what it is asked, chooses the components, takes the
// credentials and runs the registration.
class RegisterCommand final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::RegisterCommand)

public:
    static int run(const Options &options);

private:
    // 0 when *credentials holds both, else the exit status.
    static int readCredentials(const Options &options, Credentials *credentials);
    static int registerComponents(const Options &options,
                                  const QList<RunRecap::Component> &components,
                                  Credentials *credentials, SafeFileWrite *log);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
