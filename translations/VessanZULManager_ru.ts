<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>VessanZULManagerPlugin::Internal::AuthorizationDialog</name>
    <message>
        <source>ZUL Registration</source>
        <translation>Регистрация ZUL</translation>
    </message>
    <message>
        <source>Enter username and password for ZUL registration</source>
        <translation>Введите имя пользователя и пароль для регистрации ZUL</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Имя пользователя:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>A user name can be at most %1 characters long. The text was not inserted.</source>
        <translation>Имя пользователя может содержать не более %1 символов. Текст не вставлен.</translation>
    </message>
    <message>
        <source>A password can be at most %1 characters long. The text was not inserted.</source>
        <translation>Пароль может содержать не более %1 символов. Текст не вставлен.</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator</name>
    <message>
        <source>Starting %1</source>
        <translation>Запуск %1</translation>
    </message>
    <message>
        <source>Authorization is successful</source>
        <translation>Авторизация успешна</translation>
    </message>
    <message>
        <source>Authorization has failed</source>
        <translation>Ошибка авторизации</translation>
    </message>
    <message>
        <source>Error during zypper repository refreshing</source>
        <translation>Ошибка при обновлении репозиториев zypper</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Ошибка подключения</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 работает</translation>
    </message>
    <message>
        <source>%1 connection state: %2</source>
        <translation>%1, состояние подключения: %2</translation>
    </message>
    <message>
        <source>Command: %1</source>
        <translation>Команда: %1</translation>
    </message>
    <message>
        <source>Command return code: %2</source>
        <translation>Код возврата команды: %2</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Вывод:</translation>
    </message>
    <message>
        <source>Error output:</source>
        <translation>Вывод ошибок:</translation>
    </message>
    <message>
        <source>%1 could not be connected</source>
        <translation>Не удалось подключиться к %1</translation>
    </message>
    <message>
        <source>%1 could not be connected: %2</source>
        <translation>Не удалось подключиться к %1: %2</translation>
    </message>
    <message>
        <source>%1 was removed from the SDK during its registration</source>
        <translation>%1 удалён из SDK во время регистрации</translation>
    </message>
    <message>
        <source>The command was cancelled before it ended</source>
        <translation>Команда отменена до своего завершения</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n строка</numerusform>
            <numerusform>%n строки</numerusform>
            <numerusform>%n строк</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[здесь пропущен %n байт вывода (%1)]</numerusform>
            <numerusform>[здесь пропущено %n байта вывода (%1)]</numerusform>
            <numerusform>[здесь пропущено %n байт вывода (%1)]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[пропущен ещё %n символ строки выше]</numerusform>
            <numerusform>[пропущено ещё %n символа строки выше]</numerusform>
            <numerusform>[пропущено ещё %n символов строки выше]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::EmulatorZULRegistrator</name>
    <message>
        <source>Starting %1</source>
        <translation>Запуск %1</translation>
    </message>
    <message>
        <source>Authorization is successful</source>
        <translation>Авторизация успешна</translation>
    </message>
    <message>
        <source>Authorization has failed</source>
        <translation>Ошибка авторизации</translation>
    </message>
    <message>
        <source>Error during zypper installation</source>
        <translation>Ошибка при установке zypper</translation>
    </message>
    <message>
        <source>Zypper is not installed</source>
        <translation>Zypper не установлен</translation>
    </message>
    <message>
        <source>Error during zypper repository refreshing</source>
        <translation>Ошибка при обновлении репозиториев zypper</translation>
    </message>
    <message>
        <source>Zypper installation</source>
        <translation>Установка zypper</translation>
    </message>
    <message>
        <source>Zypper is installed</source>
        <translation>Zypper установлен</translation>
    </message>
    <message>
        <source>Connection error</source>
        <translation>Ошибка подключения</translation>
    </message>
    <message>
        <source>%1 is running</source>
        <translation>%1 работает</translation>
    </message>
    <message>
        <source>%1 connection state: %2</source>
        <translation>%1, состояние подключения: %2</translation>
    </message>
    <message>
        <source>Command: %1</source>
        <translation>Команда: %1</translation>
    </message>
    <message>
        <source>Command return code: %2</source>
        <translation>Код возврата команды: %2</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Вывод:</translation>
    </message>
    <message>
        <source>Error output:</source>
        <translation>Вывод ошибок:</translation>
    </message>
    <message>
        <source>%1 could not be connected</source>
        <translation>Не удалось подключиться к %1</translation>
    </message>
    <message>
        <source>%1 could not be connected: %2</source>
        <translation>Не удалось подключиться к %1: %2</translation>
    </message>
    <message>
        <source>%1 was removed from the SDK during its registration</source>
        <translation>%1 удалён из SDK во время регистрации</translation>
    </message>
    <message>
        <source>The command was cancelled before it ended</source>
        <translation>Команда отменена до своего завершения</translation>
    </message>
    <message numerus="yes">
        <source>%n line(s)</source>
        <translation>
            <numerusform>%n строка</numerusform>
            <numerusform>%n строки</numerusform>
            <numerusform>%n строк</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n byte(s) of output (%1) left out here]</source>
        <translation>
            <numerusform>[здесь пропущен %n байт вывода (%1)]</numerusform>
            <numerusform>[здесь пропущено %n байта вывода (%1)]</numerusform>
            <numerusform>[здесь пропущено %n байт вывода (%1)]</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>[%n more character(s) of the line above left out]</source>
        <translation>
            <numerusform>[пропущен ещё %n символ строки выше]</numerusform>
            <numerusform>[пропущено ещё %n символа строки выше]</numerusform>
            <numerusform>[пропущено ещё %n символов строки выше]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RegistrationLogDialog</name>
    <message>
        <source>ZUL registration</source>
        <translation>Регистрация ZUL</translation>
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
        <translation>Сохранить журнал</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Текстовые файлы (*.txt)</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 уже существует.
