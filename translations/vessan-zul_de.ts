<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>VessanZULManagerPlugin::Internal::CommandLine</name>
    <message>
        <source>a password is never taken from the command line, where the process list and the shell&apos;s history show it; use --password-file FILE or --password-stdin, or answer the prompt on a terminal</source>
        <translation>ein Passwort wird nie von der Befehlszeile genommen, wo die Prozessliste und der Verlauf der Shell es zeigen; verwenden Sie --password-file DATEI oder --password-stdin oder beantworten Sie die Abfrage an einem Terminal</translation>
    </message>
    <message>
        <source>no command given: %1, %2 or %3</source>
        <translation>kein Befehl angegeben: %1, %2 oder %3</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; the commands are %2, %3 and %4</source>
        <translation>unbekannter Befehl „%1“; die Befehle sind %2, %3 und %4</translation>
    </message>
    <message>
        <source>%1 takes options only, and one more argument was given</source>
        <translation>%1 nimmt nur Optionen an, und es wurde ein weiteres Argument angegeben</translation>
    </message>
    <message>
        <source>%1 is not an option of %2</source>
        <translation>%1 ist keine Option von %2</translation>
    </message>
    <message>
        <source>%1 is given more than once</source>
        <translation>%1 ist mehr als einmal angegeben</translation>
    </message>
    <message>
        <source>%1 needs a value that is not empty</source>
        <translation>%1 braucht einen Wert, der nicht leer ist</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be given together</source>
        <translation>%1 und %2 können nicht zusammen angegeben werden</translation>
    </message>
    <message>
        <source>%1 must be yaml or json, not &quot;%2&quot;</source>
        <translation>%1 muss yaml oder json sein, nicht „%2“</translation>
    </message>
    <message>
        <source>%1 needs a whole number of at least 1, not &quot;%2&quot;</source>
        <translation>%1 braucht eine ganze Zahl von mindestens 1, nicht „%2“</translation>
    </message>
    <message>
        <source>Usage: %1 register [--sdk FILE] [--user NAME]
                           [--password-file FILE | --password-stdin] [--only NAME]...
                           [--jobs N] [--log FILE] [--recap-json FILE] [--retry RECAP.json]
       %1 list [--sdk FILE] [--json]
       %1 inventory [--sdk FILE] [--format yaml|json]
       %1 --help | --version
</source>
        <translation>Aufruf: %1 register [--sdk DATEI] [--user NAME]
                            [--password-file DATEI | --password-stdin] [--only NAME]...
                            [--jobs N] [--log DATEI] [--recap-json DATEI] [--retry ÜBERSICHT.json]
        %1 list [--sdk DATEI] [--json]
        %1 inventory [--sdk DATEI] [--format yaml|json]
        %1 --help | --version
</translation>
    </message>
    <message>
        <source>%1 %2
</source>
        <translation>%1 %2
</translation>
    </message>
    <message>
        <source>Registers the Vessan SDK&apos;s emulators, build engines and build targets with ZUL
over SSH, as the IDE&apos;s ZUL Registration command does.

Commands:
  register             register the components, in the order a run takes them:
                       emulators, build engines, build targets
  list                 show the components in that order, with their machines,
                       their state and whether they can be reached now; needs
                       no credentials
  inventory            write an Ansible inventory of the SDK&apos;s machines for the
                       vessan.zul collection; needs no credentials

Options:
  --sdk FILE           the SDK configuration; else $VESSAN_SDK_CONFIG, else
                       ~/.config/VessanSDK/sdk.json
  --user NAME          the repository user name; asked on a terminal if not given
  --password-file FILE the password, on the first line of FILE
  --password-stdin     the password, on the first line of standard input
  --only NAME          register only the components of that name (repeatable)
  --jobs N             register on up to N machines at once (default 1)
  --log FILE           write the log to FILE as the log window&apos;s Save does
  --recap-json FILE    write the recap to FILE as JSON
  --retry RECAP.json   register only what that recap lists as not registered
  --json               (list) the list as JSON
  --format yaml|json   (inventory) YAML (default) or JSON
  -h, --help           show this help
  --version            show the version

