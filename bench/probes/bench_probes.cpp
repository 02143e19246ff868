// An SDK of MACHINES machines (default 5000), all on one loopback port that refuses, then all
// on one that accepts and stays silent, loaded under a soft limit of 1024 descriptors (as
// `ulimit -n 1024`): how long Sdk::load takes, how long until every machine has had its first
// probe (no machine Unknown), how long the machine a run connects to first waits for its
// answer, the most descriptors open at once and the memory the SDK holds. Baselines measured
// in the same run: parsing the file with QJsonDocument alone, and MACHINES bare non-blocking
// connect() calls to the refusing port one after another.
// Usage: bench_probes [MACHINES [ROUNDS]]   (the silent case runs once: it takes
// MACHINES / 28 seconds by design, some three minutes for 5000)

#include <emulator.h>
#include <heldport.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Hoxa;

namespace {

int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QByteArray sdkOf(int machines, quint16 port, const QString &keyDir)
{
    QJsonArray emulators;
    for (int i = 0; i < machines; ++i) {
        const QJsonObject machine{{"host", "127.0.0.1"},
                                  {"port", port},
                                  {"user", "yodsdk"},
                                  {"privateKey", keyDir + "/id_yodsdk"}};
        emulators.append(QJsonObject{{"name", QString("Emulator %1").arg(i)},
                                     {"machine", machine}});
    }
    return QJsonDocument(QJsonObject{{"emulators", emulators}}).toJson();
}

struct Round
{
    double loadMs = 0;
    double allProbedMs = 0;
    double firstAnsweredMs = 0;
    int peakDescriptors = 0;
    long sdkKiB = 0;
};

// With `sample`, the descriptors are counted every 5 ms; that costs time, so timed rounds go
// without.
Round runOnce(const QString &file, int machines, bool sample)
{
    Round round;
    const long before = residentKiB();
    const int descriptorsBefore = openDescriptors();
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!Sdk::load(file, &error))
        qFatal("%s", qPrintable(error));
    round.loadMs = clock.nsecsElapsed() / 1e6;

    const QList<Emulator *> all = Sdk::emulators();
    int left = machines;
    int peak = openDescriptors();
    QEventLoop loop;
    for (Emulator *emulator : all) {
        VirtualMachine *vm = emulator->virtualMachine();
        QObject::connect(vm, &VirtualMachine::stateChanged, &loop, [&, vm] {
            // PoweredOff comes first for every machine, the awaited one included.
            if (vm->state() == VirtualMachine::PoweredOff && --left == 0)
                loop.quit();
        });
    }
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &loop,
                     [&peak] { peak = std::max(peak, openDescriptors()); });
    if (sample)
        sampler.start(5);
    // The run's first component is the last emulator: it asks while all others are queued.
    all.last()->virtualMachine()->connectTo({}, nullptr, [&](bool) {
        round.firstAnsweredMs = clock.nsecsElapsed() / 1e6 - round.loadMs;
    });
    loop.exec();
    round.allProbedMs = clock.nsecsElapsed() / 1e6 - round.loadMs;
    round.peakDescriptors = peak - descriptorsBefore;
    round.sdkKiB = residentKiB() - before;
    Sdk::clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return round;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double bareConnectsMs(quint16 port, int count)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            && errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            ::poll(&waiting, 1, 1000);
        }
        ::close(fd);
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int machines = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qFatal("cannot lower the descriptor limit");

    QTemporaryDir dir;
    const VzmTest::HeldPort refusingPort(VzmTest::HeldPort::Refusing);
    const VzmTest::HeldPort silentPort(VzmTest::HeldPort::Silent);
    if (!refusingPort.isValid() || !silentPort.isValid())
        qFatal("no port to hold");
    const quint16 refusing = refusingPort.port();
    const quint16 silent = silentPort.port();
    const QString refusingFile = dir.filePath("refusing.json");
    const QString silentFile = dir.filePath("silent.json");
    for (const auto &[path, port] : {std::pair{refusingFile, refusing}, {silentFile, silent}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(sdkOf(machines, port, dir.path())) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }

    std::printf("bench_probes: %d machines, descriptor limit %llu, at most %d probes at once; "
                "median of %d rounds\n",
                machines, static_cast<unsigned long long>(limit.rlim_cur),
                VirtualMachine::MaxConcurrentProbes, rounds);
    // Untimed: the first load's memory (later ones reuse what the allocator kept), the peak.
    const Round sampled = runOnce(refusingFile, machines, true);
    QList<double> load, probed, first, parse, bare;
    for (int i = 0; i < rounds; ++i) {
        const Round round = runOnce(refusingFile, machines, false);
        load.append(round.loadMs);
        probed.append(round.allProbedMs);
        first.append(round.firstAnsweredMs);

        QFile file(refusingFile);
        file.open(QIODevice::ReadOnly);
        QElapsedTimer clock;
        clock.start();
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        parse.append(clock.nsecsElapsed() / 1e6);
        if (document.isNull())
            qFatal("unreadable SDK");
        bare.append(bareConnectsMs(refusing, machines));
    }
    std::printf("port refuses:\n");
    std::printf("  Sdk::load                              %9.1f ms   baseline QJsonDocument::"
                "fromJson of the file %.1f ms\n",
                median(load), median(parse));
    std::printf("  every machine probed once              %9.1f ms   baseline %d bare "
                "connect() one after another %.1f ms\n",
                median(probed), machines, median(bare));
    std::printf("  the run's first machine answered after %9.1f ms\n", median(first));
    std::printf("  descriptors open at once, at most      %9d      (above those before load)\n",
                sampled.peakDescriptors);
    std::printf("  resident memory of the first load      %9ld KiB\n", sampled.sdkKiB);

    const Round quiet = runOnce(silentFile, machines, true);
    const int watching = VirtualMachine::MaxConcurrentProbes
                         - VirtualMachine::ProbesKeptForConnecting;
    const int turns = (machines + watching - 1) / watching;
    std::printf("port accepts and stays silent (one round):\n");
    std::printf("  Sdk::load                              %9.1f ms\n", quiet.loadMs);
    std::printf("  every machine probed once              %9.1f ms   bound by design %d rounds "
                "of %d x 1000 ms = %d ms\n",
                quiet.allProbedMs, turns, watching, turns * 1000);
    std::printf("  the run's first machine answered after %9.1f ms   (its own probe's limit: "
                "1000 ms)\n",
                quiet.firstAnsweredMs);
    std::printf("  descriptors open at once, at most      %9d\n", quiet.peakDescriptors);
    return 0;
}
