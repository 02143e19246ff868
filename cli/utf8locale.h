#pragma once

#include <QByteArray>

#include <optional>

namespace VessanZULManagerPlugin {
namespace Internal {

// Qt takes C.UTF-8 for text when the locale's character set is not UTF-8 or the locale is not
// installed (LANG unset, C, a locale not generated: a CI container's usual state), but warns
// on standard error in four lines first. While this object lives the environment names
// C.UTF-8, so that QCoreApplication, made meanwhile, finds it and says nothing; the
// environment is as it was afterwards, for the program's language and for the processes it
// starts.
class Utf8Locale final
{
public:
    Utf8Locale();
    ~Utf8Locale();

    Utf8Locale(const Utf8Locale &) = delete;
    Utf8Locale &operator=(const Utf8Locale &) = delete;

private:
    bool m_changed = false;
    std::optional<QByteArray> m_lcAll;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
