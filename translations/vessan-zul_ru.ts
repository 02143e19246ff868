<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>VessanZULManagerPlugin::Internal::CheckCommand</name>
    <message>
        <source>would register, update the repositories and refresh</source>
        <translation>зарегистрировала бы, обновила бы репозитории и их данные</translation>
    </message>
    <message>
        <source>would install zypper through PackageKit, then refresh</source>
        <translation>установила бы zypper через PackageKit, затем обновила бы данные</translation>
    </message>
    <message>
        <source>would start the machine first; not checked (--start)</source>
        <translation>сначала запустила бы машину; не проверено (--start)</translation>
    </message>
    <message>
        <source>cannot go through: the machine does not answer</source>
        <translation>не пройдёт: машина не отвечает</translation>
    </message>
    <message>
        <source>cannot go through: the login fails</source>
        <translation>не пройдёт: вход не удаётся</translation>
    </message>
    <message>
        <source>cannot go through: zul is missing</source>
        <translation>не пройдёт: нет zul</translation>
    </message>
    <message>
        <source>cannot go through: neither zypper nor pkcon is there</source>
        <translation>не пройдёт: нет ни zypper, ни pkcon</translation>
    </message>
    <message>
        <source>cannot go through: zypper is missing</source>
        <translation>не пройдёт: нет zypper</translation>
    </message>
    <message>
        <source>cannot go through: sb2 cannot enter the target</source>
        <translation>не пройдёт: sb2 не может войти в цель сборки</translation>
    </message>
    <message>
        <source>no %1</source>
        <translation>нет %1</translation>
    </message>
    <message>
        <source>Check of %1, in the order a run takes the components:</source>
        <translation>Проверка %1 в том порядке, в котором регистрация берёт компоненты:</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>ТИП</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>ИМЯ</translation>
    </message>
    <message>
        <source>MACHINE</source>
        <translation>МАШИНА</translation>
    </message>
    <message>
        <source>ANSWERS</source>
        <translation>ОТВЕЧАЕТ</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ВХОД</translation>
    </message>
    <message>
        <source>TOOLS</source>
        <translation>ИНСТРУМЕНТЫ</translation>
    </message>
    <message>
        <source>A RUN</source>
        <translation>РЕГИСТРАЦИЯ</translation>
    </message>
    <message>
        <source>%1: yes</source>
        <translation>%1: да</translation>
    </message>
    <message>
        <source>%1: no</source>
        <translation>%1: нет</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>да</translation>
    </message>
    <message>
        <source>no (%1)</source>
        <translation>нет (%1)</translation>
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
        <translation>пароль никогда не берётся из командной строки, где его видно в списке процессов и в истории оболочки; используйте --password-file ФАЙЛ или --password-stdin либо ответьте на запрос в терминале</translation>
    </message>
    <message>
        <source>%1 takes options only, and one more argument was given</source>
        <translation>%1 принимает только параметры, а указан ещё один аргумент</translation>
    </message>
    <message>
        <source>%1 is not an option of %2</source>
        <translation>%1 не является параметром команды %2</translation>
    </message>
    <message>
        <source>%1 is given more than once</source>
        <translation>%1 задан более одного раза</translation>
    </message>
    <message>
        <source>%1 needs a value that is not empty</source>
        <translation>для %1 нужно непустое значение</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be given together</source>
        <translation>%1 и %2 нельзя указывать вместе</translation>
    </message>
    <message>
        <source>%1 must be yaml or json, not &quot;%2&quot;</source>
        <translation>%1 должен быть yaml или json, а не «%2»</translation>
    </message>
    <message>
        <source>%1 needs a whole number of at least 1, not &quot;%2&quot;</source>
        <translation>для %1 нужно целое число не меньше 1; получено: «%2»</translation>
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
        <translation>Регистрирует эмуляторы, сборочные движки и цели сборки Vessan SDK в ZUL по
SSH, как это делает команда IDE «Регистрация ZUL».
</translation>
    </message>
    <message>
        <source>The password is never taken from the command line or the environment. On a
