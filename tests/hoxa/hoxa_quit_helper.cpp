// An application that loads an SDK, connects its first emulator's machine (running its start
// program) and quits as soon as the machine answers, so a test can see what quitting does to
// a start program that is still running.

#include <emulator.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hoxa_quit_helper SDK.json\n");
        return 2;
    }
    QString error;
    if (!Hoxa::Sdk::load(QString::fromLocal8Bit(argv[1]), &error)
        || Hoxa::Sdk::emulators().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    Hoxa::VirtualMachine *machine = Hoxa::Sdk::emulators().at(0)->virtualMachine();
    machine->connectTo({}, nullptr, [machine](bool connected) {
        if (!connected)
            std::fprintf(stderr, "%s\n", qPrintable(machine->errorString()));
        QCoreApplication::exit(connected ? 0 : 1);
    });
    return app.exec();
}
