#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options
{
    enum class Command { None, Register, List, Check, Inventory };

    Command command = Command::None;
    bool help = false;
    QString helpCommand; // help COMMAND

    bool version = false;
    std::optional<QString> sdkFile;
    std::optional<QString> user;
    QString passwordFile;
    bool passwordStdin = false;
    QStringList only;
    int jobs = 1;
    bool keepGoing = false; // register: on after a refused password
    enum class Format { Text, JsonLines };
    Format format = Format::Text;
    bool quiet = false;
    bool withLines = false; // jsonl: every log line as an event
    QString logFile;
    QString recapJsonFile;
    QString retryFile;
    bool json = false;
    bool names = false;
    bool start = false; // check: bring up what is down
    QString inventoryFormat = QStringLiteral("yaml"); // inventory: yaml or json
};

class CommandLine final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::CommandLine)

public:
    static constexpr char ProgramName[] = "vessan-zul";

    // The arguments after the program's name. On a usage error returns false with *error
    // saying what is wrong; the text never repeats a password the command line held.
    static bool parse(const QStringList &arguments, Options *options, QString *error);

    static QString usageLines(const QString &command = {});
    // A usage error for a word that is no command, with the command it is closest to.
    static QString unknownCommand(const QString &word);
    static QString help(const QString &command = {});
    static QString version();
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
