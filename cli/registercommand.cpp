#include "registercommand.h"

#include "commandline.h"
#include "componentchoice.h"
#include "credentials.h"
#include "eventstream.h"
#include "exitstatus.h"
#include "listcommand.h"
#include "messages.h"
#include "parallelrun.h"
#include "recapfile.h"
#include "runorder.h"
#include "stopsignals.h"
#include "terminalfrontend.h"
#include "terminalprompt.h"
#include "terminalwriter.h"

#include <coredumpguard.h>
#include <countedtext.h>
#include <registrator.h>
#include <safefilewrite.h>

#include <QEventLoop>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
enum class Asked { UserName, Password };

// An answer at the terminal: 0 with *text, or the exit status.
int ask(Asked asked, QString *text)
{
    const bool password = asked == Asked::Password;
    QByteArray line;
    QString error;
    int signalNumber = 0;
    const TerminalPrompt::Answer answer = TerminalPrompt::ask(
        password ? RegisterCommand::tr("Password: ") : RegisterCommand::tr("Username: "),
        !password, &line, &error, &signalNumber);
    switch (answer) {
    case TerminalPrompt::Answer::Given:
        break;
    case TerminalPrompt::Answer::Interrupted:
        return ExitStatus::ofStop(signalNumber);
    case TerminalPrompt::Answer::EndOfInput:
        Messages::error(password ? RegisterCommand::tr("no password given")
                                 : RegisterCommand::tr("no user name given"));
        return ExitStatus::UsageError;
    case TerminalPrompt::Answer::Failed:
        Messages::error((password
                             ? RegisterCommand::tr("the password cannot be read from the "
                                                   "terminal: %1")
                             : RegisterCommand::tr("the user name cannot be read from the "
                                                   "terminal: %1"))
                            .arg(error));
        return ExitStatus::UsageError;
    }
    if (!Credentials::fromBytes(&line, text, &error)) {
        Messages::error((password ? RegisterCommand::tr("the password cannot be used: %1")
                                  : RegisterCommand::tr("the user name cannot be used: %1"))
                            .arg(error));
        return ExitStatus::UsageError;
    }
    return 0;
}

} // namespace

int RegisterCommand::run(const Options &options)
{
    // Nobody can be asked: fail now rather than wait for an answer that never comes.
    const bool terminal = TerminalPrompt::isAvailable();
    if (!terminal && options.passwordFile.isEmpty() && !options.passwordStdin) {
        Messages::usageError(tr("there is no terminal to ask for the password on; give "
                                "--password-file FILE or --password-stdin"));
        return ExitStatus::UsageError;
    }
    if (!terminal && !options.user) {
        Messages::usageError(tr("there is no terminal to ask for the user name on; give "
                                "--user NAME"));
        return ExitStatus::UsageError;
    }
    QString error;
    if (options.user && !Credentials::isAcceptable(*options.user, &error)) {
        Messages::usageError(tr("the user name given with --user cannot be used: %1").arg(error));
        return ExitStatus::UsageError;
    }
    QList<RunRecap::Component> components;
    if (!loadChosenComponents(options, &components))
        return ExitStatus::UsageError;
    if (!options.retryFile.isEmpty()) {
        QList<RunRecap::Entry> recap;
        if (!RecapFile::read(options.retryFile, &recap, &error)) {
            Messages::error(error);
            return ExitStatus::UsageError;
        }
        QList<RunRecap::Entry> missing;
        components = RecapFile::componentsToRetry(components, recap, &missing);
        for (const RunRecap::Entry &entry : std::as_const(missing)) {
            Messages::warning(tr("%1 %2 of the recap is no longer part of the SDK and is "
                                 "skipped")
                                  .arg(RunRecap::kindText(entry.component.kind),
                                       entry.component.name));
        }
        if (components.isEmpty()) {
            if (!missing.isEmpty())
                return ExitStatus::NotAllRegistered;
            Messages::print(tr("Nothing to retry: %1 lists every component as registered.\n")
                                .arg(options.retryFile));
            return ExitStatus::AllRegistered;
        }
    }

    // Opened before the credentials are asked for: a log that cannot be written is found out
    // before anything is done.
    // Written beside it and renamed over it at the end: never through a link, never into a
    // FIFO or a device.
    SafeFileWrite log(options.logFile);
    if (!options.recapJsonFile.isEmpty()) {
        if (const QString refused = SafeFileWrite::refusal(options.recapJsonFile);
            !refused.isEmpty()) {
            Messages::error(tr("the recap file %1 cannot be written: %2")
                                .arg(options.recapJsonFile, refused));
            return ExitStatus::UsageError;
        }
    }
    if (!options.logFile.isEmpty() && !log.open(&error)) {
        Messages::error(tr("the log file %1 cannot be written: %2").arg(options.logFile, error));
        return ExitStatus::UsageError;
    }

    // From the first byte of the password on, no core file may hold it.
    const CoreDumpGuard noCoreDumps;
    Credentials credentials;
    if (const int status = readCredentials(options, &credentials))
        return status;
    return registerComponents(options, components, &credentials,
                              options.logFile.isEmpty() ? nullptr : &log);
}