terminal it is asked without echo; otherwise give --password-file or
--password-stdin, and --user. Without a terminal and without them the program
fails at once instead of waiting.
</source>
        <translation>Пароль никогда не берётся из командной строки или окружения. В терминале он
запрашивается без отображения ввода; иначе укажите --password-file или
--password-stdin, а также --user. Без терминала и без них программа сразу
завершается с ошибкой, а не ждёт.
</translation>
    </message>
    <message>
        <source>See %1(1).
</source>
        <translation>См. %1(1).
</translation>
    </message>
    <message>
        <source>%1 takes at most the name of a command</source>
        <translation>%1 принимает не более чем имя одной команды</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; did you mean &quot;%2&quot;?</source>
        <translation>неизвестная команда «%1»; может быть, имелась в виду «%2»?</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; the commands are %2</source>
        <translation>неизвестная команда «%1»; команды: %2</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--json | --names]</source>
        <translation>[--sdk ФАЙЛ] [--json | --names]</translation>
    </message>
    <message>
        <source>[COMMAND]</source>
        <translation>[КОМАНДА]</translation>
    </message>
    <message>
        <source>Usage: </source>
        <translation>Использование: </translation>
    </message>
    <message>
        <source>register the components, in the order a run takes them: emulators, build engines, build targets</source>
        <translation>зарегистрировать компоненты в том порядке, в котором их берёт регистрация: эмуляторы, сборочные движки, цели сборки</translation>
    </message>
    <message>
        <source>show the components in that order, with their machines, their state and whether they can be reached now; needs no credentials</source>
        <translation>показать компоненты в этом порядке с их машинами, их состоянием и тем, доступны ли они сейчас; учётные данные не нужны</translation>
    </message>
    <message>
        <source>help [COMMAND]</source>
        <translation>help [КОМАНДА]</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>показать эту справку</translation>
    </message>
    <message>
        <source>--sdk FILE</source>
        <translation>--sdk ФАЙЛ</translation>
    </message>
    <message>
        <source>the SDK configuration; else $VESSAN_SDK_CONFIG, else ~/.config/VessanSDK/sdk.json</source>
        <translation>конфигурация SDK; иначе $VESSAN_SDK_CONFIG, иначе ~/.config/VessanSDK/sdk.json</translation>
    </message>
    <message>
        <source>--user NAME</source>
        <translation>--user ИМЯ</translation>
    </message>
    <message>
        <source>the repository user name; asked on a terminal if not given</source>
        <translation>имя пользователя репозитория; если не задано, запрашивается в терминале</translation>
    </message>
    <message>
        <source>--password-file FILE</source>
        <translation>--password-file ФАЙЛ</translation>
    </message>
    <message>
        <source>the password, on the first line of FILE</source>
        <translation>пароль в первой строке ФАЙЛА</translation>
    </message>
    <message>
        <source>the password, on the first line of standard input</source>
        <translation>пароль в первой строке стандартного ввода</translation>
    </message>
    <message>
        <source>--only NAME</source>
        <translation>--only ИМЯ</translation>
    </message>
    <message>
        <source>register only the components of that name (repeatable)</source>
        <translation>зарегистрировать только компоненты с этим именем (можно указывать несколько раз)</translation>
    </message>
    <message>
        <source>--jobs N</source>
        <translation>--jobs N</translation>
    </message>
    <message>
        <source>register on up to N machines at once (default 1)</source>
        <translation>регистрировать одновременно не более чем на N машинах (по умолчанию 1)</translation>
    </message>
    <message>
        <source>--log FILE</source>
        <translation>--log ФАЙЛ</translation>
    </message>
    <message>
        <source>write the log to FILE as the log window&apos;s Save does</source>
        <translation>записать журнал в ФАЙЛ так же, как «Сохранить» в окне журнала</translation>
    </message>
    <message>
        <source>--recap-json FILE</source>
        <translation>--recap-json ФАЙЛ</translation>
    </message>
    <message>
        <source>write the recap to FILE as JSON</source>
        <translation>записать итог в ФАЙЛ в формате JSON</translation>
    </message>
    <message>
        <source>--retry RECAP.json</source>
        <translation>--retry ИТОГ.json</translation>
    </message>
    <message>
        <source>register only what that recap lists as not registered</source>
        <translation>зарегистрировать только то, что в этом итоге указано как не зарегистрированное</translation>
    </message>
    <message>
        <source>(list) the components&apos; names alone, one a line, without looking at the machines</source>
        <translation>(list) только имена компонентов, по одному в строке, без проверки машин</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>показать версию</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Команды:</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Параметры:</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--only NAME]... [--start] [--json]</source>
        <translation>[--sdk ФАЙЛ] [--only ИМЯ]... [--start] [--json]</translation>
    </message>
    <message>
        <source>check, changing nothing, that a run could go through: each machine answers, the login a run uses works, the tools it needs are there; needs no credentials</source>
        <translation>проверить, ничего не меняя, прошла бы регистрация: каждая машина отвечает, вход, которым пользуется регистрация, удаётся, нужные инструменты есть; учётные данные не нужны</translation>
    </message>
    <message>
        <source>(list, check) the list as JSON</source>
        <translation>(list, check) список в формате JSON</translation>
    </message>
    <message>
        <source>(check) start the machines that are down, as a run would, and check them too</source>
        <translation>(check) запустить выключенные машины, как это сделала бы регистрация, и проверить их тоже</translation>
    </message>
    <message>
        <source>after a refused user name or password, try the other components too (without it they are not reached: a wrong password is tried once)</source>
        <translation>после отклонения имени пользователя или пароля пробовать и остальные компоненты (без этого они не затрагиваются: неверный пароль пробуется один раз)</translation>
    </message>
    <message>
        <source>%1 is %2 or %3, not &quot;%4&quot;</source>
        <translation>%1 — это %2 или %3, а не «%4»</translation>
    </message>
    <message>
        <source>%1 needs %2 %3</source>
        <translation>%1 требует %2 %3</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--user NAME] [--password-file FILE | --password-stdin]
