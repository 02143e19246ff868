#pragma once

namespace VessanZULManagerPlugin {
namespace Constants {

const char ACTION_ID[] = "VessanZULManagerPlugin.Action";
const char PROGRESS_TASK_ID[] = "VessanZULManagerPlugin.Task.Registration";
const char RUN_ENDED_INFO_ID[] = "VessanZULManagerPlugin.RunEnded";

const char TRANSLATION_FILE[] = "VessanZULManager";

const char NO_SDK_MESSAGE[] = "VessanZULManagerPlugin.NoSdkConfiguration";

} // namespace Constants
} // namespace VessanZULManagerPlugin
