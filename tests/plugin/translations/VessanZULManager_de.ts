<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The test's own German file, so that the plugin test does not depend on the shipped ones. -->
<TS version="2.1" language="de_DE">
<context>
    <name>VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin</name>
    <message>
        <source>ZUL Registration</source>
        <translation>ZUL-Registrierung (Test)</translation>
    </message>
</context>
</TS>
