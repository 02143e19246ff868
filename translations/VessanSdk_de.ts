<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Hoxa::Internal::SshProbe</name>
    <message>
        <source>no SSH identification within %1 ms</source>
        <translation>keine SSH-Kennung innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>the connection was closed without an SSH identification%1</source>
        <translation>die Verbindung wurde ohne SSH-Kennung geschlossen%1</translation>
    </message>
    <message>
        <source>the service does not speak SSH%1</source>
        <translation>der Dienst spricht kein SSH%1</translation>
    </message>
    <message>
        <source> (it sent &quot;%1&quot;)</source>
        <translation> (er sandte „%1“)</translation>
    </message>
</context>
<context>
    <name>Hoxa::Sdk</name>
    <message>
        <source>SDK configuration %1, %2: %3</source>
        <translation>SDK-Konfiguration %1, %2: %3</translation>
    </message>
    <message>
        <source>SDK configuration %1: %2</source>
        <translation>SDK-Konfiguration %1: %2</translation>
    </message>
    <message>
        <source>null</source>
        <translation>null</translation>
    </message>
    <message>
        <source>a boolean</source>
        <translation>ein Wahrheitswert</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>eine Zahl</translation>
    </message>
    <message>
        <source>a string</source>
        <translation>eine Zeichenkette</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>ein Array</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>ein Objekt</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>nichts</translation>
    </message>
    <message>
        <source>SDK configuration %1, %2: unknown field ignored</source>
        <translation>SDK-Konfiguration %1, %2: unbekanntes Feld ignoriert</translation>
    </message>
    <message>
        <source>the field is missing</source>
        <translation>das Feld fehlt</translation>
    </message>
    <message>
        <source>must be a string, not %1</source>
        <translation>muss eine Zeichenkette sein, nicht %1</translation>
    </message>
    <message>
        <source>must not be empty</source>
        <translation>darf nicht leer sein</translation>
    </message>
    <message>
        <source>must be a positive integer, not %1</source>
        <translation>muss eine positive ganze Zahl sein, nicht %1</translation>
    </message>
    <message>
        <source>must be at most %1, not %2</source>
        <translation>darf höchstens %1 sein, nicht %2</translation>
    </message>
    <message>
        <source>must be an object, not %1</source>
        <translation>muss ein Objekt sein, nicht %1</translation>
    </message>
    <message>
        <source>must be an array, not %1</source>
        <translation>muss ein Array sein, nicht %1</translation>
    </message>
    <message>
        <source>must not contain control characters (U+%1 at character %2)</source>
        <translation>darf keine Steuerzeichen enthalten (U+%1 an Zeichen %2)</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; is already used by %2</source>
        <translation>der Name „%1“ wird schon von %2 verwendet</translation>
    </message>
    <message>
        <source>must be an array of strings, not %1</source>
        <translation>muss ein Array von Zeichenketten sein, nicht %1</translation>
    </message>
    <message>
        <source>must be an integer from 1 to 65535, not %1</source>
        <translation>muss eine ganze Zahl von 1 bis 65535 sein, nicht %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name</source>
        <translation>„%1“ ist kein Hostname</translation>
    </message>
    <message>
        <source>must be &quot;%1&quot; or &quot;%2&quot;, not &quot;%3&quot;</source>
        <translation>muss „%1“ oder „%2“ sein, nicht „%3“</translation>
    </message>
    <message>
        <source>the field is given more than once (again at line %1, column %2)</source>
        <translation>das Feld ist mehr als einmal angegeben (erneut in Zeile %1, Spalte %2)</translation>
    </message>
    <message>
        <source>No SDK configuration file is given.</source>
        <translation>Es ist keine SDK-Konfigurationsdatei angegeben.</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>die Datei existiert nicht</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>es ist ein Ordner, keine Datei</translation>
    </message>
    <message>
        <source>the file cannot be read: %1</source>
        <translation>die Datei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>SDK configuration %1, line %2, column %3: JSON syntax error: %4</source>
        <translation>SDK-Konfiguration %1, Zeile %2, Spalte %3: JSON-Syntaxfehler: %4</translation>
    </message>
    <message>
        <source>the top level must be an object, not %1</source>
        <translation>die oberste Ebene muss ein Objekt sein, nicht %1</translation>
    </message>
    <message>
        <source>neither &quot;buildEngines&quot; nor &quot;emulators&quot; is given (write empty lists for an SDK without components)</source>
        <translation>weder „buildEngines“ noch „emulators“ ist angegeben (für ein SDK ohne Komponenten leere Listen schreiben)</translation>
    </message>
    <message>
        <source>must be at most %1 characters long, not %2</source>
        <translation>darf höchstens %1 Zeichen lang sein, nicht %2</translation>
    </message>
    <message>
        <source>must not contain line or paragraph separators (U+%1 at character %2)</source>
        <translation>darf keine Zeilen- oder Absatztrenner enthalten (U+%1 bei Zeichen %2)</translation>
    </message>
    <message>
        <source>must not contain bidirectional text controls (U+%1 at character %2)</source>
        <translation>darf keine Steuerzeichen für die Schreibrichtung enthalten (U+%1 bei Zeichen %2)</translation>
    </message>
    <message>
        <source>it is a symbolic link to %1, which does not exist</source>
        <translation>sie ist ein symbolischer Link auf %1, das nicht existiert</translation>
    </message>
    <message>
        <source>a part of its path is not a folder</source>
        <translation>ein Teil ihres Pfades ist kein Ordner</translation>
    </message>
    <message>
        <source>its path runs into a loop of symbolic links (or more links than the system follows)</source>
        <translation>ihr Pfad führt in eine Schleife symbolischer Links (oder über mehr Links, als das System verfolgt)</translation>
    </message>
    <message>
        <source>a folder on its path may not be entered (permission denied)</source>
        <translation>ein Ordner auf ihrem Pfad darf nicht betreten werden (Zugriff verweigert)</translation>
    </message>
    <message>
        <source>its path is too long</source>
        <translation>ihr Pfad ist zu lang</translation>
    </message>
    <message>
        <source>it is a FIFO (named pipe), not a regular file</source>
        <translation>sie ist ein FIFO (benannte Pipe), keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>sie ist ein Gerät, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>sie ist ein Socket, keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>the file is too large: %1 bytes, more than the %2 MiB an SDK configuration may have</source>
        <translation>die Datei ist zu groß: %1 Bytes, mehr als die %2 MiB, die eine SDK-Konfiguration haben darf</translation>
    </message>
    <message>
        <source>the file may not be read (permission denied)</source>
        <translation>die Datei darf nicht gelesen werden (Zugriff verweigert)</translation>
    </message>
    <message>
        <source>the file grew beyond the %1 MiB an SDK configuration may have while it was read</source>
        <translation>die Datei ist beim Lesen über die %1 MiB hinausgewachsen, die eine SDK-Konfiguration haben darf</translation>
    </message>
    <message>
        <source>must not contain invisible format characters (U+%1 at character %2)</source>
        <translation>darf keine unsichtbaren Formatzeichen enthalten (U+%1 bei Zeichen %2)</translation>
    </message>
