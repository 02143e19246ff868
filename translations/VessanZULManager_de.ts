<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>VessanZULManagerPlugin::Internal::AuthorizationDialog</name>
    <message>
        <source>ZUL Registration</source>
        <translation>ZUL-Registrierung</translation>
    </message>
    <message>
        <source>Enter username and password for ZUL registration</source>
        <translation>Geben Sie Benutzername und Passwort für die ZUL-Registrierung ein</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>A user name can be at most %1 characters long. The text was not inserted.</source>
        <translation>Ein Benutzername darf höchstens %1 Zeichen lang sein. Der Text wurde nicht eingefügt.</translation>
    </message>
    <message>
        <source>A password can be at most %1 characters long. The text was not inserted.</source>
        <translation>Ein Passwort darf höchstens %1 Zeichen lang sein. Der Text wurde nicht eingefügt.</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator</name>
    <message>
        <source>Starting %1</source>
        <translation>%1 wird gestartet</translation>
    </message>
    <message>
        <source>Authorization is successful</source>
        <translation>Autorisierung erfolgreich</translation>
    </message>
    <message>
        <source>Authorization has failed</source>
        <translation>Autorisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error during zypper repository refreshing</source>
        <translation>Fehler beim Aktualisieren der zypper-Repositorys</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 läuft</translation>
    </message>
    <message>
        <source>%1 connection state: %2</source>
        <translation>%1 Verbindungsstatus: %2</translation>
    </message>
    <message>
        <source>Command: %1</source>
        <translation>Befehl: %1</translation>
    </message>
    <message>
        <source>Command return code: %2</source>
        <translation>Rückgabewert des Befehls: %2</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Ausgabe:</translation>
    </message>
    <message>
        <source>Error output:</source>
        <translation>Fehlerausgabe:</translation>
    </message>
    <message>
        <source>%1 could not be connected</source>
        <translation>%1 konnte nicht verbunden werden</translation>
    </message>
    <message>
        <source>%1 could not be connected: %2</source>
        <translation>%1 konnte nicht verbunden werden: %2</translation>
    </message>
    <message>
        <source>%1 was removed from the SDK during its registration</source>
        <translation>%1 wurde während seiner Registrierung aus dem SDK entfernt</translation>
    </message>
    <message>
        <source>The command was cancelled before it ended</source>
        <translation>Der Befehl wurde abgebrochen, bevor er endete</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n Zeile</numerusform>
            <numerusform>%n Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[%n Byte der Ausgabe (%1) hier ausgelassen]</numerusform>
            <numerusform>[%n Bytes der Ausgabe (%1) hier ausgelassen]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[%n weiteres Zeichen der Zeile darüber ausgelassen]</numerusform>
            <numerusform>[%n weitere Zeichen der Zeile darüber ausgelassen]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::EmulatorZULRegistrator</name>
    <message>
        <source>Starting %1</source>
        <translation>%1 wird gestartet</translation>
    </message>
    <message>
        <source>Authorization is successful</source>
        <translation>Autorisierung erfolgreich</translation>
    </message>
    <message>
        <source>Authorization has failed</source>
        <translation>Autorisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error during zypper installation</source>
        <translation>Fehler bei der Installation von zypper</translation>
    </message>
    <message>
        <source>Zypper is not installed</source>
        <translation>Zypper ist nicht installiert</translation>
    </message>
    <message>
        <source>Error during zypper repository refreshing</source>
        <translation>Fehler beim Aktualisieren der zypper-Repositorys</translation>
    </message>
    <message>
        <source>Zypper installation</source>
        <translation>Installation von Zypper</translation>
    </message>
    <message>
        <source>Zypper is installed</source>
        <translation>Zypper ist installiert</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Verbindungsfehler</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 läuft</translation>
    </message>
    <message>
        <source>%1 connection state: %2</source>
        <translation>%1 Verbindungsstatus: %2</translation>
    </message>
    <message>
        <source>Command: %1</source>
        <translation>Befehl: %1</translation>
    </message>
    <message>
        <source>Command return code: %2</source>
        <translation>Rückgabewert des Befehls: %2</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Ausgabe:</translation>
    </message>
    <message>
        <source>Error output:</source>
        <translation>Fehlerausgabe:</translation>
    </message>
    <message>
        <source>%1 could not be connected</source>
        <translation>%1 konnte nicht verbunden werden</translation>
    </message>
    <message>
        <source>%1 could not be connected: %2</source>
        <translation>%1 konnte nicht verbunden werden: %2</translation>
    </message>
    <message>
        <source>%1 was removed from the SDK during its registration</source>
        <translation>%1 wurde während seiner Registrierung aus dem SDK entfernt</translation>
    </message>
    <message>
        <source>The command was cancelled before it ended</source>
        <translation>Der Befehl wurde abgebrochen, bevor er endete</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n Zeile</numerusform>
            <numerusform>%n Zeilen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[%n Byte der Ausgabe (%1) hier ausgelassen]</numerusform>
            <numerusform>[%n Bytes der Ausgabe (%1) hier ausgelassen]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[%n weiteres Zeichen der Zeile darüber ausgelassen]</numerusform>
            <numerusform>[%n weitere Zeichen der Zeile darüber ausgelassen]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegistrationLogDialog</name>
    <message>
        <source>ZUL registration</source>
        <translation>ZUL-Registrierung</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Sans&apos;; font-size:9pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Ubuntu&apos;; font-size:11pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Sans&apos;; font-size:9pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px; font-family:&apos;Ubuntu&apos;; font-size:11pt;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Save log</source>
        <translation>Protokoll speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>File error</source>
        <translation>Dateifehler</translation>
    </message>
    <message>
        <source>Unable to open file</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Unable to write file</source>
        <translation>Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Stop ZUL-registration</source>
        <translation>ZUL-Registrierung anhalten</translation>
    </message>
    <message>
        <source>Do you want to stop ZUL registration?</source>
        <translation>Möchten Sie die ZUL-Registrierung anhalten?</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>Fehlgeschlagene wiederholen</translation>
    </message>
    <message>
        <source>Earlier lines of this log are no longer shown here; Save writes the whole log.</source>
        <translation>Frühere Zeilen dieses Protokolls werden hier nicht mehr angezeigt; Speichern schreibt das ganze Protokoll.</translation>
    </message>
    <message>
        <source>%1 is a symbolic link.
