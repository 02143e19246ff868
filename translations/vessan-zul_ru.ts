<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>VessanZULManagerPlugin::Internal::CommandLine</name>
    <message>
        <source>a password is never taken from the command line, where the process list and the shell&apos;s history show it; use --password-file FILE or --password-stdin, or answer the prompt on a terminal</source>
        <translation>пароль никогда не берётся из командной строки, где его видно в списке процессов и в истории оболочки; используйте --password-file ФАЙЛ или --password-stdin либо ответьте на запрос в терминале</translation>
    </message>
    <message>
        <source>no command given: %1, %2 or %3</source>
        <translation>не указана команда: %1, %2 или %3</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;; the commands are %2, %3 and %4</source>
        <translation>неизвестная команда «%1»; команды: %2, %3 и %4</translation>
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
        <source>Usage: %1 register [--sdk FILE] [--user NAME]
                           [--password-file FILE | --password-stdin] [--only NAME]...
                           [--jobs N] [--log FILE] [--recap-json FILE] [--retry RECAP.json]
       %1 list [--sdk FILE] [--json]
       %1 inventory [--sdk FILE] [--format yaml|json]
       %1 --help | --version
</source>
        <translation>Использование: %1 register [--sdk ФАЙЛ] [--user ИМЯ]
                                   [--password-file ФАЙЛ | --password-stdin] [--only ИМЯ]...
                                   [--jobs N] [--log ФАЙЛ] [--recap-json ФАЙЛ] [--retry ИТОГ.json]
               %1 list [--sdk ФАЙЛ] [--json]
               %1 inventory [--sdk ФАЙЛ] [--format yaml|json]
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
        <translation>Регистрирует эмуляторы, сборочные движки и цели сборки Vessan SDK в ZUL по
SSH, как это делает команда IDE «Регистрация ZUL».

Команды:
  register             зарегистрировать компоненты в том порядке, в котором их
                       берёт регистрация: эмуляторы, сборочные движки, цели
                       сборки
  list                 показать компоненты в этом порядке с их машинами, их
                       состоянием и тем, доступны ли они сейчас; учётные
                       данные не нужны
  inventory            записать инвентарь Ansible с машинами SDK для коллекции
                       vessan.zul; учётные данные не нужны

Параметры:
  --sdk ФАЙЛ           конфигурация SDK; иначе $VESSAN_SDK_CONFIG, иначе
                       ~/.config/VessanSDK/sdk.json
  --user ИМЯ           имя пользователя репозитория; если не задано,
                       запрашивается в терминале
  --password-file ФАЙЛ пароль в первой строке ФАЙЛА
  --password-stdin     пароль в первой строке стандартного ввода
  --only ИМЯ           зарегистрировать только компоненты с этим именем (можно
                       указывать несколько раз)
  --jobs N             регистрировать одновременно не более чем на N машинах
                       (по умолчанию 1)
  --log ФАЙЛ           записать журнал в ФАЙЛ так же, как «Сохранить» в окне
                       журнала
  --recap-json ФАЙЛ    записать итог в ФАЙЛ в формате JSON
  --retry ИТОГ.json    зарегистрировать только то, что в этом итоге указано
                       как не зарегистрированное
  --json               (list) список в формате JSON
  --format yaml|json   (inventory) YAML (по умолчанию) или JSON
  -h, --help           показать эту справку
  --version            показать версию

Пароль никогда не берётся из командной строки или окружения. В терминале он
запрашивается без отображения ввода; иначе укажите --password-file или
--password-stdin, а также --user. Без терминала и без них программа сразу
завершается с ошибкой, а не ждёт.

Первое Ctrl+C (или SIGTERM, SIGHUP) останавливает регистрацию после завершения
текущей команды; второе сразу отменяет текущую команду.

Код возврата:
  0    все компоненты зарегистрированы (list, inventory: вывод записан)
  1    какой-то компонент не зарегистрирован, пропущен или не достигнут
  2    ошибка вызова или конфигурации
  130  остановлено

См. %1(1).
</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Credentials</name>
    <message>
        <source>its first line is longer than %1 bytes</source>
        <translation>первая строка длиннее %1 байт</translation>
    </message>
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
        <source>nothing came from it within %1 s</source>
        <translation>из него ничего не пришло за %1 с</translation>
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
        <source>[%1/%2] running on %3 machines</source>
        <translation>[%1/%2] выполняется на машинах: %3</translation>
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
        <source>the recap file %1 is larger than %2 bytes</source>
        <translation>файл итога %1 больше %2 байт</translation>
    </message>
    <message>
        <source>the recap file %1: %2</source>
        <translation>файл итога %1: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must list at most %2 components, not %3</source>
        <translation>«%1» может перечислять не более %2 компонентов, а не %3</translation>
    </message>
    <message>
        <source>the recap file %1 is not a regular file</source>
        <translation>файл итога %1 не является обычным файлом</translation>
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
        <source>the user name given with --user is empty</source>
        <translation>имя пользователя, указанное в --user, пустое</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK has no components</source>
        <translation>--only: нет компонента с именем %1; в SDK нет компонентов</translation>
    </message>
    <message>
        <source>--only: no component is named %1; the SDK&apos;s components are %2</source>
        <translation>--only: нет компонента с именем %1; компоненты SDK: %2</translation>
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
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::TerminalPrompt</name>
    <message>
        <source>the answer is longer than %1 bytes</source>
        <translation>ответ длиннее %1 байт</translation>
    </message>
</context>
</TS>