</context>
<context>
    <name>Hoxa::VirtualMachine</name>
    <message>
        <source>%1 does not answer over SSH on %2:%3 (%4) and has no start command.</source>
        <translation>%1 antwortet nicht über SSH auf %2:%3 (%4) und hat keinen Startbefehl.</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) cannot be run: %3</source>
        <translation>Der Startbefehl von %1 (%2) kann nicht ausgeführt werden: %3</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) crashed before the machine answered over SSH.%3</source>
        <translation>Der Startbefehl von %1 (%2) ist abgestürzt, bevor die Maschine über SSH antwortete.%3</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) exited with code %3 before the machine answered over SSH.%4</source>
        <translation>Der Startbefehl von %1 (%2) endete mit Code %3, bevor die Maschine über SSH antwortete.%4</translation>
    </message>
    <message>
        <source>%1 did not answer over SSH on %2:%3 within its boot time limit of %4 ms (last probe: %5).%6</source>
        <translation>%1 hat innerhalb seiner Startzeitgrenze von %4 ms nicht über SSH auf %2:%3 geantwortet (letzte Prüfung: %5).%6</translation>
    </message>
    <message>
        <source>none finished</source>
        <translation>keine abgeschlossen</translation>
    </message>
    <message>
        <source>Its error output: %1</source>
        <translation>Seine Fehlerausgabe: %1</translation>
    </message>
