/*
 * Reads a plugin's metadata and checks it before the entry counts as Read. readLibrary() opens the
 * file's metadata and checks the interface id, then readMetaData() fills the fields and
 * dependencies, stopping at the first problem. Each failure goes through setError() and leaves
 * m_state as it was. Since the first error is kept and dependencies are appended, use one entry
 * for one library.
 */
#include "pluginentry.h"

#include "extensionsystemconstants.h"

#include <QJsonArray>
#include <QPluginLoader>
#include <QVersionNumber>

namespace ExtensionSystem {

PluginEntry::PluginEntry() = default;

PluginEntry::~PluginEntry() = default;

// The requested version must lie between CompatVersion and Version, both included. With 15.0.0 and
// 16.0.0, a request for 15.2.0 is met, but one for 16.0.1 is not.
bool PluginEntry::provides(const QString &id, const QString &version) const
{
    return id == m_id && versionCompare(m_compatVersion, version) <= 0
           && versionCompare(version, m_version) <= 0;
}

static QVersionNumber parseVersion(const QString &version, bool *ok)
{
    qsizetype suffix = 0;
    // fromString() stops at the first character that does not fit and reports its index. For
    // "16.0.0-beta" that is 6 of 11 characters, so the text is refused.
    const QVersionNumber number = QVersionNumber::fromString(version, &suffix);
    *ok = !number.isNull() && suffix == version.size();
    // Trailing zeros are dropped because QVersionNumber ranks 16.0 below 16.0.0; normalized, they
    // are equal. The validity test looks at the number before this, so "0.0" stays valid although
    // it normalizes to an empty one.
    return number.normalized();
}

bool PluginEntry::isValidVersion(const QString &version)
{
    bool ok = false;
    parseVersion(version, &ok);
    return ok;
}

// Compares by number, so 4.10 is above 4.9. Validity is not reported: text without a leading
// number counts as an empty version, so check with isValidVersion() first.
int PluginEntry::versionCompare(const QString &a, const QString &b)
{
    bool ok = false;
    return QVersionNumber::compare(parseVersion(a, &ok), parseVersion(b, &ok));
}

void PluginEntry::setError(const QString &reason)
{
    // The first reason is the one that matters; later ones follow from it.
    if (m_errorString.isEmpty())
        m_errorString = reason;
}

void PluginEntry::readLibrary(const QString &filePath)
{
    m_filePath = filePath;
    m_loader = std::make_unique<QPluginLoader>(filePath);
    // metaData() does not load the library, so none of the plugin's code runs here.
    const QJsonObject data = m_loader->metaData();
    if (data.isEmpty()) {
        QString reason = m_loader->errorString();
        if (reason.isEmpty() || reason == "Unknown error")
            reason = tr("no plugin metadata found");
        setError(tr("it is not a Qt plugin: %1").arg(reason));
        return;
    }
    const QString iid = data.value("IID").toString();
    if (iid != QLatin1String(Constants::PLUGIN_IID)) {
        setError(tr("its interface id is \"%1\", not \"%2\"")
                     .arg(iid, QLatin1String(Constants::PLUGIN_IID)));
        return;
    }
    // Qt keeps the IID at the top level and the plugin's own JSON under "MetaData".
    if (readMetaData(data.value("MetaData").toObject()))
        m_state = Read;
}

bool PluginEntry::readMetaData(const QJsonObject &metaData)
{
    m_metaData = metaData;
    m_name = metaData.value("Name").toString();
    m_id = metaData.value("Id").toString();
    // A plugin named "Core" without an "Id" gets the id "core". Id and name are set before the
    // later checks, so an entry that fails those can still be named in a message.
    if (m_id.isEmpty())
        m_id = m_name.toLower();
    if (m_id.isEmpty()) {
        setError(tr("its metadata has neither \"Id\" nor \"Name\""));
        return false;
    }
    if (m_name.isEmpty())
        m_name = m_id;
    m_vendor = metaData.value("Vendor").toString();
    m_description = metaData.value("Description").toString();

    m_version = metaData.value("Version").toString();
    if (!isValidVersion(m_version)) {
        setError(tr("its \"Version\" \"%1\" is not a version number").arg(m_version));
        return false;
    }
    // Without a "CompatVersion" string the plugin's own version is used, so provides() accepts
    // just that version. An empty string is not replaced and fails the next check.
    m_compatVersion = metaData.value("CompatVersion").toString(m_version);
    if (!isValidVersion(m_compatVersion)) {
        setError(tr("its \"CompatVersion\" \"%1\" is not a version number")
                     .arg(m_compatVersion));
        return false;
    }
    if (versionCompare(m_compatVersion, m_version) > 0) {
        setError(tr("its \"CompatVersion\" %1 is higher than its \"Version\" %2")
                     .arg(m_compatVersion, m_version));
        return false;
    }

    const QJsonValue dependencies = metaData.value("Dependencies");
    // A missing list means no dependencies; any other value that is not an array, null included,
    // is an error.
    if (!dependencies.isUndefined() && !dependencies.isArray()) {
        setError(tr("its \"Dependencies\" are not a list"));
        return false;
    }
    const QJsonArray list = dependencies.toArray();
    for (const QJsonValue &item : list) {
        // An item that is not an object becomes an empty one and fails the "Id" check below.
        const QJsonObject object = item.toObject();
        PluginDependency dependency;
        dependency.id = object.value("Id").toString();
        dependency.version = object.value("Version").toString();
        // A missing type means required, and case does not matter: "Optional" is read as
        // "optional".
        const QString type = object.value("Type").toString("required").toLower();
        if (dependency.id.isEmpty()) {
            setError(tr("one of its \"Dependencies\" names no \"Id\""));
            return false;
        }
        if (!isValidVersion(dependency.version)) {
            setError(tr("its dependency on \"%1\" names no valid version (\"%2\")")
                         .arg(dependency.id, dependency.version));
            return false;
        }
        if (type == "required") {
            dependency.type = PluginDependency::Required;
        } else if (type == "optional") {
            dependency.type = PluginDependency::Optional;
        } else if (type == "test") {
            dependency.type = PluginDependency::Test;
        } else {
            setError(tr("its dependency on \"%1\" has the unknown type \"%2\"")
                         .arg(dependency.id, type));
            return false;
        }
        m_dependencies.append(dependency);
    }
    return true;
}

} // namespace ExtensionSystem
