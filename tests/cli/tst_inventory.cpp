/*
 * Checks how free-form names become Ansible host names that are unique within one inventory. The
 * test body passes a row's names one after the other to InventoryCommand::hostName() with one
 * shared list of taken names, so a result depends on the names before it.
 */
#include <inventorycommand.h>

#include <QtTest>

using VessanZULManagerPlugin::Internal::InventoryCommand;

class tst_Inventory : public QObject
{
    Q_OBJECT

private slots:
    void hostNamesAreWordsAnsiblePatternsTakeAsThey_data();
    void hostNamesAreWordsAnsiblePatternsTakeAsThey();
};

void tst_Inventory::hostNamesAreWordsAnsiblePatternsTakeAsThey_data()
{
    QTest::addColumn<QStringList>("names"); // in the order the inventory takes them
    QTest::addColumn<QStringList>("hosts");

    QTest::newRow("plain names stay") << QStringList{"engine-1.lab", "Emu_2"}
                                      << QStringList{"engine-1.lab", "Emu_2"};
    QTest::newRow("white space and punctuation become one _")
        << QStringList{"Vessan Build Engine", "Emulator: \"One\""}
        << QStringList{"Vessan_Build_Engine", "Emulator_One"};
    // Ansible reads these as ranges, lists, negation, intersection and regular expressions.
    QTest::newRow("pattern characters")
        << QStringList{"web[1:3]", "a,b", "!x", "&y", "~z.*"}
        << QStringList{"web_1_3", "a_b", "x", "y", "z."};
    QTest::newRow("a leading option dash or dot is dropped")
        << QStringList{"-v", ".hidden", "--"} << QStringList{"v", "hidden", "emulator"};
    // None of the three leaves a usable character, so each becomes the fallback "emulator": the
    // first gets it bare, the next ones _2 and _3.
    QTest::newRow("nothing left is the fallback, numbered")
        << QStringList{"{{ }}", "", "\u00e9"} << QStringList{"emulator", "emulator_2",
                                                              "emulator_3"};
    QTest::newRow("Ansible's own names and the groups are numbered")
        << QStringList{"all", "localhost", "ungrouped", "emulators", "build_engines"}
        << QStringList{"all_2", "localhost_2", "ungrouped_2", "emulators_2", "build_engines_2"};
    // "a:b" meets a_b and becomes a_b_2. "A_B" meets both when case is ignored and so gets _3. The
    // literal "a_b_2" is taken by then and gets a suffix of its own.
    QTest::newRow("names that meet, also in another case")
        << QStringList{"a b", "a:b", "A_B", "a_b_2"}
        << QStringList{"a_b", "a_b_2", "A_B_3", "a_b_2_2"};
}

void tst_Inventory::hostNamesAreWordsAnsiblePatternsTakeAsThey()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, hosts);

    // The test never appends to this list itself: hostName() has to record each result in it, or
    // later names could not be numbered.
    QStringList taken{"all", "ungrouped", "localhost", InventoryCommand::EmulatorsGroup,
                      InventoryCommand::BuildEnginesGroup};
    QStringList result;
    for (const QString &name : std::as_const(names))
        result << InventoryCommand::hostName(name, "emulator", &taken);
    QCOMPARE(result, hosts);
    // A dot or dash may stand inside a name but not at its start, where a dash would read as an
    // option.
    static const QRegularExpression word("^[A-Za-z0-9_][A-Za-z0-9_.-]*$");
    for (const QString &host : std::as_const(result))
        QVERIFY2(word.match(host).hasMatch(), qPrintable(host));
}

QTEST_GUILESS_MAIN(tst_Inventory)

#include "tst_inventory.moc"