The password is never taken from the command line or the environment. On a
terminal it is asked without echo; otherwise give --password-file or
--password-stdin, and --user. Without a terminal and without them the program
fails at once instead of waiting.

The first Ctrl-C (or SIGTERM, SIGHUP) stops the run once the running command
has ended; a second one cancels the running command at once.

Exit status:
  0    every component registered (list, inventory: it was written)
  1    a component failed, was skipped or was not reached
  2    usage or configuration error
  130  stopped

See %1(1).
</source>
        <translation>Registriert die Emulatoren, Build-Engines und Build-Ziele des Vessan SDK über
SSH bei ZUL, wie es der Befehl ZUL-Registrierung der IDE tut.

Befehle:
  register             die Komponenten registrieren, in der Reihenfolge eines
                       Laufs: Emulatoren, Build-Engines, Build-Ziele
  list                 die Komponenten in dieser Reihenfolge zeigen, mit ihren
                       Maschinen, deren Zustand und ob sie jetzt erreichbar
                       sind; braucht keine Zugangsdaten
  inventory            ein Ansible-Inventar der Maschinen des SDK für die
                       Sammlung vessan.zul schreiben; braucht keine Zugangsdaten

Optionen:
  --sdk DATEI          die SDK-Konfiguration; sonst $VESSAN_SDK_CONFIG, sonst
                       ~/.config/VessanSDK/sdk.json
  --user NAME          der Benutzername für das Repository; ohne ihn wird am
                       Terminal danach gefragt
  --password-file DATEI
                       das Passwort, in der ersten Zeile von DATEI
  --password-stdin     das Passwort, in der ersten Zeile der Standardeingabe
  --only NAME          nur die Komponenten dieses Namens registrieren
                       (mehrfach möglich)
  --jobs N             auf bis zu N Maschinen gleichzeitig registrieren
                       (Vorgabe 1)
  --log DATEI          das Protokoll nach DATEI schreiben, wie Speichern im
                       Protokollfenster es tut
  --recap-json DATEI   die Übersicht als JSON nach DATEI schreiben
  --retry ÜBERSICHT.json
                       nur registrieren, was diese Übersicht als nicht
                       registriert führt
  --json               (list) die Liste als JSON
  --format yaml|json   (inventory) YAML (Vorgabe) oder JSON
  -h, --help           diese Hilfe zeigen
  --version            die Version zeigen

Das Passwort wird nie von der Befehlszeile oder aus der Umgebung genommen. An
einem Terminal wird es ohne Echo abgefragt; sonst geben Sie --password-file
oder --password-stdin und --user an. Ohne Terminal und ohne diese Angaben
bricht das Programm sofort ab, statt zu warten.

Das erste Strg+C (oder SIGTERM, SIGHUP) hält den Lauf an, sobald der laufende
Befehl beendet ist; ein zweites bricht den laufenden Befehl sofort ab.

Exit-Status:
  0    jede Komponente wurde registriert (list, inventory: die Ausgabe wurde geschrieben)
  1    eine Komponente ist fehlgeschlagen, wurde übersprungen oder nicht
       erreicht
  2    Fehler im Aufruf oder in der Konfiguration
  130  angehalten

