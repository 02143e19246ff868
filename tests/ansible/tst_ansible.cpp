/*
 * Runs the real Ansible tools against a sandbox of simulated machines and checks that they reach
 * the same results as the vessan-zul program. A test starts a sandbox from a JSON scenario, lets
 * vessan-zul write the inventory file, and hands that file to Ansible in an environment cut off
 * from the user's settings. For the playbook, vessan-zul registers first, because its run records
 * the host keys and gives the recap that Ansible's must equal. While the playbook runs, a scan of
 * the system's processes looks for the password in arguments and environments.
 */
#include <processes.h>
#include <sandbox.h>

#include <QtTest>

namespace {

// Names a template, a YAML document or a shell could misread.
const char ENGINE[] = "Engine: {{ 6 * 7 }}";
// The quotation marks have to be escaped in JSON and in a double-quoted YAML text.
const char EMULATOR_ONE[] = "Emulator \"One\"";
// The name of Ansible's built-in group that holds every host, so it cannot serve as a host name
// without a clash.
const char EMULATOR_TWO[] = "all";
// As a template this would run the command id on the controlling machine. The quotes and braces
// must come through as plain text.
const char TARGET_ODD[] = "t '{{ lookup(\"pipe\", \"id\") }}'";

// Starts from the delay and lays the row's switches over it. insert() replaces an existing key, so
// a row could also set a delay of its own.
QJsonObject switches(const QJsonObject &behaviour)
{
    // Every tool waits a little, so that the process scan sees each command while it runs.
    QJsonObject result{{"delay", "0.2"}};
    for (auto it = behaviour.begin(); it != behaviour.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Emulator One's behaviour switches and zypper are the rows' own.
QByteArray scenario(const QJsonObject &engineBehaviour, bool emulatorHasZypper,
                    const QJsonObject &emulatorBehaviour = {})
{
    // Gives five components to register: two emulators, the engine and its two targets. The second
    // emulator has no "zypper" entry, which the playbook test reads as zypper being present.
    const QJsonObject root{
        {"buildEngines",
         QJsonArray{QJsonObject{{"id", "eng1"},
                                {"name", ENGINE},
                                {"targets", QJsonArray{"t-a", TARGET_ODD}},
                                {"behaviour", switches(engineBehaviour)}}}},
        {"emulators",
         QJsonArray{QJsonObject{{"id", "emu1"},
                                {"name", EMULATOR_ONE},
                                {"zypper", emulatorHasZypper},
                                {"behaviour", switches(emulatorBehaviour)}},
                    QJsonObject{{"id", "emu2"}, {"name", EMULATOR_TWO},
                                {"behaviour", switches({})}}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty. The process scan relies on this, as a process
    // may end before its files are read or may belong to another user.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // The permissions are narrowed to the owner before the data is written, since some of these
    // files hold the password. A short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner
                                                                  | QFile::WriteOwner)
           && file.write(data) == data.size();
}

// What a program run left.
struct Run
{
    // Stays at -1 when the program did not start, crashed or ran out of time, so a check for any
    // real exit code fails in these cases.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The recap without its times, which differ from run to run.
QJsonObject withoutTimes(QJsonObject recap)
{
    // The values read from a JSON array are copies, so the list is built anew and then put back. A
    // recap that could not be read ends up with an empty list; the playbook test would notice,
    // since it compares the outcomes first.
    QJsonArray components;
    for (const QJsonValue &value : recap.value("components").toArray()) {
        QJsonObject component = value.toObject();
        component.remove("timeMs");
        components.append(component);
    }
    recap.insert("components", components);
    return recap;
}

QString describe(const QJsonObject &recap)
{
    return QString::fromUtf8(QJsonDocument(recap).toJson(QJsonDocument::Indented));
}

// Watches every process of the system while a program runs: whether a secret appears in an
// argument list or an environment, and what commands were seen.
class ProcessScan
{
public:
    // The secrets must not be empty, because an empty text is contained in any argument list.
    explicit ProcessScan(QList<QByteArray> secrets) : m_secrets(std::move(secrets)) {}

    // Takes one snapshot. runProgram() calls it from a timer, so a command is seen only if it
    // lives long enough to be met by one of the calls.
    void look()
    {
        for (const VzmTest::ProcessStat &process : VzmTest::processes()) {
            const QString proc = QStringLiteral("/proc/%1/").arg(process.pid);
            const QByteArray cmdline = readAll(proc + "cmdline");
            const QByteArray environ = readAll(proc + "environ");
            // The kernel separates arguments with zero bytes and ends the last one with another.
            // As spaces, trimmed, they give "/bin/sh -c zul register", the form that saw() looks
            // up.
            m_seen.insert(QByteArray(cmdline).replace('\0', ' ').trimmed());
            for (const QByteArray &secret : std::as_const(m_secrets)) {
                // Searches the raw bytes, so a secret that contains spaces is found as one piece.
                if (cmdline.contains(secret) || environ.contains(secret))
                    m_leaks << QString::fromUtf8(QByteArray(cmdline).replace('\0', ' '));
            }
        }
    }

    QStringList leaks() const { return m_leaks; }
    // Needs the entire command line, not a part of it.
    bool saw(const QByteArray &commandLine) const { return m_seen.contains(commandLine); }

private:
    QList<QByteArray> m_secrets;
    QSet<QByteArray> m_seen;
    QStringList m_leaks;
};

// Waits in an event loop instead of blocking, because the scan's timer can only fire while events
// are processed.
Run runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, ProcessScan *scan = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The program finds its standard input at an end, so one that asks for input cannot wait for
    // an answer.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    QTimer timer;
    if (scan) {
        // Every 5 ms, while the sandbox tools wait 0.2 s by default, so there are many chances to
        // meet a command.
        QObject::connect(&timer, &QTimer::timeout, &timer, [scan] { scan->look(); });
        timer.start(5);
    }
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Ends the wait after four minutes. The loop is also the timer's context object, so a pending
    // timeout vanishes with it when this function returns.
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    // Still running means that the time limit ended the loop. The program is killed and the
    // untouched result, with -1 and no output, is returned.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() says nothing useful, so -1 stands for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class tst_Ansible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void inventoryIsReadWithoutWarnings_data();
    void inventoryIsReadWithoutWarnings();
    void playbookEndsAsRegisterDoes_data();
    void playbookEndsAsRegisterDoes();
    void checkModeChangesNothing();

private:
    QProcessEnvironment ansibleEnvironment(const QString &folder) const;
    Run inventory(const VzmTest::Sandbox &sandbox, const QString &format, const QString &file);

    // Serves as the home directory and holds the configuration for the Ansible runs of all tests
    // here. It is deleted together with the test object.
    QTemporaryDir m_home;
};

void tst_Ansible::initTestCase()
{
    QVERIFY(m_home.isValid());
    // An almost empty configuration, named explicitly in ansibleEnvironment(), so that Ansible
    // does not search for one of the user's or the system's.
    QVERIFY(writeFile(m_home.filePath("ansible.cfg"), "[defaults]\n"));
    // A skip in initTestCase() skips the test functions as well, so a computer without Ansible
    // reports no failures.
    if (!QFileInfo(VZM_ANSIBLE_PLAYBOOK).isExecutable())
        QSKIP("ansible-core is not installed");
}

// Nothing of the user's: no configuration, no collections, a home of its own.
QProcessEnvironment tst_Ansible::ansibleEnvironment(const QString &folder) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so variables can be removed during the loop. They go
    // before the insertions below, which would otherwise be removed too.
    for (const QString &name : environment.keys()) {
        if (name.startsWith("ANSIBLE_"))
            environment.remove(name);
    }
    environment.insert("HOME", m_home.path());
    environment.insert("ANSIBLE_CONFIG", m_home.filePath("ansible.cfg"));
    environment.insert("ANSIBLE_COLLECTIONS_PATH", VZM_ANSIBLE_COLLECTIONS);
    // Temporary files, control sockets and the log go to the folder of the single run, where the
    // test can read the log afterwards.
    environment.insert("ANSIBLE_LOCAL_TEMP", folder + "/tmp");
    environment.insert("ANSIBLE_SSH_CONTROL_PATH_DIR", folder + "/cp");
    environment.insert("ANSIBLE_LOG_PATH", folder + "/ansible.log");
    // Colour codes would break up the texts that the tests look for in the output.
    environment.insert("ANSIBLE_NOCOLOR", "1");
    // Ansible insists on a UTF-8 locale, whatever the caller's is.
    environment.insert("LANG", "C.UTF-8");
    return environment;
}

Run tst_Ansible::inventory(const VzmTest::Sandbox &sandbox, const QString &format,
                           const QString &file)
{
    Run run = runProgram(VZM_CLI_PROGRAM,
                         {"inventory", "--sdk", sandbox.sdkFile(), "--format", format},
                         QProcessEnvironment::systemEnvironment());
    // A file that could not be written is reported as a failed run, so callers have one exit code
    // to check. After a failed run no file is written.
    if (run.exitCode == 0 && !writeFile(file, run.out))
        run.exitCode = -1;
    return run;
}

void tst_Ansible::inventoryIsReadWithoutWarnings_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("yaml") << "yaml";
    QTest::newRow("json") << "json";
}

void tst_Ansible::inventoryIsReadWithoutWarnings()
{
    QFETCH(QString, format);
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, scenario({}, true));
    // The format doubles as the file extension, by which Ansible's inventory plugins decide
    // whether they take a file.
    const QString file = sandbox.dir() + "/inventory." + format;
    const Run written = inventory(sandbox, format, file);
    QCOMPARE(written.exitCode, 0);
    QCOMPARE(written.err, QByteArray());

    const Run listed = runProgram(VZM_ANSIBLE_INVENTORY, {"-i", file, "--list"},
                                  ansibleEnvironment(sandbox.dir()));
    // Ansible prints warnings to standard error and still exits with 0, so an empty error stream
    // is the real check here.
    QCOMPARE(listed.err, QByteArray());
    QCOMPARE(listed.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(listed.out).object();
    const QJsonObject hostvars = root.value("_meta").toObject().value("hostvars").toObject();
    // Text from the SDK stays text: marked unsafe, never evaluated as a template.
    const auto unsafe = [](const QJsonValue &value) {
        return value.toObject().value("__ansible_unsafe").toString();
    };
    // Indexed by the name from the SDK, as the inventory's host names may differ from it. A name
    // without the unsafe mark would give an empty key, several of them would share one entry, and
    // the size check of 3 below would fail.
    QHash<QString, QJsonObject> byName;
    for (auto it = hostvars.begin(); it != hostvars.end(); ++it) {
        const QJsonObject variables = it.value().toObject();
        byName.insert(unsafe(variables.value("vessan_zul_name")), variables);
        QCOMPARE(variables.value("ansible_user").toString(), "root");
    }
    QCOMPARE(byName.size(), 3);
    QVERIFY(byName.contains(EMULATOR_ONE) && byName.contains(EMULATOR_TWO)
            && byName.contains(ENGINE));
    const QJsonObject engine = byName.value(ENGINE);
    // The expected file is the key of root and not that of the build user, which matches the
    // ansible_user checked above.
    QCOMPARE(unsafe(engine.value("ansible_ssh_private_key_file")),
             sandbox.keyFile("eng1", "root"));
    QCOMPARE(engine.value("ansible_port").toInt(), sandbox.port("eng1"));
    QCOMPARE(unsafe(engine.value("ansible_host")), "127.0.0.1");
    QCOMPARE(engine.value("vessan_zul_build_target_user").toString(), "yodsdk");
    const QJsonArray targets = engine.value("vessan_zul_build_targets").toArray();
    QCOMPARE(targets.size(), 2);
    QCOMPARE(unsafe(targets.at(0)), "t-a");
    QCOMPARE(unsafe(targets.at(1)), TARGET_ODD);
    const QString commonArguments = unsafe(engine.value("ansible_ssh_common_args"));
    // Ansible must accept only keys from the sandbox's known hosts file. That is why a first
    // contact through vessan-zul has to come before a playbook run.
    QVERIFY2(commonArguments.contains("StrictHostKeyChecking=yes"), qPrintable(commonArguments));
    QVERIFY2(commonArguments.contains(sandbox.knownHostsFile()), qPrintable(commonArguments));
    QCOMPARE(unsafe(byName.value(EMULATOR_ONE).value("ansible_ssh_private_key_file")),
             sandbox.keyFile("emu1", "root"));

    // A group lists inventory host names, so each is looked up in hostvars to get back to the
    // SDK's name. The emulators are expected in the order of the scenario.
    QStringList emulators, engines;
    for (const QJsonValue &host : root.value("emulators").toObject().value("hosts").toArray())
        emulators << unsafe(hostvars.value(host.toString()).toObject().value("vessan_zul_name"));
    for (const QJsonValue &host : root.value("build_engines").toObject().value("hosts").toArray())
        engines << unsafe(hostvars.value(host.toString()).toObject().value("vessan_zul_name"));
    QCOMPARE(emulators, (QStringList{EMULATOR_ONE, EMULATOR_TWO}));
    QCOMPARE(engines, QStringList{ENGINE});
}

void tst_Ansible::playbookEndsAsRegisterDoes_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QStringList>("outcomes"); // in the run's order
    // A machine that goes down after vessan-zul's run, and the outcome Ansible then gives it.
    QTest::addColumn<QString>("halted");

    // Five outcomes in the order emu2, emu1, the engine, its two targets. An outcome of emu1 is
    // therefore the second in the lists below.
    const QString registered = "registered";
    QTest::newRow("everything registers")
        << scenario({}, true) << true << QStringList(5, registered) << QString();
    // The installation works here, so a missing zypper makes no difference to the outcome.
    QTest::newRow("an emulator without zypper")
        << scenario({}, false) << true << QStringList(5, registered) << QString();
    QTest::newRow("a wrong password")
        << scenario({}, true) << false << QStringList(5, "authorization-failed") << QString();
    // The engine's broken repository affects the engine and both targets but neither emulator, so
    // three of the five refreshes fail.
    QTest::newRow("a broken repository")
        << scenario({{"repo", "broken"}}, true) << true
        << QStringList{registered, registered, "refresh-failed", "refresh-failed",
                       "refresh-failed"}
        << QString();
    // Only emu1 lacks zypper, so only the second outcome changes and the other components still
    // register.
    QTest::newRow("zypper's installation fails")
        << scenario({}, false, {{"pkcon.install.fail", "1"}}) << true
        << QStringList{registered, "installation-failed", registered, registered, registered}
        << QString();
    // PackageKit says it installed zypper, and the shell still finds none.
    QTest::newRow("zypper missing after its installation")
        << scenario({}, false, {{"pkcon.install.exit", "0"}}) << true
        << QStringList{registered, "installation-failed", registered, registered, registered}
        << QString();
    // These are vessan-zul's outcomes, reached while emu2 is still up. The test turns the first
    // one into a connection failure for Ansible.
    QTest::newRow("a machine Ansible cannot reach")
        << scenario({}, true) << true << QStringList(5, registered) << "emu2";
}

void tst_Ansible::playbookEndsAsRegisterDoes()
{
    QFETCH(QByteArray, scenario);
    QFETCH(bool, rightPassword);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, halted);

    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, scenario);
    const QString dir = sandbox.dir();
    const QByteArray password = rightPassword ? sandbox.password().toUtf8()
                                              : QByteArray("wrong-") + sandbox.password().toUtf8();
    QVERIFY(writeFile(dir + "/password", password + '\n'));

