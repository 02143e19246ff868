<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QSsh::SshRemoteProcessRunner</name>
    <message numerus="yes">
        <source>The ssh master connection did not open a session within %n s.</source>
        <translation>
            <numerusform>The ssh master connection did not open a session within %n s.</numerusform>
            <numerusform>The ssh master connection did not open a session within %n s.</numerusform>
        </translation>
    </message>
</context>
</TS>
