<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>VessanZULManagerPlugin::Internal::CheckCommand</name>
    <message>
        <source>would register, update the repositories and refresh</source>
        <translation>würde registrieren, die Repositorys aktualisieren und auffrischen</translation>
    </message>
    <message>
        <source>would install zypper through PackageKit, then refresh</source>
        <translation>würde zypper über PackageKit installieren, dann auffrischen</translation>
    </message>
    <message>
        <source>would start the machine first; not checked (--start)</source>
        <translation>würde die Maschine zuerst starten; nicht geprüft (--start)</translation>
    </message>
    <message>
        <source>cannot go through: the machine does not answer</source>
        <translation>ginge nicht durch: die Maschine antwortet nicht</translation>
    </message>
    <message>
        <source>cannot go through: the login fails</source>
        <translation>ginge nicht durch: die Anmeldung schlägt fehl</translation>
    </message>
    <message>
        <source>cannot go through: zul is missing</source>
        <translation>ginge nicht durch: zul fehlt</translation>
    </message>
    <message>
        <source>cannot go through: neither zypper nor pkcon is there</source>
        <translation>ginge nicht durch: weder zypper noch pkcon ist da</translation>
    </message>
    <message>
        <source>cannot go through: zypper is missing</source>
        <translation>ginge nicht durch: zypper fehlt</translation>
    </message>
    <message>
        <source>cannot go through: sb2 cannot enter the target</source>
        <translation>ginge nicht durch: sb2 kann das Build-Ziel nicht betreten</translation>
    </message>
    <message>
        <source>no %1</source>
        <translation>kein %1</translation>
    </message>
    <message>
        <source>Check of %1, in the order a run takes the components:</source>
        <translation>Prüfung von %1, in der Reihenfolge, in der ein Lauf die Komponenten nimmt:</translation>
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
        <source>ANSWERS</source>
        <translation>ANTWORTET</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ANMELDUNG</translation>
    </message>
    <message>
        <source>TOOLS</source>
        <translation>WERKZEUGE</translation>
    </message>
    <message>
        <source>A RUN</source>
        <translation>EIN LAUF</translation>
    </message>
    <message>
        <source>%1: yes</source>
        <translation>%1: ja</translation>
    </message>
    <message>
        <source>%1: no</source>
        <translation>%1: nein</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no (%1)</source>
        <translation>nein (%1)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::CommandLine</name>
    <message>
        <source>a password is never taken from the command line, where the process list and the shell&apos;s history show it; use --password-file FILE or --password-stdin, or answer the prompt on a terminal</source>
        <translation>ein Passwort wird nie von der Befehlszeile genommen, wo die Prozessliste und der Verlauf der Shell es zeigen; verwenden Sie --password-file DATEI oder --password-stdin oder beantworten Sie die Abfrage an einem Terminal</translation>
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
        <source>%1 %2
</source>
        <translation>%1 %2
</translation>
    </message>
    <message>
        <source>Registers the Vessan SDK&apos;s emulators, build engines and build targets with ZUL
over SSH, as the IDE&apos;s ZUL Registration command does.
</source>
        <translation>Registriert die Emulatoren, Build-Engines und Build-Ziele des Vessan SDK über
SSH bei ZUL, wie es der Befehl ZUL-Registrierung der IDE tut.
</translation>
    </message>
    <message>
        <source>The password is never taken from the command line or the environment. On a
terminal it is asked without echo; otherwise give --password-file or
--password-stdin, and --user. Without a terminal and without them the program
fails at once instead of waiting.
</source>
        <translation>Das Passwort wird nie von der Befehlszeile oder aus der Umgebung genommen. An
einem Terminal wird es ohne Echo abgefragt; sonst geben Sie --password-file
oder --password-stdin und --user an. Ohne Terminal und ohne diese Angaben
bricht das Programm sofort ab, statt zu warten.
</translation>
    </message>
    <message>
        <source>See %1(1).
</source>
        <translation>Siehe %1(1).
