<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Hoxa::Internal::SshProbe</name>
    <message>
        <source>no SSH identification within %1 ms</source>
        <translation>нет идентификации SSH в течение %1 мс</translation>
    </message>
    <message>
        <source>the connection was closed without an SSH identification%1</source>
        <translation>соединение закрыто без идентификации SSH%1</translation>
    </message>
    <message>
        <source>the service does not speak SSH%1</source>
        <translation>служба не работает по протоколу SSH%1</translation>
    </message>
    <message>
        <source> (it sent &quot;%1&quot;)</source>
        <translation> (она отправила «%1»)</translation>
    </message>
</context>
<context>
    <name>Hoxa::Sdk</name>
    <message>
        <source>SDK configuration %1, %2: %3</source>
        <translation>Конфигурация SDK %1, %2: %3</translation>
    </message>
    <message>
        <source>SDK configuration %1: %2</source>
        <translation>Конфигурация SDK %1: %2</translation>
    </message>
    <message>
        <source>null</source>
        <translation>null</translation>
    </message>
    <message>
        <source>a boolean</source>
        <translation>логическое значение</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>число</translation>
    </message>
    <message>
        <source>a string</source>
        <translation>строка</translation>
    </message>
    <message>
        <source>an array</source>
        <translation>массив</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>объект</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>ничего</translation>
    </message>
    <message>
        <source>SDK configuration %1, %2: unknown field ignored</source>
        <translation>Конфигурация SDK %1, %2: неизвестное поле пропущено</translation>
    </message>
    <message>
        <source>the field is missing</source>
        <translation>поле отсутствует</translation>
    </message>
    <message>
        <source>must be a string, not %1</source>
        <translation>должно быть строкой; получено: %1</translation>
    </message>
    <message>
        <source>must not be empty</source>
        <translation>не должно быть пустым</translation>
    </message>
    <message>
        <source>must be a positive integer, not %1</source>
        <translation>должно быть положительным целым числом; получено: %1</translation>
    </message>
    <message>
        <source>must be at most %1, not %2</source>
        <translation>должно быть не больше %1; получено: %2</translation>
    </message>
    <message>
        <source>must be an object, not %1</source>
        <translation>должно быть объектом; получено: %1</translation>
    </message>
    <message>
        <source>must be an array, not %1</source>
        <translation>должно быть массивом; получено: %1</translation>
    </message>
    <message>
        <source>must not contain control characters (U+%1 at character %2)</source>
        <translation>не должно содержать управляющих символов (U+%1 в позиции %2)</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; is already used by %2</source>
        <translation>имя «%1» уже используется: %2</translation>
    </message>
    <message>
        <source>must be an array of strings, not %1</source>
        <translation>должно быть массивом строк; получено: %1</translation>
    </message>
    <message>
        <source>must be an integer from 1 to 65535, not %1</source>
        <translation>должно быть целым числом от 1 до 65535; получено: %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a host name</source>
        <translation>«%1» не является именем хоста</translation>
    </message>
    <message>
        <source>must be &quot;%1&quot; or &quot;%2&quot;, not &quot;%3&quot;</source>
        <translation>должно быть «%1» или «%2»; получено: «%3»</translation>
    </message>
    <message>
        <source>the field is given more than once (again at line %1, column %2)</source>
        <translation>поле задано более одного раза (снова в строке %1, столбце %2)</translation>
    </message>
    <message>
        <source>No SDK configuration file is given.</source>
        <translation>Файл конфигурации SDK не указан.</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>файл не существует</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>это папка, а не файл</translation>
    </message>
    <message>
        <source>the file cannot be read: %1</source>
        <translation>файл не удаётся прочитать: %1</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <source>SDK configuration %1, line %2, column %3: JSON syntax error: %4</source>
        <translation>Конфигурация SDK %1, строка %2, столбец %3: синтаксическая ошибка JSON: %4</translation>
    </message>
    <message>
        <source>the top level must be an object, not %1</source>
        <translation>верхний уровень должен быть объектом; получено: %1</translation>
    </message>
    <message>
        <source>neither &quot;buildEngines&quot; nor &quot;emulators&quot; is given (write empty lists for an SDK without components)</source>
        <translation>не задано ни «buildEngines», ни «emulators» (для SDK без компонентов укажите пустые списки)</translation>
    </message>
    <message>
        <source>must be at most %1 characters long, not %2</source>
        <translation>должно быть не длиннее %1 символов, а не %2</translation>
    </message>
    <message>
        <source>must not contain line or paragraph separators (U+%1 at character %2)</source>
        <translation>не должно содержать разделителей строк или абзацев (U+%1 в символе %2)</translation>
    </message>
    <message>
        <source>must not contain bidirectional text controls (U+%1 at character %2)</source>
        <translation>не должно содержать управляющих символов направления текста (U+%1 в символе %2)</translation>
    </message>
    <message>
        <source>it is a symbolic link to %1, which does not exist</source>
        <translation>это символическая ссылка на %1, которого не существует</translation>
    </message>
    <message>
        <source>a part of its path is not a folder</source>
        <translation>часть его пути не является папкой</translation>
    </message>
    <message>
        <source>its path runs into a loop of symbolic links (or more links than the system follows)</source>
        <translation>его путь ведёт в цикл символических ссылок (или через больше ссылок, чем проходит система)</translation>
    </message>
    <message>
        <source>a folder on its path may not be entered (permission denied)</source>
        <translation>в папку на его пути нельзя войти (доступ запрещён)</translation>
    </message>
    <message>
        <source>its path is too long</source>
        <translation>его путь слишком длинный</translation>
    </message>
    <message>
        <source>it is a FIFO (named pipe), not a regular file</source>
        <translation>это FIFO (именованный канал), а не обычный файл</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>это устройство, а не обычный файл</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>это сокет, а не обычный файл</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>the file is too large: %1 bytes, more than the %2 MiB an SDK configuration may have</source>
        <translation>файл слишком велик: %1 байт, больше %2 МиБ, допустимых для конфигурации SDK</translation>
    </message>
    <message>
        <source>the file may not be read (permission denied)</source>
        <translation>файл нельзя прочитать (доступ запрещён)</translation>
    </message>
    <message>
        <source>the file grew beyond the %1 MiB an SDK configuration may have while it was read</source>
        <translation>во время чтения файл вырос больше %1 МиБ, допустимых для конфигурации SDK</translation>
    </message>
    <message>
        <source>must not contain invisible format characters (U+%1 at character %2)</source>
        <translation>не должно содержать невидимых символов форматирования (U+%1 в символе %2)</translation>
    </message>
