#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace VessanZULManagerPlugin {
namespace Internal {

// What the command line asks for.
struct Options
{
    enum class Command { None, Register, List, Inventory };

    Command command = Command::None;
    bool help = false;
    bool version = false;
    std::optional<QString> sdkFile;
    std::optional<QString> user;
    QString passwordFile;
    bool passwordStdin = false;
    QStringList only;
    int jobs = 1;
    QString logFile;
    QString recapJsonFile;
    QString retryFile;
    bool json = false;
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

    static QString usageLines();
    static QString help();
    static QString version();
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