    // vessan-zul first: its first contact records the host keys that Ansible then requires.
    // The playbook takes every component whatever became of the others, as --keep-going does
    // (without it a refused password is tried once).
    const Run registerRun = runProgram(
        VZM_CLI_PROGRAM,
        {"register", "--keep-going", "--sdk", sandbox.sdkFile(), "--user", sandbox.login(),
         "--password-file", dir + "/password", "--recap-json", dir + "/vessan-zul-recap.json"},
        QProcessEnvironment::systemEnvironment());
    // vessan-zul exits with 0 when everything registered, with 3 when an authorization failed and
    // with 1 for the other failures.
    const int registerStatus = outcomes == QStringList(5, "registered")     ? 0
                               : outcomes.contains("authorization-failed") ? 3
                                                                           : 1;
    QCOMPARE(registerRun.exitCode, registerStatus);
    QJsonObject expected
        = withoutTimes(QJsonDocument::fromJson(readAll(dir + "/vessan-zul-recap.json")).object());
    QStringList registerOutcomes;
    for (const QJsonValue &component : expected.value("components").toArray())
        registerOutcomes << component.toObject().value("outcome").toString();
    QCOMPARE(registerOutcomes, outcomes);
    if (!halted.isEmpty()) {
        // Halted only after its host key was recorded, so Ansible meets a machine that is gone and
        // not an unknown key.
        QVERIFY(sandbox.halt(halted));
        // emu2 ("all") is the run's first component.
        QJsonArray components = expected.value("components").toArray();
        QJsonObject first = components.at(0).toObject();
        QCOMPARE(first.value("name").toString(), EMULATOR_TWO);
        first.insert("outcome", "connection-failed");
        components.replace(0, first);
        expected.insert("components", components);
        // The totals must agree with the changed outcome: 4 registered and 1 failed make up the 5
        // components.
        expected.insert("counts", QJsonObject{{"components", 5}, {"registered", 4},
                                              {"failed", 1}, {"notCompleted", 0}});
    }
    // The machines as they were before: zypper missing again where it was.
    for (const QJsonValue &value :
         QJsonDocument::fromJson(scenario).object().value("emulators").toArray()) {
        const QJsonObject emulator = value.toObject();
        // The run of vessan-zul may have installed zypper. Removing it again gives Ansible the
        // same work to do. An emulator without the entry counts as having zypper.
        if (!emulator.value("zypper").toBool(true))
            QVERIFY(sandbox.set(emulator.value("id").toString(), "zypper", "missing"));
    }