int RegisterCommand::registerComponents(const Options &options,
                                        const QList<RunRecap::Component> &components,
                                        Credentials *credentials, SafeFileWrite *log)
{
    // A reader of the output that goes away (| head) must not end the run half way: its
    // machines would be left with a command running.
    std::signal(SIGPIPE, SIG_IGN);

    TerminalWriter writer(STDOUT_FILENO);
    TerminalFrontEnd frontEnd(&writer, log ? log->device() : nullptr, components.size());
    const bool jsonLines = options.format == Options::Format::JsonLines;
    // Through the writer as the text is: a reader that stalls holds neither the one nor the
    // other, and signals are still served.
    EventStream events(&writer, options.withLines);
    if (jsonLines)
        frontEnd.setEventStream(&events);
    frontEnd.setQuiet(options.quiet);
    // Only the text shows progress, and only when not asked to be quiet.
    const bool progress = !jsonLines && !options.quiet;
    StopSignals stopSignals;
    if (!stopSignals.isValid()) {
        Messages::error(tr("Ctrl-C cannot be taken up; nothing was registered"));
        return ExitStatus::UsageError;
    }
    writer.setWakeDescriptor(stopSignals.wakeDescriptor());
    writer.setBatched(true);
    // Connected before anything that writes on a stop: the signal is taken up by then.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &stopSignals,
                     [&writer] { writer.stopWaiting(); });
    writer.setLeftOutNote([](qint64 lines) {
        return countedText(lines, [](int n) {
            return tr("[%n line(s) of the output left out here: its reader did not take them]",
                      nullptr, n);
        });
    });
    const auto drainOutput = qScopeGuard([&] {
        // A reader that stalls gets the rest of the output within a bound once a stop was
        // asked, else until it takes it or a signal comes.
        writer.drain(stopSignals.signalsReceived() > 0 ? 2000 : -1);
        writer.setWakeDescriptor(-1);
        if (writer.linesLeftOut() > 0) {
            Messages::warning(countedText(writer.linesLeftOut(), [](int n) {
                return tr("%n line(s) were left out of the standard output: its reader did "
                          "not take them",
                          nullptr, n);
            }));
        }
    });
    // The IDE's way, one component after another with its lines as they come; or with
    // --jobs, a run per machine, several at once.
    Registrator registrator(&frontEnd);
    ParallelRun parallel(components, options.jobs, &frontEnd, progress ? &writer : nullptr);
    const bool inParallel = options.jobs > 1;
    frontEnd.setShowsComponentProgress(!inParallel);
    frontEnd.setTimeOf([&](const RunRecap::Component &component) -> qint64 {
        if (inParallel)
            return parallel.elapsedMs(component);
        const QList<RunRecap::Entry> &entries = registrator.recap().entries();
        return entries.isEmpty() ? 0 : entries.last().elapsedMs;
    });
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &registrator, [&] {
        if (progress)
            writer.progress(tr("Stopping after the running command; Ctrl-C again cancels it"));
        if (inParallel)
            parallel.stop();
        else
            emit registrator.stopRegistration();
    });
    QObject::connect(&stopSignals, &StopSignals::cancelRequested, &registrator, [&] {
        if (inParallel)
            parallel.cancelRunningCommands();
        else
            registrator.cancelRunningCommand();
    });
    QEventLoop loop;
    bool ended = false;
    const auto quit = [&] {
        ended = true;
        loop.quit();
    };
    // A wrong password is tried once: another component would only be refused too, and a
    // repository may lock the account after a few tries.
    if (!options.keepGoing && !inParallel) {
        frontEnd.setAuthorizationFailedHandler([&] {
            frontEnd.endsAfterAuthorizationFailure();
            registrator.endAfterRunningComponent();
        });
    }
    if (!options.keepGoing && inParallel) {
        QObject::connect(&parallel, &ParallelRun::authorizationFailed, &loop, [&] {
            frontEnd.endsAfterAuthorizationFailure();
            parallel.endAfterRunningComponents();
        });
    }
    QObject::connect(&registrator, &Registrator::registrationFinished, &loop, quit);
    QObject::connect(&parallel, &ParallelRun::finished, &loop, quit);

    // As the IDE's run finds them after the credentials dialog: looked at, with a state.
    ListCommand::waitForFirstLook(components);
    if (jsonLines)
        events.runStarted(components.size(), options.jobs);
    if (inParallel)
        parallel.start(credentials->login, credentials->password);
    else
        registrator.startRegistration(credentials->login, credentials->password, components);
    // The run holds the only copies from here on, and wipes them when it goes.
    credentials->wipe();
    if (!ended)
        loop.exec();
    // The agents the run let go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const RunRecap &runRecap = inParallel ? parallel.recap() : registrator.recap();
    const QList<RunRecap::Entry> &recap = runRecap.entries();
    int status = ExitStatus::ofRun(runRecap, stopSignals.stoppedBy());
    // Files not written: the run's own status if it has one to tell, else a failure.
    const auto failedToo = [&status] {
        if (status == ExitStatus::AllRegistered)
            status = ExitStatus::NotAllRegistered;
    };

    if (log) {
        QString error;
        if (!frontEnd.finishLog() || !log->commit(&error)) {
            Messages::error(tr("the log file %1 was not written completely")
                                .arg(options.logFile));
            failedToo();
        }
    }
    if (jsonLines)
        events.recap(RecapFile::toJson(recap));
    if (!options.recapJsonFile.isEmpty()) {
        SafeFileWrite file(options.recapJsonFile);
        QString error;
        const QByteArray json = RecapFile::toJson(recap);
        bool written = file.open(&error);
        if (written && file.device()->write(json) != json.size()) {
            error = file.device()->errorString();
            written = false;
        }
        if (!written || !file.commit(&error)) {
            Messages::error(tr("the recap file %1 cannot be written: %2")
                                .arg(options.recapJsonFile, error));
            failedToo();
        }
    }
    return status;
}