Siehe %1(1).
</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Credentials</name>
    <message>
        <source>its first line is longer than %1 bytes</source>
        <translation>ihre erste Zeile ist länger als %1 Bytes</translation>
    </message>
    <message>
        <source>it is not UTF-8 text</source>
        <translation>es ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>the password file %1 cannot be read: %2</source>
        <translation>die Passwortdatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>the password file %1 can be read by other users (mode %2); chmod 600 it</source>
        <translation>die Passwortdatei %1 kann von anderen Benutzern gelesen werden (Modus %2); setzen Sie sie mit chmod auf 600</translation>
    </message>
    <message>
        <source>the password file %1 holds more than one line; it must hold the password alone</source>
        <translation>die Passwortdatei %1 enthält mehr als eine Zeile; sie darf nur das Passwort enthalten</translation>
    </message>
    <message>
        <source>the password file %1 cannot be used: %2</source>
        <translation>die Passwortdatei %1 kann nicht verwendet werden: %2</translation>
    </message>
    <message>
        <source>nothing came from it within %1 s</source>
        <translation>innerhalb von %1 s kam nichts daraus</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ListCommand</name>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>powered off</source>
        <translation>ausgeschaltet</translation>
    </message>
    <message>
        <source>starting</source>
        <translation>startet</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>verbunden</translation>
    </message>
    <message>
        <source>Components of %1, in the order a run takes them:</source>
        <translation>Komponenten von %1, in der Reihenfolge eines Laufs:</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>ART</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>MACHINE</source>
        <translation>MASCHINE</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>ADRESSE</translation>
    </message>
    <message>
        <source>STATE</source>
        <translation>ZUSTAND</translation>
    </message>
    <message>
        <source>REACHABLE</source>
        <translation>ERREICHBAR</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Messages</name>
    <message>
        <source>warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more.</source>
        <translation>„%1 --help“ liefert weitere Informationen.</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ParallelRun</name>
    <message>
        <source>[%1/%2] running on %3 machines</source>
        <translation>[%1/%2] läuft auf %3 Maschinen</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RecapFile</name>
    <message>
        <source>line %1, column %2: JSON syntax error: %3</source>
        <translation>Zeile %1, Spalte %2: JSON-Syntaxfehler: %3</translation>
    </message>
    <message>
        <source>the top level must be an object</source>
        <translation>die oberste Ebene muss ein Objekt sein</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be &quot;%2&quot;: it is not a recap of this program</source>
        <translation>„%1“ muss „%2“ sein: es ist keine Übersicht dieses Programms</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be %2</source>
        <translation>„%1“ muss %2 sein</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be an array</source>
        <translation>„%1“ muss ein Array sein</translation>
    </message>
    <message>
        <source>%1: must be an object</source>
        <translation>%1: muss ein Objekt sein</translation>
    </message>
    <message>
        <source>%1.%2: must be &quot;emulator&quot;, &quot;build-engine&quot; or &quot;build-target&quot;</source>
        <translation>%1.%2: muss „emulator“, „build-engine“ oder „build-target“ sein</translation>
    </message>
    <message>
        <source>%1.%2: must be a name that is not empty</source>
        <translation>%1.%2: muss ein Name sein, der nicht leer ist</translation>
    </message>
    <message>
        <source>%1.%2: a build target needs the name of its build engine</source>
        <translation>%1.%2: ein Build-Ziel braucht den Namen seiner Build-Engine</translation>
    </message>
    <message>
        <source>%1.%2: must be one of %3</source>
        <translation>%1.%2: muss eines von %3 sein</translation>
    </message>
    <message>
        <source>%1.%2: must be a whole number of milliseconds</source>
        <translation>%1.%2: muss eine ganze Zahl von Millisekunden sein</translation>
    </message>
    <message>
        <source>%1.%2 must be %3, as its components say</source>
        <translation>%1.%2 muss %3 sein, wie es die Komponenten ergeben</translation>
    </message>
    <message>
        <source>the recap file %1 cannot be read: %2</source>
        <translation>die Übersichtsdatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the recap file %1 is larger than %2 bytes</source>
        <translation>die Übersichtsdatei %1 ist größer als %2 Bytes</translation>
    </message>
    <message>
        <source>the recap file %1: %2</source>
        <translation>die Übersichtsdatei %1: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must list at most %2 components, not %3</source>
        <translation>„%1“ darf höchstens %2 Komponenten aufführen, nicht %3</translation>
    </message>
    <message>
        <source>the recap file %1 is not a regular file</source>
        <translation>die Übersichtsdatei %1 ist keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegisterCommand</name>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>Username: </source>
        <translation>Benutzername: </translation>
    </message>
    <message>
        <source>no password given</source>
        <translation>kein Passwort eingegeben</translation>
    </message>
    <message>
        <source>no user name given</source>
        <translation>kein Benutzername eingegeben</translation>
    </message>
    <message>
        <source>the password cannot be read from the terminal: %1</source>
        <translation>das Passwort kann nicht vom Terminal gelesen werden: %1</translation>
    </message>
    <message>
        <source>the user name cannot be read from the terminal: %1</source>
        <translation>der Benutzername kann nicht vom Terminal gelesen werden: %1</translation>
    </message>
    <message>
        <source>the password cannot be used: %1</source>
        <translation>das Passwort kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>the user name cannot be used: %1</source>
        <translation>der Benutzername kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>there is no terminal to ask for the password on; give --password-file FILE or --password-stdin</source>
        <translation>es gibt kein Terminal, an dem nach dem Passwort gefragt werden kann; geben Sie --password-file DATEI oder --password-stdin an</translation>
    </message>
    <message>
        <source>there is no terminal to ask for the user name on; give --user NAME</source>
        <translation>es gibt kein Terminal, an dem nach dem Benutzernamen gefragt werden kann; geben Sie --user NAME an</translation>
    </message>
    <message>
        <source>the user name given with --user is empty</source>
        <translation>der mit --user angegebene Benutzername ist leer</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK has no components</source>
        <translation>--only: keine Komponente heißt %1; das SDK hat keine Komponenten</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK&apos;s components are %2</source>
        <translation>--only: keine Komponente heißt %1; die Komponenten des SDK sind %2</translation>
    </message>
    <message>
        <source>%1 %2 of the recap is no longer part of the SDK and is skipped</source>
        <translation>%1 %2 aus der Übersicht gehört nicht mehr zum SDK und wird übersprungen</translation>
    </message>
    <message>
        <source>Nothing to retry: %1 lists every component as registered.
