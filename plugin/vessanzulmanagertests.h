#pragma once

#include <QObject>

namespace ExtensionSystem { class IPlugin; }

namespace VessanZULManagerPlugin {
namespace Internal {

// Checks that run inside the real IDE (qtcreator -test vessanzulmanager; the IDE runs the
// private slots whose names start with "test"). What the outside
// arranged and expects comes through the environment: VZM_EXPECTED_COMMAND_TEXT,
// VZM_EXPECTED_MENU_TITLE, VZM_EXPECTED_NO_SDK (a part of the message the command shows when
// the IDE has no SDK configuration), VZM_EXPECTED_GENERAL_MESSAGE (a part of the SDK's load
// error, shown in the General Messages pane).
class VessanZULManagerTests : public QObject
{
    Q_OBJECT

public:
    explicit VessanZULManagerTests(ExtensionSystem::IPlugin *plugin);

private slots:
    void testCommandIsTheOnlyEntryOfTheSdkSubmenuOfTools();
    void testCommandIsRegisteredInTheGlobalContextAndNotScriptable();
    void testCommandTextIsInTheLanguageOfTheSettings();
    void testPluginShutsDownSynchronously();
    void testTriggeringTheCommandStartsARunThatCancelLeavesNothingBehind();
    void testWithoutSdkConfigurationTheCommandSaysSoInsteadOfAsking();
    void testSdkLoadErrorIsInTheGeneralMessagesPaneBroughtUp();

private:
    ExtensionSystem::IPlugin *m_plugin;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
