#include "utf8locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char LC_ALL_NAME[] = "LC_ALL";
const char FALLBACK[] = "C.UTF-8";

bool environmentGivesUtf8()
{
    if (!std::setlocale(LC_ALL, ""))
        return false;
    const char *codeset = ::nl_langinfo(CODESET);
    return codeset
           && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}
} // namespace

Utf8Locale::Utf8Locale()
{
    if (environmentGivesUtf8())
        return;
    if (const char *value = std::getenv(LC_ALL_NAME))
        m_lcAll = QByteArray(value);
    ::setenv(LC_ALL_NAME, FALLBACK, 1);
    m_changed = true;
}

Utf8Locale::~Utf8Locale()
{
    if (!m_changed)
        return;
    if (m_lcAll)
        ::setenv(LC_ALL_NAME, m_lcAll->constData(), 1);
    else
        ::unsetenv(LC_ALL_NAME);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