[--only NAME]... [--jobs N] [--keep-going] [-q]
[--format text | jsonl [--with-lines]]
[--log FILE] [--recap-json FILE] [--retry RECAP.json]</source>
        <translation>[--sdk ФАЙЛ] [--user ИМЯ] [--password-file ФАЙЛ | --password-stdin]
[--only ИМЯ]... [--jobs N] [--keep-going] [-q]
[--format text | jsonl [--with-lines]]
[--log ФАЙЛ] [--recap-json ФАЙЛ] [--retry ИТОГ.json]</translation>
    </message>
    <message>
        <source>only error lines, then the closing line and the recap; no progress line</source>
        <translation>только строки ошибок, затем заключительная строка и итог; без строки хода работы</translation>
    </message>
    <message>
        <source>--format FORMAT</source>
        <translation>--format ФОРМАТ</translation>
    </message>
    <message>
        <source>text (the default) or jsonl: one JSON object a line for each event of the run (see vessan-zul(1))</source>
        <translation>text (по умолчанию) или jsonl: по одному объекту JSON в строке на каждое событие регистрации (см. vessan-zul(1))</translation>
    </message>
    <message>
        <source>(--format jsonl) every log line as an event too</source>
        <translation>(--format jsonl) также каждая строка журнала как событие</translation>
    </message>
    <message>
        <source>no command given; the commands are %1</source>
        <translation>не указана команда; команды: %1</translation>
    </message>
    <message>
        <source>[--sdk FILE] [--format yaml|json]</source>
        <translation>[--sdk ФАЙЛ] [--format yaml|json]</translation>
    </message>
    <message>
        <source>write an Ansible inventory of the SDK&apos;s machines for the vessan.zul collection; needs no credentials</source>
        <translation>записать инвентарь Ansible с машинами SDK для коллекции vessan.zul; учётные данные не нужны</translation>
    </message>
    <message>
        <source>(inventory) YAML (default) or JSON</source>
        <translation>(inventory) YAML (по умолчанию) или JSON</translation>
    </message>
    <message>
        <source>The first Ctrl-C stops the run once the running command has ended; a second one