</translation>
    </message>
    <message>
        <source>%1 takes at most the name of a command</source>
        <translation>%1 nimmt höchstens den Namen eines Befehls</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; did you mean &quot;%2&quot;?</source>
        <translation>unbekannter Befehl „%1“; meinten Sie „%2“?</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; the commands are %2</source>
        <translation>unbekannter Befehl „%1“; die Befehle sind %2</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--json | --names]</source>
        <translation>[--sdk DATEI] [--json | --names]</translation>
    </message>
    <message>
        <source>[COMMAND]</source>
        <translation>[BEFEHL]</translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation>Aufruf: </translation>
    </message>
    <message>
        <source>register the components, in the order a run takes them: emulators, build engines, build targets</source>
        <translation>die Komponenten registrieren, in der Reihenfolge eines Laufs: Emulatoren, Build-Engines, Build-Ziele</translation>
    </message>
    <message>
        <source>show the components in that order, with their machines, their state and whether they can be reached now; needs no credentials</source>
        <translation>die Komponenten in dieser Reihenfolge zeigen, mit ihren Maschinen, deren Zustand und ob sie jetzt erreichbar sind; braucht keine Zugangsdaten</translation>
    </message>
    <message>
        <source>help [COMMAND]</source>
        <translation>help [BEFEHL]</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>diese Hilfe zeigen</translation>
    </message>
    <message>
        <source>--sdk FILE</source>
        <translation>--sdk DATEI</translation>
    </message>
    <message>
        <source>the SDK configuration; else $VESSAN_SDK_CONFIG, else ~/.config/VessanSDK/sdk.json</source>
        <translation>die SDK-Konfiguration; sonst $VESSAN_SDK_CONFIG, sonst ~/.config/VessanSDK/sdk.json</translation>
    </message>
    <message>
        <source>--user NAME</source>
        <translation>--user NAME</translation>
    </message>
    <message>
        <source>the repository user name; asked on a terminal if not given</source>
        <translation>der Benutzername für das Repository; ohne ihn wird am Terminal danach gefragt</translation>
    </message>
    <message>
        <source>--password-file FILE</source>
        <translation>--password-file DATEI</translation>
    </message>
    <message>
        <source>the password, on the first line of FILE</source>
        <translation>das Passwort, in der ersten Zeile von DATEI</translation>
    </message>
    <message>
        <source>the password, on the first line of standard input</source>
        <translation>das Passwort, in der ersten Zeile der Standardeingabe</translation>
    </message>
    <message>
        <source>--only NAME</source>
        <translation>--only NAME</translation>
    </message>
    <message>
        <source>register only the components of that name (repeatable)</source>
        <translation>nur die Komponenten dieses Namens registrieren (mehrfach möglich)</translation>
    </message>
    <message>
        <source>--jobs N</source>
        <translation>--jobs N</translation>
    </message>
    <message>
        <source>register on up to N machines at once (default 1)</source>
        <translation>auf bis zu N Maschinen gleichzeitig registrieren (Vorgabe 1)</translation>
    </message>
    <message>
        <source>--log FILE</source>
        <translation>--log DATEI</translation>
    </message>
    <message>
        <source>write the log to FILE as the log window&apos;s Save does</source>
        <translation>das Protokoll nach DATEI schreiben, wie Speichern im Protokollfenster es tut</translation>
    </message>
    <message>
        <source>--recap-json FILE</source>
        <translation>--recap-json DATEI</translation>
    </message>
    <message>
        <source>write the recap to FILE as JSON</source>
        <translation>die Übersicht als JSON nach DATEI schreiben</translation>
    </message>
    <message>
        <source>--retry RECAP.json</source>
        <translation>--retry ÜBERSICHT.json</translation>
    </message>
    <message>
        <source>register only what that recap lists as not registered</source>
        <translation>nur registrieren, was diese Übersicht als nicht registriert führt</translation>
    </message>
    <message>
        <source>(list) the components&apos; names alone, one a line, without looking at the machines</source>
        <translation>(list) nur die Namen der Komponenten, einer je Zeile, ohne die Maschinen anzusehen</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>die Version zeigen</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Befehle:</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--only NAME]... [--start] [--json]</source>
        <translation>[--sdk DATEI] [--only NAME]... [--start] [--json]</translation>
    </message>
    <message>
        <source>check, changing nothing, that a run could go through: each machine answers, the login a run uses works, the tools it needs are there; needs no credentials</source>
        <translation>prüfen, ohne etwas zu ändern, ob ein Lauf durchginge: jede Maschine antwortet, die Anmeldung eines Laufs gelingt, die nötigen Werkzeuge sind da; braucht keine Zugangsdaten</translation>
    </message>
    <message>
        <source>(list, check) the list as JSON</source>
        <translation>(list, check) die Liste als JSON</translation>
    </message>
    <message>
        <source>(check) start the machines that are down, as a run would, and check them too</source>
        <translation>(check) ausgeschaltete Maschinen starten, wie ein Lauf es täte, und sie mitprüfen</translation>
    </message>
    <message>
        <source>after a refused user name or password, try the other components too (without it they are not reached: a wrong password is tried once)</source>
        <translation>nach abgelehntem Benutzernamen oder Passwort auch die übrigen Komponenten versuchen (sonst werden sie nicht erreicht: ein falsches Passwort wird einmal versucht)</translation>
    </message>
    <message>
        <source>%1 is %2 or %3, not &quot;%4&quot;</source>
        <translation>%1 ist %2 oder %3, nicht „%4“</translation>
    </message>
    <message>
        <source>%1 needs %2 %3</source>
        <translation>%1 braucht %2 %3</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--user NAME] [--password-file FILE | --password-stdin]