    const QString inventoryFile = dir + "/inventory.yml";
    QCOMPARE(inventory(sandbox, "yaml", inventoryFile).exitCode, 0);
    // A JSON string is also a valid double-quoted YAML text, so the JSON writer does the escaping.
    // It takes arrays and objects only, so the password is wrapped as ["..."] and the brackets are
    // cut off at both ends.
    const QByteArray quotedPassword = QJsonDocument(QJsonArray{QString::fromUtf8(password)})
                                          .toJson(QJsonDocument::Compact)
                                          .mid(1)
                                          .chopped(1);
    QVERIFY(writeFile(dir + "/credentials.yml", "zul_user: " + sandbox.login().toUtf8() + "\n"
                                                    "zul_password: " + quotedPassword + "\n"));
    // Looks for the password of this row, which in one row is the wrong one; that must not leak
    // either.
    ProcessScan scan({password});
    // The credentials are passed as a file name with an @, because a value given after -e would
    // appear in the argument list that the scan reads. The high verbosity makes Ansible print far
    // more, which makes the later search of its output stricter.
    const Run playbook = runProgram(
        VZM_ANSIBLE_PLAYBOOK,
        {"-vvv", "-i", inventoryFile, "vessan.zul.register", "-e", "@" + dir + "/credentials.yml",
         "-e", "zul_recap_json=" + dir + "/ansible-recap.json"},
        ansibleEnvironment(dir), &scan);
    // A halted machine also counts as a failure, though vessan-zul's outcomes are all "registered"
    // in that row.
    const bool allRegistered = outcomes == QStringList(5, "registered") && halted.isEmpty();
    QCOMPARE(playbook.exitCode, allRegistered ? 0 : 2);