The log is not saved through a link; choose another name.</source>
        <translation>%1 ist ein symbolischer Link.
Das Protokoll wird nicht über einen Link gespeichert; wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>Stopping ZUL registration…</source>
        <translation>ZUL-Registrierung wird angehalten …</translation>
    </message>
    <message numerus="yes">
        <source>[%n line(s) of the log left out here]</source>
        <translation>
            <numerusform>[%n Zeile des Protokolls hier ausgelassen]</numerusform>
            <numerusform>[%n Zeilen des Protokolls hier ausgelassen]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Registrator</name>
    <message>
        <source>Registration of the components is stopped</source>
        <translation>Registrierung der Komponenten angehalten</translation>
    </message>
    <message>
        <source>Registration of the Build Engine is successful</source>
        <translation>Registrierung der Build-Engine erfolgreich</translation>
    </message>
    <message>
        <source>Registration of the Build Engine has failed</source>
        <translation>Registrierung der Build-Engine fehlgeschlagen</translation>
    </message>
    <message>
        <source>Registration of the target is successful</source>
        <translation>Registrierung des Ziels erfolgreich</translation>
    </message>
    <message>
        <source>Registration of the target has failed</source>
        <translation>Registrierung des Ziels fehlgeschlagen</translation>
    </message>
    <message>
        <source>Registration of the Emulator is successful</source>
        <translation>Registrierung des Emulators erfolgreich</translation>
    </message>
    <message>
        <source>Registration of the Emulator has failed</source>
        <translation>Registrierung des Emulators fehlgeschlagen</translation>
    </message>
    <message>
        <source>Emulators left for registration: %1</source>
        <translation>Noch zu registrierende Emulatoren: %1</translation>
    </message>
    <message>
        <source>Build engines left for registration: %1</source>
        <translation>Noch zu registrierende Build-Engines: %1</translation>
    </message>
    <message>
        <source>Build targets left for registration: %1</source>
        <translation>Noch zu registrierende Build-Ziele: %1</translation>
    </message>
    <message>
        <source>Registration of the components is finished</source>
        <translation>Registrierung der Komponenten abgeschlossen</translation>
    </message>
    <message>
        <source>%1 is no longer part of the SDK and is skipped</source>
        <translation>%1 gehört nicht mehr zum SDK und wird übersprungen</translation>
    </message>
    <message>
        <source>Starting to register %1</source>
        <translation>Registrierung von %1 beginnt</translation>
    </message>
    <message>
        <source>%1 is skipped: its build engine %2 is no longer part of the SDK</source>
        <translation>%1 wird übersprungen: seine Build-Engine %2 gehört nicht mehr zum SDK</translation>
    </message>
    <message>
        <source>Emulator</source>
        <translation>Emulator</translation>
    </message>
    <message>
        <source>Build engine</source>
        <translation>Build-Engine</translation>
    </message>
    <message>
        <source>Build target</source>
        <translation>Build-Ziel</translation>
    </message>
    <message>
        <source>registered</source>
        <translation>registriert</translation>
    </message>
    <message>
        <source>connection failed</source>
        <translation>Verbindung fehlgeschlagen</translation>
    </message>
    <message>
        <source>authorization failed</source>
        <translation>Autorisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>repository update or refresh failed</source>
        <translation>Aktualisierung der Repositorys fehlgeschlagen</translation>
    </message>
    <message>
        <source>zypper installation failed</source>
        <translation>Installation von zypper fehlgeschlagen</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>skipped, no longer part of the SDK</source>
        <translation>übersprungen, nicht mehr Teil des SDK</translation>
    </message>
    <message>
        <source>not reached</source>
        <translation>nicht erreicht</translation>
    </message>
    <message>
        <source>%1 %2: %3 (%4 s)</source>
        <translation>%1 %2: %3 (%4 s)</translation>
    </message>
    <message>
        <source>Retry for the components not registered: %1</source>
        <translation>Wiederholung für die nicht registrierten Komponenten: %1</translation>
    </message>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed</source>
        <translation>
            <numerusform>Übersicht: %n von %1 registriert, %2 fehlgeschlagen</numerusform>
            <numerusform>Übersicht: %n von %1 registriert, %2 fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed, %3 not completed</source>
        <translation>
            <numerusform>Übersicht: %n von %1 registriert, %2 fehlgeschlagen, %3 nicht abgeschlossen</numerusform>
            <numerusform>Übersicht: %n von %1 registriert, %2 fehlgeschlagen, %3 nicht abgeschlossen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RunInIde</name>
    <message>
        <source>ZUL Registration</source>
        <translation>ZUL-Registrierung</translation>
    </message>
    <message>
        <source>A ZUL registration is running. Stop it and quit?</source>
        <translation>Eine ZUL-Registrierung läuft. Abbrechen und beenden?</translation>
    </message>
    <message>
        <source>ZUL registration has ended. %1</source>
        <translation>Die ZUL-Registrierung ist beendet. %1</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::SafeFileWrite</name>
    <message>
        <source>%1 is a symbolic link; nothing is written through a link.</source>
        <translation>%1 ist ein symbolischer Link; durch einen Link wird nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin</name>
    <message>
        <source>ZUL Registration</source>
        <translation>ZUL-Registrierung</translation>
    </message>
    <message>
        <source>No SDK configuration was found at %1, so there is nothing to register.</source>
        <translation>Unter %1 wurde keine SDK-Konfiguration gefunden, es gibt also nichts zu registrieren.</translation>
    </message>
    <message>
        <source>The SDK configuration could not be loaded, so there is nothing to register: %1</source>
        <translation>Die SDK-Konfiguration konnte nicht geladen werden, es gibt also nichts zu registrieren: %1</translation>
    </message>
    <message>
        <source>No SDK configuration is loaded, so there is nothing to register: the Vessan SDK plugin, which loads it, is not running.</source>
        <translation>Es ist keine SDK-Konfiguration geladen, es gibt also nichts zu registrieren: Das Plugin Vessan SDK, das sie lädt, läuft nicht.</translation>
    </message>
    <message>
        <source>Enable it in Help &gt; About Plugins, then start Qt Creator again.</source>
        <translation>Aktivieren Sie es unter Hilfe &gt; Über Plugins und starten Sie Qt Creator dann neu.</translation>
    </message>
</context>
</TS>
