#pragma once

#include "qtcssh_global.h"
#include "sshconnection.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

namespace QSsh {

// Runs one command at a time on a machine over SSH. Every run() ends with exactly one
// processClosed() or connectionError(); run() may be called again from either slot.
class QTCSSH_EXPORT SshRemoteProcessRunner : public QObject
{
    Q_OBJECT

public:
    explicit SshRemoteProcessRunner(QObject *parent = nullptr);
    ~SshRemoteProcessRunner() override;

    void run(const QString &command, const SshConnectionParameters &parameters,
             QProcess::InputChannelMode inputMode = QProcess::ManagedInputChannel);

    QString command() const;
    bool isProcessRunning() const;
    int processExitCode() const;
    QString lastConnectionErrorString() const;

    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    void writeDataToProcess(const QByteArray &data);

    // Ends the running command; it is reported like any other end (processClosed).
    void cancel();

signals:
    void processStarted();
    void processClosed(const QString &error);
    void connectionError();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace QSsh
