#pragma once

#include <extensionsystem/iplugin.h>

#include <cstdio>

// Reports each call of the plugin manager on stderr ("trace: <id> <call>"), so that the host
// test can check which calls came and in which order.
class TracingPlugin : public ExtensionSystem::IPlugin
{
public:
    explicit TracingPlugin(const char *id)
        : m_id(id)
    {}
    ~TracingPlugin() override { trace("destroyed"); }

    bool initialize(const QStringList &, QString *) override
    {
        trace("initialize");
        return true;
    }
    void extensionsInitialized() override { trace("extensionsInitialized"); }
    bool delayedInitialize() override
    {
        trace("delayedInitialize");
        return false;
    }
    ShutdownFlag aboutToShutdown() override
    {
        trace("aboutToShutdown");
        return SynchronousShutdown;
    }

protected:
    void trace(const char *call) const
    {
        std::fprintf(stderr, "trace: %s %s\n", m_id, call);
        std::fflush(stderr);
    }

private:
    const char *m_id;
};