cancels the running command at once. SIGTERM and SIGHUP (a CI job&apos;s deadline, a
closing terminal) stop the run and cancel the running command at once; the
recap follows.
</source>
        <translation>Первое Ctrl+C останавливает регистрацию после завершения текущей команды;
второе сразу отменяет текущую команду. SIGTERM и SIGHUP (срок задания CI,
закрытие терминала) останавливают регистрацию и сразу отменяют текущую
команду; затем выводится итог.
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
        <translation>Код возврата (если подходят несколько, первый из 130 или 129, 3, 1, 4):
  0    все компоненты зарегистрированы (list: все машины отвечают;
       inventory: вывод записан)
  1    регистрация, обновление или установка не удались, или компонент
       пропущен
  2    ошибка вызова или конфигурации
  3    авторизация не удалась: имя пользователя или пароль отклонены
  4    машина недоступна или к ней не удалось подключиться
  129  остановлено сигналом SIGHUP
  130  остановлено сигналом SIGINT или SIGTERM
</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ComponentChoice</name>
    <message>
        <source>--only: no component is named %1; the SDK has no components</source>
        <translation>--only: нет компонента с именем %1; в SDK нет компонентов</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK&apos;s components are %2</source>
        <translation>--only: нет компонента с именем %1; компоненты SDK: %2</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Credentials</name>
    <message>
        <source>it is not UTF-8 text</source>
        <translation>это не текст в UTF-8</translation>
    </message>
    <message>
        <source>the password file %1 cannot be read: %2</source>
        <translation>не удаётся прочитать файл пароля %1: %2</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>это папка</translation>
    </message>
    <message>
        <source>the password file %1 can be read by other users (mode %2); chmod 600 it</source>
        <translation>файл пароля %1 доступен для чтения другим пользователям (режим %2); выполните для него chmod 600</translation>
    </message>
    <message>
        <source>the password file %1 holds more than one line; it must hold the password alone</source>
        <translation>файл пароля %1 содержит больше одной строки; в нём должен быть только пароль</translation>
    </message>
    <message>
        <source>the password file %1 cannot be used: %2</source>
        <translation>файл пароля %1 нельзя использовать: %2</translation>
    </message>
    <message>
        <source>it holds a line break</source>
        <translation>оно содержит перевод строки</translation>
    </message>
    <message>
        <source>it holds a NUL character</source>
        <translation>оно содержит символ NUL</translation>
    </message>
    <message>
        <source>nothing came from it within %1 s</source>
        <translation>из него ничего не пришло за %1 с</translation>
    </message>
    <message numerus="yes">
        <source>its first line is longer than %n byte(s)</source>
        <translation>
            <numerusform>первая строка длиннее %n байта</numerusform>
            <numerusform>первая строка длиннее %n байт</numerusform>
            <numerusform>первая строка длиннее %n байт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>it is longer than %n character(s)</source>
        <translation>
            <numerusform>оно длиннее %n символа</numerusform>
            <numerusform>оно длиннее %n символов</numerusform>
            <numerusform>оно длиннее %n символов</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ListCommand</name>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>powered off</source>
        <translation>выключена</translation>
    </message>
    <message>
        <source>starting</source>
        <translation>запускается</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>сбой</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>подключена</translation>
    </message>
    <message>
        <source>Components of %1, in the order a run takes them:</source>
        <translation>Компоненты из %1 в том порядке, в котором их берёт регистрация:</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>KIND</source>
        <translation>ТИП</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>ИМЯ</translation>
    </message>
    <message>
        <source>MACHINE</source>
        <translation>МАШИНА</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>АДРЕС</translation>
    </message>
    <message>
        <source>STATE</source>
        <translation>СОСТОЯНИЕ</translation>
    </message>
    <message>
        <source>REACHABLE</source>
        <translation>ДОСТУПНА</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>да</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Messages</name>
    <message>
        <source>warning: %1</source>
        <translation>предупреждение: %1</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more.</source>
        <translation>Подробнее: «%1 --help».</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::ParallelRun</name>
    <message>
        <source>[%1/%2] nothing running; %3 left</source>
        <translation>[%1/%2] ничего не выполняется; осталось %3</translation>
    </message>
    <message>
        <source>[%1/%2] running on %3; %4 left</source>
        <translation>[%1/%2] выполняется на %3; осталось %4</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RecapFile</name>
    <message>
        <source>line %1, column %2: JSON syntax error: %3</source>
        <translation>строка %1, столбец %2: синтаксическая ошибка JSON: %3</translation>
    </message>
    <message>
        <source>the top level must be an object</source>
        <translation>верхний уровень должен быть объектом</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be &quot;%2&quot;: it is not a recap of this program</source>
        <translation>«%1» должно быть «%2»: это не итог этой программы</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be %2</source>
        <translation>«%1» должно быть %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be an array</source>
        <translation>«%1» должно быть массивом</translation>
    </message>
    <message>
        <source>%1: must be an object</source>
        <translation>%1: должно быть объектом</translation>
    </message>
    <message>
        <source>%1.%2: must be &quot;emulator&quot;, &quot;build-engine&quot; or &quot;build-target&quot;</source>
        <translation>%1.%2: должно быть «emulator», «build-engine» или «build-target»</translation>
    </message>
    <message>
        <source>%1.%2: must be a name that is not empty</source>
        <translation>%1.%2: должно быть непустым именем</translation>
    </message>
    <message>
        <source>%1.%2: a build target needs the name of its build engine</source>
        <translation>%1.%2: для цели сборки нужно имя её сборочного движка</translation>
    </message>
    <message>
        <source>%1.%2: must be one of %3</source>
        <translation>%1.%2: должно быть одним из: %3</translation>
    </message>
    <message>
        <source>%1.%2: must be a whole number of milliseconds</source>
        <translation>%1.%2: должно быть целым числом миллисекунд</translation>
    </message>
    <message>
        <source>%1.%2 must be %3, as its components say</source>
        <translation>%1.%2 должно быть %3, как следует из компонентов</translation>
    </message>
    <message>
        <source>the recap file %1 cannot be read: %2</source>
        <translation>не удаётся прочитать файл итога %1: %2</translation>
    </message>
    <message>
        <source>the recap file %1: %2</source>
        <translation>файл итога %1: %2</translation>
    </message>
    <message>
        <source>the recap file %1 is not a regular file</source>
        <translation>файл итога %1 не является обычным файлом</translation>
    </message>
    <message numerus="yes">
        <source>&quot;%1&quot; must list at most %n component(s), not %2</source>
        <translation>
            <numerusform>«%1» может перечислять не более %n компонента, а не %2</numerusform>
            <numerusform>«%1» может перечислять не более %n компонентов, а не %2</numerusform>
            <numerusform>«%1» может перечислять не более %n компонентов, а не %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the recap file %1 is larger than %n byte(s)</source>
        <translation>
            <numerusform>файл итога %1 больше %n байта</numerusform>
            <numerusform>файл итога %1 больше %n байт</numerusform>
            <numerusform>файл итога %1 больше %n байт</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegisterCommand</name>
    <message>
        <source>Password: </source>
        <translation>Пароль: </translation>
    </message>
    <message>
        <source>Username: </source>
        <translation>Имя пользователя: </translation>
    </message>
    <message>
        <source>no password given</source>
        <translation>пароль не введён</translation>
    </message>
    <message>
        <source>no user name given</source>
        <translation>имя пользователя не введено</translation>
    </message>
    <message>
        <source>the password cannot be read from the terminal: %1</source>
        <translation>не удаётся прочитать пароль из терминала: %1</translation>
    </message>
    <message>
        <source>the user name cannot be read from the terminal: %1</source>
        <translation>не удаётся прочитать имя пользователя из терминала: %1</translation>
    </message>
    <message>
        <source>the password cannot be used: %1</source>
        <translation>этот пароль нельзя использовать: %1</translation>
    </message>
    <message>
        <source>the user name cannot be used: %1</source>
        <translation>это имя пользователя нельзя использовать: %1</translation>
    </message>
    <message>
        <source>there is no terminal to ask for the password on; give --password-file FILE or --password-stdin</source>
        <translation>нет терминала, чтобы запросить пароль; укажите --password-file ФАЙЛ или --password-stdin</translation>
    </message>
    <message>
        <source>there is no terminal to ask for the user name on; give --user NAME</source>
        <translation>нет терминала, чтобы запросить имя пользователя; укажите --user ИМЯ</translation>
    </message>
    <message>
        <source>%1 %2 of the recap is no longer part of the SDK and is skipped</source>
        <translation>%1 %2 из итога больше не входит в SDK и пропускается</translation>
    </message>
    <message>
        <source>Nothing to retry: %1 lists every component as registered.