</context>
<context>
    <name>Hoxa::VirtualMachine</name>
    <message>
        <source>%1 does not answer over SSH on %2:%3 (%4) and has no start command.</source>
        <translation>%1 не отвечает по SSH на %2:%3 (%4), и у него нет команды запуска.</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) cannot be run: %3</source>
        <translation>Команду запуска %1 (%2) не удаётся выполнить: %3</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) crashed before the machine answered over SSH.%3</source>
        <translation>Команда запуска %1 (%2) аварийно завершилась до того, как машина ответила по SSH.%3</translation>
    </message>
    <message>
        <source>The start command of %1 (%2) exited with code %3 before the machine answered over SSH.%4</source>
        <translation>Команда запуска %1 (%2) завершилась с кодом %3 до того, как машина ответила по SSH.%4</translation>
    </message>
    <message>
        <source>%1 did not answer over SSH on %2:%3 within its boot time limit of %4 ms (last probe: %5).%6</source>
        <translation>%1 не ответил по SSH на %2:%3 за отведённое на загрузку время %4 мс (последняя проверка: %5).%6</translation>
    </message>
    <message>
        <source>none finished</source>
        <translation>ни одна не завершилась</translation>
    </message>
    <message>
        <source>Its error output: %1</source>
        <translation>Её вывод ошибок: %1</translation>
    </message>
