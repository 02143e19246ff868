#pragma once

#include "keptoutput.h"
#include "qtcssh_global.h"
#include "sshconnection.h"

#include <QByteArray>
#include <QList>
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

    // Each stream's output as kept (see KeptOutput): all of it up to KeptOutput::Limit bytes,
    // else its start and its end, with what was left out in between described by
    // standardOutputLeftOut() and standardErrorLeftOut() (valid until the next run()).
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();
    LeftOutOutput standardOutputLeftOut() const;
    LeftOutOutput standardErrorLeftOut() const;
    void writeDataToProcess(const QByteArray &data);
    // The command reads end-of-file once what was written has been sent.
    void closeWriteChannel();

    // Ends the running command; it is reported like any other end (processClosed).
    void cancel();

    // Opens the connections that later commands to these places will use, a few at a time,
    // instead of each on a command's first use. Changes nothing else: the same connection is
    // made as by run(), and one that cannot be made is tried again by the command that needs it.
    static void openConnections(const QList<SshConnectionParameters> &places);

signals:
    void processStarted();
    void processClosed(const QString &error);
    void connectionError();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace QSsh
