/*
 * Prepares the application and its language, parses the arguments and hands over to one command,
 * whose return value becomes the exit status. The order of the setup matters: parsing already
 * produces translated text, and it takes the arguments from QCoreApplication.
 */
#include "checkcommand.h"
#include "commandline.h"
#include "exitstatus.h"
#include "inventorycommand.h"
#include "listcommand.h"
#include "messages.h"
#include "programlanguage.h"
#include "registercommand.h"
#include "utf8locale.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <optional>

using namespace VessanZULManagerPlugin::Internal;

int main(int argc, char *argv[])
{
    // Exists just while QCoreApplication is constructed, which sets up the locale on Unix; the
    // optional lets it end before main() does.
    std::optional<Utf8Locale> utf8Locale(std::in_place);
    QCoreApplication application(argc, argv);
    utf8Locale.reset();
    QCoreApplication::setApplicationName(QString::fromLatin1(CommandLine::ProgramName));
    // Before any text is made: the usage errors are translated too.
    ProgramLanguage::install(
        ProgramLanguage::fromEnvironment(QProcessEnvironment::systemEnvironment()),
        ProgramLanguage::catalogueFolder());

    Options options;
    QString error;
    if (!CommandLine::parse(QCoreApplication::arguments().mid(1), &options, &error)) {
        Messages::usageError(error);
        return ExitStatus::UsageError;
    }
    // Help and version are answered before the command is looked at, so neither loads an SDK.
    if (options.help) {
        Messages::print(CommandLine::help(options.helpCommand));
        return ExitStatus::AllRegistered;
    }
    if (options.version) {
        Messages::print(CommandLine::version());
        return ExitStatus::AllRegistered;
    }
    switch (options.command) {
    case Options::Command::Inventory:
        return InventoryCommand::run(options);
    case Options::Command::List:
        return ListCommand::run(options);
    case Options::Command::Check:
        return CheckCommand::run(options);
    case Options::Command::Register:
        return RegisterCommand::run(options);
    case Options::Command::None:
        break;
    }
    // Reached when the command is None.
    return ExitStatus::UsageError;
}