Заменить его?</translation>
    </message>
    <message>
        <source>File error</source>
        <translation>Ошибка файла</translation>
    </message>
    <message>
        <source>Unable to open file</source>
        <translation>Не удалось открыть файл</translation>
    </message>
    <message>
        <source>Unable to write file</source>
        <translation>Не удалось записать файл</translation>
    </message>
    <message>
        <source>Stop ZUL-registration</source>
        <translation>Остановка регистрации ZUL</translation>
    </message>
    <message>
        <source>Do you want to stop ZUL registration?</source>
        <translation>Остановить регистрацию ZUL?</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>Повторить неудачные</translation>
    </message>
    <message>
        <source>Earlier lines of this log are no longer shown here; Save writes the whole log.</source>
        <translation>Более ранние строки этого журнала здесь больше не показаны; «Сохранить» записывает весь журнал.</translation>
    </message>
    <message>
        <source>%1 is a symbolic link.
The log is not saved through a link; choose another name.</source>
        <translation>%1 — символическая ссылка.
Журнал не сохраняется через ссылку; выберите другое имя.</translation>
    </message>
    <message>
        <source>Stopping ZUL registration…</source>
        <translation>Регистрация ZUL останавливается…</translation>
    </message>
    <message numerus="yes">
        <source>[%n line(s) of the log left out here]</source>
        <translation>
            <numerusform>[здесь пропущена %n строка журнала]</numerusform>
            <numerusform>[здесь пропущены %n строки журнала]</numerusform>
            <numerusform>[здесь пропущено %n строк журнала]</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::Registrator</name>
    <message>
        <source>Registration of the components is stopped</source>
        <translation>Регистрация компонентов остановлена</translation>
    </message>
    <message>
        <source>Registration of the Build Engine is successful</source>
        <translation>Сборочный движок успешно зарегистрирован</translation>
    </message>
    <message>
        <source>Registration of the Build Engine has failed</source>
        <translation>Не удалось зарегистрировать сборочный движок</translation>
    </message>
    <message>
        <source>Registration of the target is successful</source>
        <translation>Цель сборки успешно зарегистрирована</translation>
    </message>
    <message>
        <source>Registration of the target has failed</source>
        <translation>Не удалось зарегистрировать цель сборки</translation>
    </message>
    <message>
        <source>Registration of the Emulator is successful</source>
        <translation>Эмулятор успешно зарегистрирован</translation>
    </message>
    <message>
        <source>Registration of the Emulator has failed</source>
        <translation>Не удалось зарегистрировать эмулятор</translation>
    </message>
    <message>
        <source>Emulators left for registration: %1</source>
        <translation>Осталось зарегистрировать эмуляторов: %1</translation>
    </message>
    <message>
        <source>Build engines left for registration: %1</source>
        <translation>Осталось зарегистрировать сборочных движков: %1</translation>
    </message>
    <message>
        <source>Build targets left for registration: %1</source>
        <translation>Осталось зарегистрировать целей сборки: %1</translation>
    </message>
    <message>
        <source>Registration of the components is finished</source>
        <translation>Регистрация компонентов завершена</translation>
    </message>
    <message>
        <source>%1 is no longer part of the SDK and is skipped</source>
        <translation>%1 больше не входит в SDK и пропускается</translation>
    </message>
    <message>
        <source>Starting to register %1</source>
        <translation>Начинается регистрация %1</translation>
    </message>
    <message>
        <source>%1 is skipped: its build engine %2 is no longer part of the SDK</source>
        <translation>%1 пропускается: его сборочный движок %2 больше не входит в SDK</translation>
    </message>
    <message>
        <source>Emulator</source>
        <translation>Эмулятор</translation>
    </message>
    <message>
        <source>Build engine</source>
        <translation>Среда сборки</translation>
    </message>
    <message>
        <source>Build target</source>
        <translation>Цель сборки</translation>
    </message>
    <message>
        <source>registered</source>
        <translation>зарегистрирован</translation>
    </message>
    <message>
        <source>connection failed</source>
        <translation>ошибка соединения</translation>
    </message>
    <message>
        <source>authorization failed</source>
        <translation>ошибка авторизации</translation>
    </message>
    <message>
        <source>repository update or refresh failed</source>
        <translation>ошибка обновления репозиториев</translation>
    </message>
    <message>
        <source>zypper installation failed</source>
        <translation>ошибка установки zypper</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>остановлен</translation>
    </message>
    <message>
        <source>skipped, no longer part of the SDK</source>
        <translation>пропущен, больше не входит в SDK</translation>
    </message>
    <message>
        <source>not reached</source>
        <translation>не достигнут</translation>
    </message>
    <message>
        <source>%1 %2: %3 (%4 s)</source>
        <translation>%1 %2: %3 (%4 с)</translation>
    </message>
    <message>
        <source>Retry for the components not registered: %1</source>
        <translation>Повтор для незарегистрированных компонентов: %1</translation>
    </message>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed</source>
        <translation>
            <numerusform>Итог: зарегистрирован %n из %1, с ошибкой %2</numerusform>
            <numerusform>Итог: зарегистрированы %n из %1, с ошибкой %2</numerusform>
            <numerusform>Итог: зарегистрировано %n из %1, с ошибкой %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Recap: %n of %1 registered, %2 failed, %3 not completed</source>
        <translation>
            <numerusform>Итог: зарегистрирован %n из %1, с ошибкой %2, не завершено %3</numerusform>
            <numerusform>Итог: зарегистрированы %n из %1, с ошибкой %2, не завершено %3</numerusform>
            <numerusform>Итог: зарегистрировано %n из %1, с ошибкой %2, не завершено %3</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::RunInIde</name>
    <message>
        <source>ZUL Registration</source>
        <translation>Регистрация ZUL</translation>
    </message>
    <message>
        <source>A ZUL registration is running. Stop it and quit?</source>
        <translation>Выполняется регистрация ZUL. Остановить её и выйти?</translation>
    </message>
    <message>
        <source>ZUL registration has ended. %1</source>
        <translation>Регистрация ZUL завершена. %1</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Показать журнал</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::SafeFileWrite</name>
    <message>
        <source>%1 is a symbolic link; nothing is written through a link.</source>
        <translation>%1 — символическая ссылка; через ссылку ничего не записывается.</translation>
    </message>
    <message>
        <source>%1 is not a regular file.</source>
        <translation>%1 не является обычным файлом.</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
</context>
<context>
    <name>VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin</name>
    <message>
        <source>ZUL Registration</source>
        <translation>Регистрация ZUL</translation>
    </message>
    <message>
        <source>No SDK configuration was found at %1, so there is nothing to register.</source>
        <translation>Конфигурация SDK не найдена в %1, поэтому регистрировать нечего.</translation>
    </message>
    <message>
        <source>The SDK configuration could not be loaded, so there is nothing to register: %1</source>
        <translation>Не удалось загрузить конфигурацию SDK, поэтому регистрировать нечего: %1</translation>
    </message>
    <message>
        <source>No SDK configuration is loaded, so there is nothing to register: the Vessan SDK plugin, which loads it, is not running.</source>
        <translation>Конфигурация SDK не загружена, поэтому регистрировать нечего: модуль Vessan SDK, который её загружает, не запущен.</translation>
    </message>
    <message>
        <source>Enable it in Help &gt; About Plugins, then start Qt Creator again.</source>
        <translation>Включите его в меню «Справка &gt; О модулях», затем снова запустите Qt Creator.</translation>
    </message>
</context>
</TS>
