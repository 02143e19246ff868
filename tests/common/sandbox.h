#pragma once

#include <sshconnection.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace VzmTest {

// A sandbox SDK (sandbox/vzm-sandbox) in a fresh temporary folder, taken down again by
// down() or the destructor. It needs root; without it up() returns false and
// isUnavailable() says so, so a test can skip instead of failing (VZM_SANDBOX_UP does).
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();

    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    // Scenario JSON as described in sandbox/README.md; empty means the demo scenario.
    bool up(const QByteArray &scenario = {});
    bool upFromFile(const QString &scenarioFile);
    bool down();

    bool set(const QString &machine, const QString &key, const QString &value);
    bool halt(const QString &machine);
    bool boot(const QString &machine);
    // Undoes what set() and halt() left: every switch set is cleared, every machine halted
    // and not booted again is booted and waited for. For cleanup(), so that a test that failed
    // halfway leaves the next one a whole sandbox; nothing to do after one that cleaned up.
    bool restore();

    bool isUp() const;
    // True when the sandbox cannot run here at all (not root): a reason to skip, not a fault.
    bool isUnavailable() const;
    QString errorString() const;

    QString dir() const;
    QString sdkFile() const;
    QString credentialsFile() const; // line 1 the user name, line 2 the password
    QString login() const;
    QString password() const;
    QString knownHostsFile() const;

    int port(const QString &machine) const;
    QString keyFile(const QString &machine, const QString &user) const;
    QString sshdLog(const QString &machine) const;
    // How many logins the machine's sshd has accepted so far (one per SSH handshake).
    int acceptedLogins(const QString &machine) const;
    // Every command that reached the machine's login so far, as "user: command", in order.
    QStringList commandsReceived(const QString &machine) const;
    // The machine's sshd and every process below it (sessions, tools), pid -> command line.
    QMap<int, QByteArray> machineProcesses(const QString &machine) const;
    // Parameters to reach the machine as the user, with the sandbox's own known hosts file.
    QSsh::SshConnectionParameters parameters(const QString &machine,
                                             const QString &user) const;

    static QString program();

private:
    bool runTool(const QStringList &arguments, int timeoutMs = 120000);
    bool readState();

    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_dir;
    QString m_login;
    QString m_password;
    QString m_error;
    QByteArray m_state;
    bool m_unavailable = false;
    bool m_up = false;
    QStringList m_halted;
    QList<QPair<QString, QString>> m_switches; // machine, key
};

} // namespace VzmTest

// Brings the sandbox up or ends the test: skipped without root, failed on any other fault.
#define VZM_SANDBOX_UP(sandbox, ...) \
    do { \
        if (!(sandbox).up(__VA_ARGS__)) { \
            if ((sandbox).isUnavailable()) \
                QSKIP(qPrintable((sandbox).errorString())); \
            QFAIL(qPrintable((sandbox).errorString())); \
        } \
    } while (false)
