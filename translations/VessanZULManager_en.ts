<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator</name>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[%n byte of output (%1) left out here]</numerusform>
            <numerusform>[%n bytes of output (%1) left out here]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[%n more character of the line above left out]</numerusform>
            <numerusform>[%n more characters of the line above left out]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::EmulatorZULRegistrator</name>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[%n byte of output (%1) left out here]</numerusform>
            <numerusform>[%n bytes of output (%1) left out here]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[%n more character of the line above left out]</numerusform>
            <numerusform>[%n more characters of the line above left out]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegistrationLogDialog</name>
    <message numerus="yes">
        <source>[%n line(s) of the log left out here]</source>
        <translation>
            <numerusform>[%n line of the log left out here]</numerusform>
            <numerusform>[%n lines of the log left out here]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Registrator</name>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed</source>
        <translation>
            <numerusform>Recap: %n of %1 registered, %2 failed</numerusform>
            <numerusform>Recap: %n of %1 registered, %2 failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed, %3 not completed</source>
        <translation>
            <numerusform>Recap: %n of %1 registered, %2 failed, %3 not completed</numerusform>
            <numerusform>Recap: %n of %1 registered, %2 failed, %3 not completed</numerusform>
        </translation>
    </message>
</context>
</TS>
