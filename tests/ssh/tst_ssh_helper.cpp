// A small application for the runner's test: runs one command over the runner, says
// "started" when it runs, and quits when it has ended (or is killed by the test).
#include <sshremoteprocessrunner.h>

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: tst_ssh_helper HOST PORT USER KEY KNOWN_HOSTS COMMAND\n");
        return 64;
    }
    QSsh::SshConnectionParameters parameters;
    parameters.url.setHost(args.at(1));
    parameters.url.setPort(args.at(2).toInt());
    parameters.url.setUserName(args.at(3));
    parameters.privateKeyFile = args.at(4);
    parameters.knownHostsFile = args.at(5);

    QSsh::SshRemoteProcessRunner runner;
    QObject::connect(&runner, &QSsh::SshRemoteProcessRunner::processStarted, &app, [] {
        std::printf("started\n");
        std::fflush(stdout);
    });
    QObject::connect(&runner, &QSsh::SshRemoteProcessRunner::processClosed, &app,
                     [&runner] { QCoreApplication::exit(runner.processExitCode()); });
    QObject::connect(&runner, &QSsh::SshRemoteProcessRunner::connectionError, &app, [&runner] {
        std::fprintf(stderr, "%s\n", qPrintable(runner.lastConnectionErrorString()));
        QCoreApplication::exit(70);
    });
    runner.run(args.at(6), parameters);
    return app.exec();
}