[--only NAME]... [--jobs N] [--keep-going] [-q]
[--format text | jsonl [--with-lines]]
[--log FILE] [--recap-json FILE] [--retry RECAP.json]</source>
        <translation>[--sdk DATEI] [--user NAME] [--password-file DATEI | --password-stdin]
[--only NAME]... [--jobs N] [--keep-going] [-q]
[--format text | jsonl [--with-lines]]
[--log DATEI] [--recap-json DATEI] [--retry ÜBERSICHT.json]</translation>
    </message>
    <message>
        <source>only error lines, then the closing line and the recap; no progress line</source>
        <translation>nur Fehlerzeilen, dann die Schlusszeile und die Übersicht; keine Fortschrittszeile</translation>
    </message>
    <message>
        <source>--format FORMAT</source>
        <translation>--format FORMAT</translation>
    </message>
    <message>
        <source>text (the default) or jsonl: one JSON object a line for each event of the run (see vessan-zul(1))</source>
        <translation>text (Vorgabe) oder jsonl: ein JSON-Objekt je Zeile für jedes Ereignis des Laufs (siehe vessan-zul(1))</translation>
    </message>
    <message>
        <source>(--format jsonl) every log line as an event too</source>
        <translation>(--format jsonl) auch jede Protokollzeile als Ereignis</translation>
    </message>
    <message>
        <source>no command given; the commands are %1</source>
        <translation>kein Befehl angegeben; die Befehle sind %1</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--format yaml|json]</source>
        <translation>[--sdk DATEI] [--format yaml|json]</translation>
    </message>
    <message>
        <source>write an Ansible inventory of the SDK&apos;s machines for the vessan.zul collection; needs no credentials</source>
        <translation>ein Ansible-Inventar der Maschinen des SDK für die Sammlung vessan.zul schreiben; braucht keine Zugangsdaten</translation>
    </message>
    <message>
        <source>(inventory) YAML (default) or JSON</source>
        <translation>(inventory) YAML (Vorgabe) oder JSON</translation>
    </message>
    <message>
        <source>The first Ctrl-C stops the run once the running command has ended; a second one
cancels the running command at once. SIGTERM and SIGHUP (a CI job&apos;s deadline, a
closing terminal) stop the run and cancel the running command at once; the
recap follows.
</source>
        <translation>Das erste Strg+C hält den Lauf an, sobald der laufende Befehl beendet ist; ein
zweites bricht den laufenden Befehl sofort ab. SIGTERM und SIGHUP (die Frist
eines CI-Jobs, ein Terminal, das sich schließt) halten den Lauf an und brechen
den laufenden Befehl sofort ab; die Übersicht folgt.
</translation>
    </message>
    <message>
        <source>Exit status (where several apply, the first of 130 or 129, 3, 1, 4):
  0    every component registered (list: every machine answers; inventory:
       it was written)
  1    a registration, refresh or installation failed, or a component was
       skipped
  2    usage or configuration error
  3    authorization failed: the user name or password was refused
  4    a machine could not be reached or connected
  129  stopped by SIGHUP
  130  stopped by SIGINT or SIGTERM
</source>
        <translation>Exit-Status (treffen mehrere zu, der erste von 130 oder 129, 3, 1, 4):
  0    jede Komponente wurde registriert (list: jede Maschine antwortet;
       inventory: die Ausgabe wurde geschrieben)
  1    eine Registrierung, Aktualisierung oder Installation ist
       fehlgeschlagen, oder eine Komponente wurde übersprungen
  2    Fehler im Aufruf oder in der Konfiguration
  3    Autorisierung fehlgeschlagen: Benutzername oder Passwort abgelehnt
  4    eine Maschine war nicht erreichbar oder nicht zu verbinden
  129  angehalten durch SIGHUP
  130  angehalten durch SIGINT oder SIGTERM
