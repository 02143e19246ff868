#pragma once

// Shared by the agents' scripted tests: the real SDK library over machines that live in the
// test process, and a recorder for what an agent emits.

#include <heldport.h>
#include <registrationlogdialog.h>
#include <sdk.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace VzmTest {

// A loopback listener that greets like an sshd, which is all the SDK library asks of a
// machine to count it as connected.
class AnsweringMachine
{
public:
    AnsweringMachine()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected,
                                 socket, &QObject::deleteLater);
                socket->write("SSH-2.0-test\r\n");
            }
        });
    }

    // Port 0 picks a free one; a machine that is to come up later reuses its port.
    bool listen(quint16 port = 0)
    {
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        m_port = m_server.serverPort();
        return true;
    }
    // Comes up on the port that was held for it until now, on the held socket itself.
    bool listen(HeldPort &held)
    {
        const int fd = held.takeDescriptor();
        if (fd < 0)
            return false;
        if (::listen(fd, SOMAXCONN) != 0 || !m_server.setSocketDescriptor(fd)) {
            ::close(fd);
            return false;
        }
        m_port = held.port();
        return true;
    }
    void close() { m_server.close(); }
    quint16 port() const { return m_port; }

private:
    QTcpServer m_server;
    quint16 m_port = 0;
};

// An SDK configuration written into a temporary folder and loaded into the SDK library.
class TestSdk
{
public:
    ~TestSdk() { Hoxa::Sdk::clear(); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // The key file at a path relative to the folder; created, since the library may check it.
    QString keyFile(const QString &relative) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile key(file);
        if (key.open(QIODevice::WriteOnly))
            key.write("not a real key\n");
        return file;
    }

    QJsonObject machine(quint16 port, const QString &keyRelative,
                        const QJsonObject &start = {}) const
    {
        QJsonObject machine{{"host", "127.0.0.1"},
                            {"port", port},
                            {"user", "yodsdk"},
                            {"privateKey", keyFile(keyRelative)},
                            {"knownHostsFile", path("known_hosts")},
                            {"timeoutSeconds", 7}};
        if (!start.isEmpty())
            machine.insert("start", start);
        return machine;
    }

    static QJsonObject start(const QString &program, const QStringList &arguments,
                             int timeoutMs)
    {
        return {{"program", program},
                {"arguments", QJsonArray::fromStringList(arguments)},
                {"timeoutMs", timeoutMs}};
    }

    bool load(const QJsonObject &configuration, QString *errorString)
    {
        const QString file = path("sdk.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *errorString = out.errorString();
            return false;
        }
        out.write(QJsonDocument(configuration).toJson());
        out.close();
        return Hoxa::Sdk::load(file, errorString);
    }

private:
    QTemporaryDir m_dir;
};

struct LogLine
{
    QString text;
    int type = -1;
    bool operator==(const LogLine &other) const = default;
};

// Found by QCOMPARE through argument-dependent lookup.
inline char *toString(const LogLine &line)
{
    const QString text = QStringLiteral("(\"%1\", %2)").arg(line.text).arg(line.type);
    return qstrdup(text.toUtf8().constData());
}

inline LogLine info(const QString &text)
{
    return {text, VessanZULManagerPlugin::Internal::RegistrationLogDialog::INFO};
}

inline LogLine error(const QString &text)
{
    return {text, VessanZULManagerPlugin::Internal::RegistrationLogDialog::ERROR};
}

// The result lines as the agents hand them over: outside text made safe for the log.
inline LogLine commandLine(const QString &command)
{
    using VessanZULManagerPlugin::Internal::RegistrationLogDialog;
    return info(QStringLiteral("Command: %1").arg(RegistrationLogDialog::plainTextLine(command)));
}

inline LogLine exitCodeLine(int exitCode)
{
    return info(QStringLiteral("Command return code: %1").arg(exitCode));
}

// The agents' lines about their component, its name handed over as text.
inline QString nameText(const QString &name)
{
    return VessanZULManagerPlugin::Internal::RegistrationLogDialog::plainTextLine(name);
}

inline LogLine stateLine(const QString &name, bool connected)
{
    return info(QStringLiteral("%1 connection state: %2")
                    .arg(nameText(name), connected ? QStringLiteral("true")
                                                   : QStringLiteral("false")));
}

inline LogLine startingLine(const QString &name)
{
    return info(QStringLiteral("Starting %1").arg(nameText(name)));
}

inline LogLine runningLine(const QString &name)
{
    return info(QStringLiteral("%1 is running").arg(nameText(name)));
}

// What a log window shows of the lines: its text, and whether any part of it is a link or
// green (a success line, which no agent writes).
struct ShownLog
{
    QStringList lines;
    bool hasLink = false;
    bool hasGreen = false;
};

inline ShownLog showInLogWindow(const QList<LogLine> &lines)
{
    using VessanZULManagerPlugin::Internal::RegistrationLogDialog;
    RegistrationLogDialog dialog;
    for (const LogLine &line : lines)
        dialog.updateLogText(line.text, RegistrationLogDialog::TEXT_TYPE(line.type));
    auto browser = dialog.findChild<QTextBrowser *>(QStringLiteral("logBrowser"));
    ShownLog shown;
    if (!browser)
        return shown;
    shown.lines = browser->toPlainText().split(QLatin1Char('\n'));
    const QTextDocument *document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() || !format.anchorHref().isEmpty())
                shown.hasLink = true;
            if (format.foreground().color() == QColor(0x00, 0x80, 0x00))
                shown.hasGreen = true;
        }
    }
    return shown;
}

inline LogLine outputLine(const QString &text, bool errorOutput = false)
{
    using VessanZULManagerPlugin::Internal::RegistrationLogDialog;
    const QString line = RegistrationLogDialog::plainTextLine(text);
    return errorOutput ? error(line) : info(line);
}

// Everything one agent emits, in order.
template<typename Agent>
class Recorder
{
public:
    explicit Recorder(Agent *agent)
    {
        QObject::connect(agent, &Agent::logStep, agent,
                         [this](const QString &text,
                                VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE
                                    type) { lines.append({text, int(type)}); });
        QObject::connect(agent, &Agent::registrationFinished, agent,
                         [this](typename Agent::Status status) { results.append(status); });
    }

    QStringList texts() const
    {
        QStringList result;
        for (const LogLine &line : lines)
            result.append(line.text);
        return result;
    }

    // The lines after the last "Command return code" line.
    QList<LogLine> linesAfterLastResult() const
    {
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).text.startsWith("Command return code: "))
                return lines.mid(i + 1);
        }
        return lines;
    }

    QList<LogLine> lines;
    QList<typename Agent::Status> results;
};

// Lets every event that is already due be delivered, so that a test can see that nothing
// further happens.
inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        while (!fired)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace VzmTest