</context>
<context>
    <name>QSsh::SshRemoteProcessRunner</name>
    <message>
        <source>The ssh master connection ended unexpectedly.</source>
        <translation>Главное соединение ssh неожиданно завершилось.</translation>
    </message>
    <message>
        <source>The ssh master connection ended with exit code %1.</source>
        <translation>Главное соединение ssh завершилось с кодом %1.</translation>
    </message>
    <message>
        <source>Cannot start ssh: %1</source>
        <translation>Не удаётся запустить ssh: %1</translation>
    </message>
    <message>
        <source>Timed out connecting to %1.</source>
        <translation>Истекло время ожидания подключения к %1.</translation>
    </message>
    <message>
        <source>The ssh client is not installed.</source>
        <translation>Клиент ssh не установлен.</translation>
    </message>
    <message>
        <source>Cannot create a private folder for the ssh connection sockets.</source>
        <translation>Не удаётся создать личную папку для сокетов соединений ssh.</translation>
    </message>
    <message>
        <source>The ssh client ended unexpectedly.</source>
        <translation>Клиент ssh неожиданно завершился.</translation>
    </message>
    <message>
        <source>The connection to %1 was lost.</source>
        <translation>Соединение с %1 потеряно.</translation>
    </message>
    <message>
        <source>ssh could not connect to %1.</source>
        <translation>ssh не удалось подключиться к %1.</translation>
    </message>
    <message>
        <source>The command was cancelled.</source>
        <translation>Команда отменена.</translation>
    </message>
    <message>
        <source>No host to connect to.</source>
        <translation>Нет хоста для подключения.</translation>
    </message>
    <message>
        <source>Cannot read the known hosts file &quot;%1&quot;: %2.</source>
        <translation>Не удаётся прочитать файл известных хостов «%1»: %2.</translation>
    </message>
    <message>
        <source>The known hosts file &quot;%1&quot; is not a regular file.</source>
        <translation>Файл известных хостов «%1» не является обычным файлом.</translation>
    </message>
    <message>
        <source>Cannot create the known hosts file &quot;%1&quot;: %2. No host key can be checked or recorded without it.</source>
        <translation>Не удаётся создать файл известных хостов «%1»: %2. Без него ни один ключ хоста нельзя проверить или записать.</translation>
    </message>
    <message>
        <source>The known hosts file &quot;%1&quot; cannot be written: %2. A host key that is not recorded there yet is not accepted.</source>
        <translation>В файл известных хостов «%1» нельзя записать: %2. Ключ хоста, ещё не записанный в нём, не принимается.</translation>
    </message>
    <message>
        <source>The host key of %1 could not be recorded in the known hosts file &quot;%2&quot;, so it is not accepted.</source>
        <translation>Ключ хоста %1 не удалось записать в файл известных хостов «%2», поэтому он не принят.</translation>
    </message>
    <message>
        <source>The control socket path is too long.</source>
        <translation>Путь к управляющему сокету слишком длинный.</translation>
    </message>
    <message>
        <source>Cannot connect to the control socket: %1</source>
        <translation>Не удаётся подключиться к управляющему сокету: %1</translation>
    </message>
    <message>
        <source>The master sent a malformed message.</source>
        <translation>Мастер прислал некорректное сообщение.</translation>
    </message>
    <message>
        <source>The master did not greet with a hello.</source>
        <translation>Мастер не ответил приветствием (hello).</translation>
    </message>
    <message>
        <source>The master speaks version %1 of the multiplexing protocol, not %2.</source>
        <translation>Мастер использует версию %1 протокола мультиплексирования, а не %2.</translation>
    </message>
    <message>
        <source>The master refused the session: %1</source>
        <translation>Мастер отклонил сеанс: %1</translation>
    </message>
    <message>
        <source>The master closed the control connection.</source>
        <translation>Мастер закрыл управляющее соединение.</translation>
    </message>
    <message>
        <source>The master closed the control connection (%1).</source>
        <translation>Мастер закрыл управляющее соединение (%1).</translation>
    </message>
    <message>
        <source>Cannot tell who listens on the control socket: %1</source>
        <translation>Не удаётся определить, кто слушает управляющий сокет: %1</translation>
    </message>
    <message>
        <source>The control socket is held by process %1 of user %2, not by the ssh master (process %3): nothing was sent to it.</source>
        <translation>Управляющий сокет занят процессом %1 пользователя %2, а не ssh-мастером (процесс %3): ему ничего не отправлено.</translation>
    </message>
    <message>
        <source>The master answered another request.</source>
        <translation>Мастер ответил на другой запрос.</translation>
    </message>
    <message>
        <source>%1 did not start the command.</source>
        <translation>%1 не запустил команду.</translation>
    </message>
    <message numerus="yes">
        <source>The ssh master connection did not open a session within %n s.</source>
        <translation>
            <numerusform>Основное ssh-соединение не открыло сеанс за %n с.</numerusform>
            <numerusform>Основное ssh-соединение не открыло сеанс за %n с.</numerusform>
            <numerusform>Основное ssh-соединение не открыло сеанс за %n с.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanSdk::Internal::VessanSdkPlugin</name>
    <message>
        <source>No SDK configuration at %1; choose one with %2 FILE or $%3.</source>
        <translation>Нет конфигурации SDK в %1; выберите её с помощью %2 ФАЙЛ или $%3.</translation>
    </message>
    <message>
        <source>%1 could not be read.</source>
        <translation>Не удалось прочитать %1.</translation>
    </message>
    <message>
        <source>Vessan SDK: the SDK configuration could not be loaded: %1</source>
        <translation>Vessan SDK: не удалось загрузить конфигурацию SDK: %1</translation>
    </message>
    <message>
        <source>&amp;Vessan SDK</source>
        <translation>&amp;Vessan SDK</translation>
    </message>
    <message>
        <source>Choose one with %1 FILE on Qt Creator&apos;s command line or with the environment variable %2, or write it to %3; then start Qt Creator again.</source>
        <translation>Выберите её с помощью %1 ФАЙЛ в командной строке Qt Creator или переменной окружения %2 либо запишите её в %3, затем снова запустите Qt Creator.</translation>
    </message>
</context>
</TS>