</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ComponentChoice</name>
    <message>
        <source>--only: no component is named %1; the SDK has no components</source>
        <translation>--only: keine Komponente heißt %1; das SDK hat keine Komponenten</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK&apos;s components are %2</source>
        <translation>--only: keine Komponente heißt %1; die Komponenten des SDK sind %2</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Credentials</name>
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
        <source>it holds a line break</source>
        <translation>er enthält einen Zeilenumbruch</translation>
    </message>
    <message>
        <source>it holds a NUL character</source>
        <translation>er enthält ein NUL-Zeichen</translation>
    </message>
    <message>
        <source>nothing came from it within %1 s</source>
        <translation>innerhalb von %1 s kam nichts daraus</translation>
    </message>
    <message numerus="yes">
        <source>its first line is longer than %n byte(s)</source>
        <translation>
            <numerusform>ihre erste Zeile ist länger als %n Byte</numerusform>
            <numerusform>ihre erste Zeile ist länger als %n Bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>it is longer than %n character(s)</source>
        <translation>
            <numerusform>er ist länger als %n Zeichen</numerusform>
            <numerusform>er ist länger als %n Zeichen</numerusform>
        </translation>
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
        <source>[%1/%2] nothing running; %3 left</source>
        <translation>[%1/%2] nichts läuft; %3 übrig</translation>
    </message>
    <message>
        <source>[%1/%2] running on %3; %4 left</source>
        <translation>[%1/%2] läuft auf %3; %4 übrig</translation>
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
        <source>the recap file %1: %2</source>
        <translation>die Übersichtsdatei %1: %2</translation>
    </message>
    <message>
        <source>the recap file %1 is not a regular file</source>
        <translation>die Übersichtsdatei %1 ist keine reguläre Datei</translation>
    </message>
    <message numerus="yes">
        <source>&quot;%1&quot; must list at most %n component(s), not %2</source>
        <translation>
            <numerusform>„%1“ darf höchstens %n Komponente aufführen, nicht %2</numerusform>
            <numerusform>„%1“ darf höchstens %n Komponenten aufführen, nicht %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the recap file %1 is larger than %n byte(s)</source>
        <translation>
            <numerusform>die Übersichtsdatei %1 ist größer als %n Byte</numerusform>
            <numerusform>die Übersichtsdatei %1 ist größer als %n Bytes</numerusform>
        </translation>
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
    <message>
        <source>the user name given with --user cannot be used: %1</source>
        <translation>der mit --user angegebene Benutzername ist nicht verwendbar: %1</translation>
    </message>
    <message numerus="yes">
        <source>[%n line(s) of the output left out here: its reader did not take them]</source>
        <translation>
            <numerusform>[%n Zeile der Ausgabe hier ausgelassen: ihr Leser hat sie nicht abgenommen]</numerusform>
            <numerusform>[%n Zeilen der Ausgabe hier ausgelassen: ihr Leser hat sie nicht abgenommen]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) were left out of the standard output: its reader did not take them</source>
        <translation>
            <numerusform>%n Zeile wurde in der Standardausgabe ausgelassen: ihr Leser hat sie nicht abgenommen</numerusform>
            <numerusform>%n Zeilen wurden in der Standardausgabe ausgelassen: ihr Leser hat sie nicht abgenommen</numerusform>
        </translation>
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
    <message>
        <source>The repository refused the user name or password: the components left are not reached, so that a wrong password is tried only once and the account is not locked (--keep-going tries every component)</source>
        <translation>Das Repository hat Benutzername oder Passwort abgelehnt: die übrigen Komponenten werden nicht erreicht, damit ein falsches Passwort nur einmal versucht und das Konto nicht gesperrt wird (--keep-going versucht jede Komponente)</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalPrompt</name>
    <message numerus="yes">
        <source>the answer is longer than %n byte(s)</source>
        <translation>
            <numerusform>die Antwort ist länger als %n Byte</numerusform>
            <numerusform>die Antwort ist länger als %n Bytes</numerusform>
        </translation>
    </message>
</context>
</TS>
