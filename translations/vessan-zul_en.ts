<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>VessanZULManagerPlugin::Internal::Credentials</name>
    <message numerus="yes">
        <source>its first line is longer than %n byte(s)</source>
        <translation>
            <numerusform>its first line is longer than %n byte</numerusform>
            <numerusform>its first line is longer than %n bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>it is longer than %n character(s)</source>
        <translation>
            <numerusform>it is longer than %n character</numerusform>
            <numerusform>it is longer than %n characters</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RecapFile</name>
    <message numerus="yes">
        <source>&quot;%1&quot; must list at most %n component(s), not %2</source>
        <translation>
            <numerusform>&quot;%1&quot; must list at most %n component, not %2</numerusform>
            <numerusform>&quot;%1&quot; must list at most %n components, not %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the recap file %1 is larger than %n byte(s)</source>
        <translation>
            <numerusform>the recap file %1 is larger than %n byte</numerusform>
            <numerusform>the recap file %1 is larger than %n bytes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegisterCommand</name>
    <message numerus="yes">
        <source>[%n line(s) of the output left out here: its reader did not take them]</source>
        <translation>
            <numerusform>[%n line of the output left out here: its reader did not take it]</numerusform>
            <numerusform>[%n lines of the output left out here: its reader did not take them]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) were left out of the standard output: its reader did not take them</source>
        <translation>
            <numerusform>%n line was left out of the standard output: its reader did not take it</numerusform>
            <numerusform>%n lines were left out of the standard output: its reader did not take them</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalPrompt</name>
    <message numerus="yes">
        <source>the answer is longer than %n byte(s)</source>
        <translation>
            <numerusform>the answer is longer than %n byte</numerusform>
            <numerusform>the answer is longer than %n bytes</numerusform>
        </translation>
    </message>
</context>
</TS>