</source>
        <translation>Повторять нечего: в %1 все компоненты указаны как зарегистрированные.
</translation>
    </message>
    <message>
        <source>the log file %1 cannot be written: %2</source>
        <translation>в файл журнала %1 нельзя записать: %2</translation>
    </message>
    <message>
        <source>Ctrl-C cannot be taken up; nothing was registered</source>
        <translation>Ctrl+C не удаётся перехватить; ничего не зарегистрировано</translation>
    </message>
    <message>
        <source>Stopping after the running command; Ctrl-C again cancels it</source>
        <translation>Остановка после текущей команды; повторное Ctrl+C отменит её</translation>
    </message>
    <message>
        <source>the log file %1 was not written completely</source>
        <translation>файл журнала %1 записан не полностью</translation>
    </message>
    <message>
        <source>the recap file %1 cannot be written: %2</source>
        <translation>в файл итога %1 нельзя записать: %2</translation>
    </message>
    <message>
        <source>the user name is empty</source>
        <translation>имя пользователя пустое</translation>
    </message>
    <message>
        <source>the password cannot be read from standard input: %1</source>
        <translation>не удаётся прочитать пароль со стандартного ввода: %1</translation>
    </message>
    <message>
        <source>the password is empty</source>
        <translation>пароль пустой</translation>
    </message>
    <message>
        <source>the user name given with --user cannot be used: %1</source>
        <translation>имя пользователя, заданное через --user, нельзя использовать: %1</translation>
    </message>
    <message numerus="yes">
        <source>[%n line(s) of the output left out here: its reader did not take them]</source>
        <translation>
            <numerusform>[%n строка вывода здесь пропущена: читатель её не принял]</numerusform>
            <numerusform>[%n строки вывода здесь пропущены: читатель их не принял]</numerusform>
            <numerusform>[%n строк вывода здесь пропущено: читатель их не принял]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n line(s) were left out of the standard output: its reader did not take them</source>
        <translation>
            <numerusform>%n строка пропущена в стандартном выводе: читатель её не принял</numerusform>
            <numerusform>%n строки пропущены в стандартном выводе: читатель их не принял</numerusform>
            <numerusform>%n строк пропущено в стандартном выводе: читатель их не принял</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::SdkConfiguration</name>
    <message>
        <source>%1 could not be read.</source>
        <translation>Не удалось прочитать %1.</translation>
    </message>
    <message>
        <source>%1 (choose the SDK configuration with --sdk FILE or $%2)</source>
        <translation>%1 (выберите конфигурацию SDK с помощью --sdk ФАЙЛ или $%2)</translation>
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
        <translation>Репозиторий отклонил имя пользователя или пароль: оставшиеся компоненты не затрагиваются, чтобы неверный пароль был опробован только один раз и учётная запись не была заблокирована (--keep-going пробует все компоненты)</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalPrompt</name>
    <message numerus="yes">
        <source>the answer is longer than %n byte(s)</source>
        <translation>
            <numerusform>ответ длиннее %n байта</numerusform>
            <numerusform>ответ длиннее %n байт</numerusform>
            <numerusform>ответ длиннее %n байт</numerusform>
        </translation>
    </message>
</context>
</TS>