</context>
<context>
    <name>QSsh::SshRemoteProcessRunner</name>
    <message>
        <source>The ssh master connection ended unexpectedly.</source>
        <translation>Die ssh-Master-Verbindung endete unerwartet.</translation>
    </message>
    <message>
        <source>The ssh master connection ended with exit code %1.</source>
        <translation>Die ssh-Master-Verbindung endete mit dem Exit-Code %1.</translation>
    </message>
    <message>
        <source>Cannot start ssh: %1</source>
        <translation>ssh kann nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Timed out connecting to %1.</source>
        <translation>Zeitüberschreitung beim Verbinden mit %1.</translation>
    </message>
    <message>
        <source>The ssh client is not installed.</source>
        <translation>Der ssh-Client ist nicht installiert.</translation>
    </message>
    <message>
        <source>Cannot create a private folder for the ssh connection sockets.</source>
        <translation>Es kann kein privater Ordner für die Sockets der ssh-Verbindungen angelegt werden.</translation>
    </message>
    <message>
        <source>The ssh client ended unexpectedly.</source>
        <translation>Der ssh-Client endete unerwartet.</translation>
    </message>
    <message>
        <source>The connection to %1 was lost.</source>
        <translation>Die Verbindung zu %1 ist abgebrochen.</translation>
    </message>
    <message>
        <source>ssh could not connect to %1.</source>
        <translation>ssh konnte keine Verbindung zu %1 herstellen.</translation>
    </message>
    <message>
        <source>The command was cancelled.</source>
        <translation>Der Befehl wurde abgebrochen.</translation>
    </message>
    <message>
        <source>No host to connect to.</source>
        <translation>Kein Host zum Verbinden.</translation>
    </message>
    <message>
        <source>Cannot read the known hosts file &quot;%1&quot;: %2.</source>
        <translation>Die Datei der bekannten Hosts „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The known hosts file &quot;%1&quot; is not a regular file.</source>
        <translation>Die Datei der bekannten Hosts „%1“ ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Cannot create the known hosts file &quot;%1&quot;: %2. No host key can be checked or recorded without it.</source>
        <translation>Die Datei der bekannten Hosts „%1“ kann nicht angelegt werden: %2. Ohne sie kann kein Host-Schlüssel geprüft oder festgehalten werden.</translation>
    </message>
    <message>
        <source>The known hosts file &quot;%1&quot; cannot be written: %2. A host key that is not recorded there yet is not accepted.</source>
        <translation>Die Datei der bekannten Hosts „%1“ kann nicht geschrieben werden: %2. Ein Host-Schlüssel, der dort noch nicht festgehalten ist, wird nicht angenommen.</translation>
    </message>
    <message>
        <source>The host key of %1 could not be recorded in the known hosts file &quot;%2&quot;, so it is not accepted.</source>
        <translation>Der Host-Schlüssel von %1 konnte nicht in der Datei der bekannten Hosts „%2“ festgehalten werden und wird daher nicht angenommen.</translation>
    </message>
    <message>
        <source>The control socket path is too long.</source>
        <translation>Der Pfad des Steuer-Sockets ist zu lang.</translation>
    </message>
    <message>
        <source>Cannot connect to the control socket: %1</source>
        <translation>Keine Verbindung zum Steuer-Socket: %1</translation>
    </message>
    <message>
        <source>The master sent a malformed message.</source>
        <translation>Der Master hat eine fehlerhafte Nachricht gesendet.</translation>
    </message>
    <message>
        <source>The master did not greet with a hello.</source>
        <translation>Der Master hat nicht mit einem Hello begrüßt.</translation>
    </message>
    <message>
        <source>The master speaks version %1 of the multiplexing protocol, not %2.</source>
        <translation>Der Master spricht Version %1 des Multiplexing-Protokolls, nicht %2.</translation>
    </message>
    <message>
        <source>The master refused the session: %1</source>
        <translation>Der Master hat die Sitzung abgelehnt: %1</translation>
    </message>
    <message>
        <source>The master closed the control connection.</source>
        <translation>Der Master hat die Steuerverbindung geschlossen.</translation>
    </message>
    <message>
        <source>The master closed the control connection (%1).</source>
        <translation>Der Master hat die Steuerverbindung geschlossen (%1).</translation>
    </message>
    <message>
        <source>Cannot tell who listens on the control socket: %1</source>
        <translation>Es lässt sich nicht feststellen, wer am Steuer-Socket lauscht: %1</translation>
    </message>
    <message>
        <source>The control socket is held by process %1 of user %2, not by the ssh master (process %3): nothing was sent to it.</source>
        <translation>Der Steuer-Socket gehört Prozess %1 des Benutzers %2, nicht dem ssh-Master (Prozess %3): es wurde nichts an ihn gesendet.</translation>
    </message>
    <message>
        <source>The master answered another request.</source>
        <translation>Der Master hat auf eine andere Anfrage geantwortet.</translation>
    </message>
    <message>
        <source>%1 did not start the command.</source>
        <translation>%1 hat den Befehl nicht gestartet.</translation>
    </message>
    <message numerus="yes">
        <source>The ssh master connection did not open a session within %n s.</source>
        <translation>
            <numerusform>Die ssh-Master-Verbindung hat innerhalb von %n s keine Sitzung geöffnet.</numerusform>
            <numerusform>Die ssh-Master-Verbindung hat innerhalb von %n s keine Sitzung geöffnet.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanSdk::Internal::VessanSdkPlugin</name>
    <message>
        <source>No SDK configuration at %1; choose one with %2 FILE or $%3.</source>
        <translation>Keine SDK-Konfiguration unter %1; wählen Sie eine mit %2 DATEI oder $%3.</translation>
    </message>
    <message>
        <source>%1 could not be read.</source>
        <translation>%1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Vessan SDK: the SDK configuration could not be loaded: %1</source>
        <translation>Vessan SDK: Die SDK-Konfiguration konnte nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>&amp;Vessan SDK</source>
        <translation>&amp;Vessan SDK</translation>
    </message>
    <message>
        <source>Choose one with %1 FILE on Qt Creator&apos;s command line or with the environment variable %2, or write it to %3; then start Qt Creator again.</source>
        <translation>Wählen Sie eine mit %1 DATEI auf der Befehlszeile von Qt Creator oder mit der Umgebungsvariablen %2 oder schreiben Sie sie nach %3; starten Sie Qt Creator dann neu.</translation>
    </message>
</context>
</TS>