</source>
        <translation>Nichts zu wiederholen: %1 führt jede Komponente als registriert.
</translation>
    </message>
    <message>
        <source>the log file %1 cannot be written: %2</source>
        <translation>die Protokolldatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Ctrl-C cannot be taken up; nothing was registered</source>
        <translation>Strg+C kann nicht abgefangen werden; nichts wurde registriert</translation>
    </message>
    <message>
        <source>Stopping after the running command; Ctrl-C again cancels it</source>
        <translation>Anhalten nach dem laufenden Befehl; ein weiteres Strg+C bricht ihn ab</translation>
    </message>
    <message>
        <source>the log file %1 was not written completely</source>
        <translation>die Protokolldatei %1 wurde nicht vollständig geschrieben</translation>
    </message>
    <message>
        <source>the recap file %1 cannot be written: %2</source>
        <translation>die Übersichtsdatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the user name is empty</source>
        <translation>der Benutzername ist leer</translation>
    </message>
    <message>
        <source>the password cannot be read from standard input: %1</source>
        <translation>das Passwort kann nicht von der Standardeingabe gelesen werden: %1</translation>
    </message>
    <message>
        <source>the password is empty</source>
        <translation>das Passwort ist leer</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::SdkConfiguration</name>
    <message>
        <source>%1 could not be read.</source>
        <translation>%1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 (choose the SDK configuration with --sdk FILE or $%2)</source>
        <translation>%1 (wählen Sie die SDK-Konfiguration mit --sdk DATEI oder $%2)</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalFrontEnd</name>
    <message>
        <source>[%1/%2] %3</source>
        <translation>[%1/%2] %3</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalPrompt</name>
    <message>
        <source>the answer is longer than %1 bytes</source>
        <translation>die Antwort ist länger als %1 Bytes</translation>
    </message>
</context>
</TS>
