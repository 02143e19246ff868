#include "registercommand.h"

#include "commandline.h"
#include "credentials.h"
#include "exitstatus.h"
#include "messages.h"
#include "recapfile.h"
#include "runorder.h"
#include "sdkconfiguration.h"
#include "terminalprompt.h"

#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QLatin1String(", "));
}

QString kindText(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Emulator:
        return RegisterCommand::tr("Emulator");
    case ComponentKind::BuildEngine:
        return RegisterCommand::tr("Build engine");
    case ComponentKind::BuildTarget:
        return RegisterCommand::tr("Build target");
    }
    return {};
}

enum class Asked { UserName, Password };

// An answer at the terminal: 0 with *text, or the exit status.
int ask(Asked asked, QString *text)
{
    const bool password = asked == Asked::Password;
    QByteArray line;
    QString error;
    const TerminalPrompt::Answer answer = TerminalPrompt::ask(
        password ? RegisterCommand::tr("Password: ") : RegisterCommand::tr("Username: "),
        !password, &line, &error);
    switch (answer) {
    case TerminalPrompt::Answer::Given:
        break;
    case TerminalPrompt::Answer::Interrupted:
        return ExitStatus::Stopped;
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
    if (options.user && Credentials::cleaned(*options.user).isEmpty()) {
        Messages::usageError(tr("the user name given with --user is empty"));
        return ExitStatus::UsageError;
    }

    QString error;
    if (!SdkConfiguration::load(options.sdkFile, &error)) {
        Messages::error(error);
        return ExitStatus::UsageError;
    }
    QList<RunComponent> components = componentsInRunOrder();
    if (!options.only.isEmpty()) {
        QStringList unknown;
        const QList<RunComponent> chosen = componentsNamed(components, options.only, &unknown);
        if (!unknown.isEmpty()) {
            const QStringList known = componentNames(components);
            Messages::usageError(
                known.isEmpty()
                    ? tr("--only: no component is named %1; the SDK has no components")
                          .arg(quotedNames(unknown))
                    : tr("--only: no component is named %1; the SDK's components are %2")
                          .arg(quotedNames(unknown), quotedNames(known)));
            return ExitStatus::UsageError;
        }
        components = chosen;
    }
    if (!options.retryFile.isEmpty()) {
        QList<RecapEntry> recap;
        if (!RecapFile::read(options.retryFile, &recap, &error)) {
            Messages::error(error);
            return ExitStatus::UsageError;
        }
        QList<RecapEntry> missing;
        components = RecapFile::componentsToRetry(components, recap, &missing);
        for (const RecapEntry &entry : std::as_const(missing)) {
            Messages::warning(tr("%1 %2 of the recap is no longer part of the SDK and is "
                                 "skipped")
                                  .arg(kindText(entry.kind), entry.name));
        }
        if (components.isEmpty()) {
            if (!missing.isEmpty())
                return ExitStatus::NotAllRegistered;
            Messages::print(tr("Nothing to retry: %1 lists every component as registered.\n")
                                .arg(options.retryFile));
            return ExitStatus::AllRegistered;
        }
    }

    Credentials credentials;
    if (const int status = readCredentials(options, &credentials))
        return status;

    // This build has no run to hand the components and credentials to.
    credentials.wipe();
    Messages::error(tr("internal error: the registration run is not wired into this program "
                       "yet; nothing was registered"));
    return ExitStatus::UsageError;
}

int RegisterCommand::readCredentials(const Options &options, Credentials *credentials)
{
    if (options.user) {
        credentials->login = Credentials::cleaned(*options.user);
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