    const QJsonObject recap
        = withoutTimes(QJsonDocument::fromJson(readAll(dir + "/ansible-recap.json")).object());
    // Compares names, order, outcomes and counts in one step. Both recaps and the playbook's
    // output are printed when they differ.
    QVERIFY2(recap == expected,
             qPrintable("Ansible:\n" + describe(recap) + "\nvessan-zul:\n" + describe(expected)
                        + "\n" + QString::fromUtf8(playbook.out)));

    // The secret went to zul register's standard input only.
    QVERIFY2(scan.saw("/bin/sh -c zul register"), "the scan never saw a registration run");
    QVERIFY2(scan.leaks().isEmpty(), qPrintable(scan.leaks().join('\n')));
    QVERIFY(!playbook.out.contains(password));
    QVERIFY(!playbook.err.contains(password));
    const QByteArray log = readAll(dir + "/ansible.log");
    // Shows that the log was written and reached the registration of a target, so that the missing
    // password below means something.
    QVERIFY(log.contains("Register the build target"));
    QVERIFY(!log.contains(password));
}

void tst_Ansible::checkModeChangesNothing()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, scenario({}, false));
    const QString dir = sandbox.dir();
    QVERIFY(writeFile(dir + "/password", sandbox.password().toUtf8() + '\n'));
    // Only for the host keys: no registration may be left behind by it. Every machine's
    // key, so on past the first refusal.
    QVERIFY(writeFile(dir + "/wrong", "not-the-password\n"));
    // Exit code 3 confirms that the password was refused. The refusal also ends a registration
    // before its installation step, so emu1 is still without zypper.
    QCOMPARE(runProgram(VZM_CLI_PROGRAM,
                        {"register", "--keep-going", "--sdk", sandbox.sdkFile(), "--user",
                         sandbox.login(), "--password-file", dir + "/wrong"},
                        QProcessEnvironment::systemEnvironment())
                 .exitCode,
             3);
    const QString inventoryFile = dir + "/inventory.yml";
    QCOMPARE(inventory(sandbox, "yaml", inventoryFile).exitCode, 0);
    QVERIFY(writeFile(dir + "/credentials.yml", "zul_user: " + sandbox.login().toUtf8()
                                                    + "\nzul_password: "
                                                    + sandbox.password().toUtf8() + "\n"));
    // Taken after the run of vessan-zul, so that a larger number later can only come from the
    // playbook.
    const QStringList before = sandbox.commandsReceived("emu1");
    const Run playbook = runProgram(VZM_ANSIBLE_PLAYBOOK,
                                    {"--check", "-v", "-i", inventoryFile, "vessan.zul.register",
                                     "-e", "@" + dir + "/credentials.yml"},
                                    ansibleEnvironment(dir));
    // It says what it would run, and fails nothing for what it did not do.
    QCOMPARE(playbook.exitCode, 0);
    // The full chain of an emulator without zypper, in running order. Listing the pkcon commands
    // shows that check mode found out that zypper is missing.
    QVERIFY2(playbook.out.contains("\"would_run\": [\"zul register\", \"zul updaterepos\", "
                                   "\"zypper --non-interactive refresh\", \"pkcon refresh\", "
                                   "\"pkcon install -y zypper\""),
             playbook.out.constData());
    // A target's command is wrapped in sb2 with the target's name, and so runs on the engine.
    QVERIFY(playbook.out.contains("\"would_run\": [\"sb2 -t t-a -R zul register\""));

    // Nothing reached zul, zypper or pkcon: no registration, zypper still missing.
    QVERIFY(!QFileInfo::exists(dir + "/machines/emu1/bin/zypper"));
    for (const char *machine : {"emu1", "emu2", "eng1"}) {
        const QString folder = dir + "/machines/" + machine;
        QVERIFY(!QFileInfo::exists(folder + "/state/registered"));
        // The target folders are listed from the disk, so the test need not know how the oddly
        // named target is stored.
        QDir targets(folder + "/targets");
        for (const QString &target : targets.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(!QFileInfo::exists(targets.filePath(target + "/state/registered")));
    }
    // The module ran on the machine through its login, and did look.
    QVERIFY(sandbox.commandsReceived("emu1").size() > before.size());
}

// No windows are involved, but QProcess, the timers and the event loops still need an application
// object.
QTEST_GUILESS_MAIN(tst_Ansible)

#include "tst_ansible.moc"