int RegisterCommand::readCredentials(const Options &options, Credentials *credentials)
{
    if (options.user) {
        credentials->login = *options.user;
    } else if (const int status = ask(Asked::UserName, &credentials->login)) {
        return status;
    }
    if (credentials->login.isEmpty()) {
        Messages::error(tr("the user name is empty"));
        return ExitStatus::UsageError;
    }

    QString error;
    if (!options.passwordFile.isEmpty()) {
        QString warning;
        const bool read = Credentials::readPasswordFile(options.passwordFile,
                                                        &credentials->password, &warning, &error);
        if (!warning.isEmpty())
            Messages::warning(warning);
        if (!read) {
            Messages::error(error);
            return ExitStatus::UsageError;
        }
    } else if (options.passwordStdin && !TerminalPrompt::isAvailable()) {
        if (!Credentials::readFirstLine(STDIN_FILENO, &credentials->password, &error)) {
            Messages::error(tr("the password cannot be read from standard input: %1")
                                .arg(error));
            return ExitStatus::UsageError;
        }
    } else if (const int status = ask(Asked::Password, &credentials->password)) {
        // Also with --password-stdin when standard input is the terminal: without echo.
        return status;
    }
    if (credentials->password.isEmpty()) {
        Messages::error(tr("the password is empty"));
        return ExitStatus::UsageError;
    }
    return 0;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
